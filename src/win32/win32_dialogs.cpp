/*
 * Turns the program's UTF-8 requests into Windows dialogs and their answers back into UTF-8. The
 * file dialogs go through request objects that own the strings and the buffer their OPENFILENAMEW
 * points to, so a request has to live until its chosen paths are read. Cancelling gives an empty
 * list or no value, not an error. Messages all end in ShowBox, which picks between the copyable
 * text box and a plain message box by the icon flag.
 */
#include "win32_dialogs.h"

#include <commdlg.h>
#include <knownfolders.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>

#include "batch_window.h"
#include "form_texts.h"
#include "screen_text.h"
#include "text_box_win32.h"
#include "wide_text_win32.h"

namespace t310::win32 {

std::wstring ScreenWide(std::string_view bytes) {
  std::wstring wide;
  // ScreenUtf8 always gives valid UTF-8.
  WideFromUtf8(ScreenUtf8(bytes), &wide);
  return wide;
}

namespace {

// A dialog's filter of one entry: each string ended by a null and the list by
// another.
std::wstring OneFilter(std::string_view description, std::string_view pattern) {
  std::wstring filter = ScreenWide(description);
  // Added as a character, since a string literal holding only a null would add nothing. The result
  // reads "PNG Images (*.png)", null, "*.png", null, null.
  filter += L'\0';
  filter += ScreenWide(pattern);
  filter += L'\0';
  filter += L'\0';
  return filter;
}

}  // namespace

// The zero-filled buffer also means that the dialog opens with no name filled in.
OpenDialogRequest::OpenDialogRequest(HWND owner, const char* title)
    : title_(ScreenWide(title)), file_(kOpenDialogBufferChars + 1, L'\0') {
  filter_ = OneFilter(kDataFilesDescription, kDataFilesPattern);
  fields_.lStructSize = sizeof fields_;
  fields_.hwndOwner = owner;
  fields_.lpstrFilter = filter_.c_str();
  fields_.nFilterIndex = 1;
  fields_.lpstrFile = file_.data();
  // One less than the buffer holds, so its last character stays null whatever the dialog writes.
  fields_.nMaxFile = kOpenDialogBufferChars;
  fields_.lpstrTitle = title_.c_str();
  // The process's current folder stays as it was: relative paths of a
  // command line keep meaning what they meant.
  fields_.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_ENABLESIZING |
                  OFN_DONTADDTORECENT | OFN_FORCESHOWHIDDEN | OFN_EXPLORER | OFN_NOCHANGEDIR |
                  OFN_ALLOWMULTISELECT;
}

// With "C:\d", "a.csv" and "b.csv" in the buffer, the result is "C:\d\a.csv" and "C:\d\b.csv".
std::vector<std::string> OpenDialogRequest::ChosenPaths() const {
  // The buffer has one null more than the dialog may fill: the list ends.
  std::vector<std::wstring> parts;
  // The step runs after the body, so parts.back() is the part just read; adding one skips its
  // null. An empty part is the end of the list.
  for (const wchar_t* part = file_.data(); *part != L'\0'; part += parts.back().size() + 1) {
    parts.emplace_back(part);
  }
  std::vector<std::string> paths;
  // A single part is already a full path. With no part at all, neither this nor the loop adds
  // anything.
  if (parts.size() == 1) paths.push_back(Utf8FromWide(parts.front()));
  for (std::size_t i = 1; i < parts.size(); ++i) {
    std::wstring path = parts.front();
    // A drive's root, such as "C:\", already ends in a backslash.
    if (!path.empty() && path.back() != L'\\') path += L'\\';
    paths.push_back(Utf8FromWide(path + parts[i]));
  }
  return paths;
}

SaveKind ImageSaveKind() {
  return {"Save Image", "PNG Images (*.png)", "*.png", L"png"};
}

SaveKind TableSaveKind() {
  return {kSaveTableTitle, std::string(kTableFilesDescription) + " (*.csv)", "*.csv", L"csv"};
}

SaveDialogRequest::SaveDialogRequest(HWND owner, const std::string& suggested, const SaveKind& kind)
    : title_(ScreenWide(kind.title)), extension_(kind.extension), file_(kPathBufferChars, L'\0') {
  filter_ = OneFilter(kind.description, kind.pattern);
  const std::wstring wide = ScreenWide(suggested);
  // Cut to 32767 characters at most: copy writes no null, so the last zero of the buffer has to
  // remain to end the path.
  wide.copy(file_.data(), std::min<std::size_t>(wide.size(), file_.size() - 1));
  fields_.lStructSize = sizeof fields_;
  fields_.hwndOwner = owner;
  fields_.lpstrFilter = filter_.c_str();
  fields_.nFilterIndex = 1;
  fields_.lpstrFile = file_.data();
  fields_.nMaxFile = kPathBufferChars;
  fields_.lpstrTitle = title_.c_str();
  fields_.lpstrDefExt = extension_.c_str();
  fields_.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_ENABLESIZING |
                  OFN_DONTADDTORECENT | OFN_EXPLORER | OFN_NOCHANGEDIR;
}

std::string SaveDialogRequest::ChosenPath() const {
  return Utf8FromWide(file_.data());
}

BoxKind WarningBox() {
  return {kWarningTitle, MB_OK | MB_ICONEXCLAMATION};
}

BoxKind ErrorBox() {
  return {kErrorTitle, MB_OK | MB_ICONERROR};
}

BoxKind AboutBox() {
  return {kAboutTitle, MB_OK | MB_ICONINFORMATION};
}

std::vector<std::string> Win32Dialogs::ChooseFiles(const char* title) {
  OpenDialogRequest request(owner_, title);
  // The call returns false for a cancel as well as for an error, and only CommDlgExtendedError
  // tells them apart. Just the overfull buffer is reported; whatever else ends the dialog counts
  // as nothing chosen.
  if (!::GetOpenFileNameW(&request.Fields())) {
    if (::CommDlgExtendedError() == FNERR_BUFFERTOOSMALL) Show(ErrorBox(), kTooManyChosen);
    return {};
  }
  return request.ChosenPaths();
}

std::vector<std::string> Win32Dialogs::ChooseDataFiles() {
  return ChooseFiles(kOpenDialogTitle);
}

std::vector<std::string> Win32Dialogs::ChooseFilesToCheck() {
  return ChooseFiles(kCheckDialogTitle);
}

std::optional<std::string> Win32Dialogs::ChooseFolderToCheck() {
  // Fails when the thread is already in another kind of apartment. The dialog is tried all the
  // same, and only a success is undone at the end.
  const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  std::optional<std::string> chosen;
  IFileOpenDialog* dialog = nullptr;
  if (SUCCEEDED(::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_PPV_ARGS(&dialog)))) {
    FILEOPENDIALOGOPTIONS options = 0;
    // The new options are added to the dialog's defaults, which SetOptions alone would replace.
    dialog->GetOptions(&options);
    dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST |
                       FOS_FORCESHOWHIDDEN | FOS_DONTADDTORECENT | FOS_NOCHANGEDIR);
    dialog->SetTitle(ScreenWide(kCheckFolderDialogTitle).c_str());
    IShellItem* item = nullptr;
    // Show returns a failure when the user cancels, so GetResult is not asked and chosen stays
    // empty.
    if (SUCCEEDED(dialog->Show(owner_)) && SUCCEEDED(dialog->GetResult(&item))) {
      wchar_t* path = nullptr;
      // The path is allocated for the caller, who has to free it once it has been copied.
      if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
        chosen = Utf8FromWide(path);
        ::CoTaskMemFree(path);
      }
      item->Release();
    }
    // Released before CoUninitialize, as a COM object must not be used after it.
    dialog->Release();
  }
  if (SUCCEEDED(com)) ::CoUninitialize();
  return chosen;
}

