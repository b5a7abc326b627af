// The main window's modal dialogs as Windows draws them: the common open
// dialog and message boxes. What each is asked for is built by a function of
// its own, so that tests can check it without a user to answer the dialog.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "form_dialogs.h"
#include "form_texts.h"

namespace t310::win32 {

// Room for the chosen paths: the longest a Windows path can be, and for the
// open dialog, which may return many names at once (thousands), 32 times
// that: 2 MiB.
inline constexpr DWORD kPathBufferChars = 32768;
inline constexpr DWORD kOpenDialogBufferChars = 32 * kPathBufferChars;

// The open dialog's request: title, filter, options and the buffer that
// receives the paths (several files may be chosen). The OPENFILENAMEW points
// into the object, which therefore stays where it was made.
class OpenDialogRequest {
 public:
  // title: File > Open's, or File > Check…'s.
  explicit OpenDialogRequest(HWND owner, const char* title = kOpenDialogTitle);
  OpenDialogRequest(const OpenDialogRequest&) = delete;
  OpenDialogRequest& operator=(const OpenDialogRequest&) = delete;

  OPENFILENAMEW& Fields() { return fields_; }
  // The paths in the buffer, as UTF-8: one full path, or with several files
  // the folder followed by each file's name, each ended by a null and the
  // list by another.
  std::vector<std::string> ChosenPaths() const;

 private:
  std::wstring title_;
  std::wstring filter_;
  std::vector<wchar_t> file_;
  OPENFILENAMEW fields_{};
};

// What a save dialog saves: its title, its filter's one entry and the
// extension added to a name without one.
struct SaveKind {
  std::string title;
  std::string description;
  std::string pattern;
  std::wstring extension;
};
// Save Image's PNG images, and Save Table's CSV files.
SaveKind ImageSaveKind();
SaveKind TableSaveKind();

// A save dialog's request, as OpenDialogRequest: a file of the kind, the
// suggested path filled in, a confirmation before an existing file is
// replaced.
class SaveDialogRequest {
 public:
  SaveDialogRequest(HWND owner, const std::string& suggested,
                    const SaveKind& kind = ImageSaveKind());
  SaveDialogRequest(const SaveDialogRequest&) = delete;
  SaveDialogRequest& operator=(const SaveDialogRequest&) = delete;

  OPENFILENAMEW& Fields() { return fields_; }
  std::string ChosenPath() const;

 private:
  std::wstring title_;
  std::wstring filter_;
  std::wstring extension_;
  std::vector<wchar_t> file_;
  OPENFILENAMEW fields_{};
};

// The repetitions window's dialogs, modal to the window that asks.
class ImageDialogs {
 public:
  virtual ~ImageDialogs() = default;
  // The Save Image dialog: the chosen path (UTF-8), or nothing when
  // cancelled.
  virtual std::optional<std::string> ChooseImageFile(HWND owner, const std::string& suggested) = 0;
  // The error report, titled with the program's name.
  virtual void ReportError(HWND owner, std::string_view message) = 0;
};

// A message box: its title and MB_ flags.
struct BoxKind {
  std::string title;
  UINT flags;
};
BoxKind WarningBox();
BoxKind ErrorBox();
BoxKind AboutBox();
// Shows a box of a kind, modal to owner: warnings and errors in a text box
// whose text can be long and copied (text_box_win32.h), the About box as a
// message box.
void ShowBox(HWND owner, const BoxKind& kind, std::string_view message);

class Win32Dialogs final : public FormDialogs, public ImageDialogs {
 public:
  // The boxes are owned by, and modal to, owner.
  void SetOwner(HWND owner) { owner_ = owner; }

  std::vector<std::string> ChooseDataFiles() override;
  std::vector<std::string> ChooseFilesToCheck() override;
  // The folder chooser of Windows Vista and later.
  std::optional<std::string> ChooseFolderToCheck() override;
  // In the user's Documents folder.
  std::optional<std::string> ChooseTableFile(std::string_view suggested) override;
  void ShowWarning(std::string_view message) override;
  void ShowError(std::string_view message) override;
  void ShowAbout(std::string_view title, std::string_view text) override;
  std::optional<std::string> ChooseImageFile(HWND owner, const std::string& suggested) override;
  void ReportError(HWND owner, std::string_view message) override;

 private:
  void Show(const BoxKind& kind, std::string_view message);
  std::vector<std::string> ChooseFiles(const char* title);

  HWND owner_ = nullptr;
};

// UTF-16 text for the screen: bytes shown as UTF-8 where valid, else one
// character per byte.
std::wstring ScreenWide(std::string_view bytes);

}  // namespace t310::win32