std::optional<std::string> Win32Dialogs::ChooseTableFile(std::string_view suggested) {
  std::string path(suggested);
  wchar_t* documents = nullptr;
  // If the Documents folder is not found, the suggested name is offered alone. The pointer is
  // freed in either case, and freeing null does nothing.
  if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &documents))) {
    path = Utf8FromWide(documents) + "\\" + path;
  }
  ::CoTaskMemFree(documents);
  SaveDialogRequest request(owner_, path, TableSaveKind());
  if (!::GetSaveFileNameW(&request.Fields())) return std::nullopt;
  return request.ChosenPath();
}

void Win32Dialogs::ShowWarning(std::string_view message) {
  Show(WarningBox(), message);
}

void Win32Dialogs::ShowError(std::string_view message) {
  Show(ErrorBox(), message);
}

void Win32Dialogs::ShowAbout(std::string_view title, std::string_view text) {
  BoxKind kind = AboutBox();
  // Only the flags of AboutBox() are kept; the caller's title takes the place of its own.
  kind.title = title;
  Show(kind, text);
}

// Takes the asking window as owner instead of owner_, so that the dialog is modal to that window.
// The request's default kind makes it a PNG dialog.
std::optional<std::string> Win32Dialogs::ChooseImageFile(HWND owner, const std::string& suggested) {
  SaveDialogRequest request(owner, suggested);
  if (!::GetSaveFileNameW(&request.Fields())) return std::nullopt;
  return request.ChosenPath();
}

void Win32Dialogs::ReportError(HWND owner, std::string_view message) {
  ShowBox(owner, ErrorBox(), message);
}

void Win32Dialogs::Show(const BoxKind& kind, std::string_view message) {
  ShowBox(owner_, kind, message);
}

void ShowBox(HWND owner, const BoxKind& kind, std::string_view message) {
  // Warnings and errors may hold paths and a batch's list: a box as wide as
  // its lines, whose text can be copied; the About box is a message box.
  const UINT icon = kind.flags & MB_ICONMASK;
  // The mask leaves the icon bits alone, so the button flags don't affect the choice.
  // MB_ICONINFORMATION matches neither and goes on to MessageBoxW.
  if (icon == MB_ICONEXCLAMATION || icon == MB_ICONERROR) {
    ShowTextBox(owner, ScreenWide(kind.title), ScreenWide(message),
                icon == MB_ICONERROR ? TextBoxIcon::Error : TextBoxIcon::Warning);
    return;
  }
  ::MessageBoxW(owner, ScreenWide(message).c_str(), ScreenWide(kind.title).c_str(), kind.flags);
}

}  // namespace t310::win32
