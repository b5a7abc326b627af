#include "main_form_win32.h"

#include <shellapi.h>

#include <algorithm>
#include <exception>
#include <new>
#include <stdexcept>
#include <utility>

#include "batch_table_window_win32.h"
#include "caption_shortening.h"
#include "form_dialogs.h"
#include "form_texts.h"
#include "repetitions_window_win32.h"
#include "taskbar_progress_win32.h"
#include "wide_text_win32.h"
#include "win32_dialogs.h"

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

namespace t310::win32 {
namespace {

constexpr wchar_t kWindowClass[] = L"T310CorrexMainForm";
// WS_CLIPCHILDREN: the form's background, painted after a label has been,
// would wipe parts of its caption.
constexpr DWORD kFormStyle =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPCHILDREN;
constexpr DWORD kFormExStyle = 0;
// Runs the queued files, posted so that a drop or a start returns at once.
constexpr UINT kRunQueuedMessage = WM_APP + 1;
// Runs a batch's next file while a menu or a move of the window holds the
// message loop in Windows' own loop: its timer comes after the user's input.
constexpr UINT_PTR kBatchTimer = 1;

template <class Function>
Function User32Function(const char* name) {
  const HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
  if (user32 == nullptr) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(user32, name)));
}

UINT CommandOf(FormCommand command) {
  switch (command) {
    case FormCommand::Open:
      return kOpenCommand;
    case FormCommand::Stop:
      return kStopCommand;
    case FormCommand::Exit:
      return kExitCommand;
    case FormCommand::About:
      return kAboutCommand;
    case FormCommand::Repetitions:
      return kRepetitionsCommand;
    case FormCommand::Check:
      return kCheckCommand;
    case FormCommand::CheckFolder:
      return kCheckFolderCommand;
    case FormCommand::BatchTable:
      return kBatchTableCommand;
  }
  return 0;
}

// The menu bar from the shared texts, a shortcut written after a tab as
// Windows shows it.
HMENU BuildMenu(std::vector<ACCEL>* accelerators) {
  const HMENU bar = ::CreateMenu();
  for (const MenuText& menu : FormMenus()) {
    const HMENU popup = ::CreatePopupMenu();
    for (const MenuItemText& item : menu.items) {
      std::string text = item.caption;
      if (*item.shortcut != '\0') text += std::string("\t") + item.shortcut;
      const UINT id = CommandOf(item.command);
      ::AppendMenuW(popup, MF_STRING, id, ScreenWide(text).c_str());
      ACCEL accel{};
      if (AcceleratorOf(item.shortcut, static_cast<WORD>(id), &accel)) {
        accelerators->push_back(accel);
      }
    }
    ::AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup),
                  ScreenWide(menu.caption).c_str());
  }
  return bar;
}

void RegisterFormClass(HINSTANCE instance) {
  static bool registered = false;
  if (registered) return;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = ::DefWindowProcW;
  wc.hInstance = instance;
  // The program's icon, where the resources hold it (not in the tests).
  wc.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(1));
  if (wc.hIcon == nullptr) wc.hIcon = ::LoadIconW(nullptr, IDI_APPLICATION);
  wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kWindowClass;
  registered = ::RegisterClassExW(&wc) != 0;
}

// A child window's place in its parent's client area.
PixelRect ChildRect(HWND child) {
  RECT r;
  ::GetWindowRect(child, &r);
  ::MapWindowPoints(nullptr, ::GetParent(child), reinterpret_cast<POINT*>(&r), 2);
  return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

std::wstring WindowText(HWND hwnd) {
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(hwnd)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(::GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
  return text;
}

}  // namespace

bool AcceleratorOf(const std::string& shortcut, WORD command, ACCEL* accel) {
  const std::string ctrl = "Ctrl+";
  const std::string shift = "Shift+";
  if (shortcut.compare(0, ctrl.size(), ctrl) != 0) return false;
  std::string key = shortcut.substr(ctrl.size());
  BYTE flags = FVIRTKEY | FCONTROL;
  if (key.compare(0, shift.size(), shift) == 0) {
    flags |= FSHIFT;
    key = key.substr(shift.size());
  }
  if (key.size() != 1 || !((key[0] >= 'A' && key[0] <= 'Z') || (key[0] >= '0' && key[0] <= '9'))) {
    return false;
  }
  accel->fVirt = flags;
  accel->key = static_cast<WORD>(key[0]);
  accel->cmd = command;
  return true;
}

HFONT MakeTahomaFont(int pixels, bool bold) {
  LOGFONTW font{};
  font.lfHeight = -pixels;  // the characters' height, without internal leading
  font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfQuality = DEFAULT_QUALITY;
  std::wstring face = ScreenWide(kFormFontFamily);
  face.copy(font.lfFaceName, LF_FACESIZE - 1);
  return ::CreateFontIndirectW(&font);
}

int WindowDpi(HWND hwnd) {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  static const auto getDpiForWindow = User32Function<GetDpiForWindowFn>("GetDpiForWindow");
  if (getDpiForWindow != nullptr && hwnd != nullptr) {
    const UINT dpi = getDpiForWindow(hwnd);
    if (dpi != 0) return static_cast<int>(dpi);
  }
  const HDC dc = ::GetDC(hwnd);
  const int dpi = dc != nullptr ? ::GetDeviceCaps(dc, LOGPIXELSY) : 96;
  if (dc != nullptr) ::ReleaseDC(hwnd, dc);
  return dpi > 0 ? dpi : 96;
}

void UsePerMonitorDpi() {
  using SetContextFn = BOOL(WINAPI*)(HANDLE);
  const auto setContext = User32Function<SetContextFn>("SetProcessDpiAwarenessContext");
  if (setContext != nullptr) {
    // Per-monitor v2, else per-monitor; the manifest may have said so
    // already, and then the call fails harmlessly.
    if (setContext(reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-4))) ||
        setContext(reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-3)))) {
      return;
    }
  }
  ::SetProcessDPIAware();
}

SIZE WindowSizeFor(int width, int height, DWORD style, DWORD exStyle, bool menu, int dpi) {
  using AdjustFn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
  static const auto adjustForDpi = User32Function<AdjustFn>("AdjustWindowRectExForDpi");
  RECT r{0, 0, width, height};
  if (adjustForDpi == nullptr || !adjustForDpi(&r, style, menu, exStyle, static_cast<UINT>(dpi))) {
    r = RECT{0, 0, width, height};
    ::AdjustWindowRectEx(&r, style, menu, exStyle);
  }
  return SIZE{r.right - r.left, r.bottom - r.top};
}

TMainForm::TMainForm(FormDialogs& dialogs, const TimeSettings& time, const FormOptions& options)
    : dialogs_(dialogs), options_(options) {
  controller_ = std::make_unique<FormController>(*this, dialogs, time, options.env);
  const HINSTANCE instance = ::GetModuleHandleW(nullptr);
  RegisterFormClass(instance);

  std::vector<ACCEL> accelerators;
  menu_ = BuildMenu(&accelerators);
  accelerators_ =
      ::CreateAcceleratorTableW(accelerators.data(), static_cast<int>(accelerators.size()));
  // Until a run has ended in "Done" there is nothing to show, until a
  // batch has files waiting nothing to stop, and until a batch has run no
  // table.
  ::EnableMenuItem(menu_, kRepetitionsCommand, MF_BYCOMMAND | MF_GRAYED);
  ::EnableMenuItem(menu_, kStopCommand, MF_BYCOMMAND | MF_GRAYED);
  ::EnableMenuItem(menu_, kBatchTableCommand, MF_BYCOMMAND | MF_GRAYED);

  dpi_ = options.dpi > 0 ? options.dpi : 96;
  const SIZE size = WindowSizeFor(Scaled(kFormClientWidth), Scaled(kFormClientHeight), kFormStyle,
                                  kFormExStyle, true, dpi_);
  hwnd_ = ::CreateWindowExW(kFormExStyle, kWindowClass, ScreenWide(kFormCaption).c_str(),
                            kFormStyle, 0, 0, size.cx, size.cy, nullptr, menu_, instance, this);
  if (hwnd_ == nullptr) {
    ::DestroyMenu(menu_);
    ::DestroyAcceleratorTable(accelerators_);
    throw std::runtime_error("The window cannot be created.");
  }
  ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  ::SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TMainForm::WindowProc));
  if (options.dpi <= 0) dpi_ = WindowDpi(hwnd_);
  CreateFonts();
  CreateControls();
  SizeClientTo(Scaled(kFormClientWidth), Scaled(kFormClientHeight));
  Layout();
  // Drops are taken at any time, during a run too: a file dropped then
  // waits in the queue and runs after it.
  ::DragAcceptFiles(hwnd_, TRUE);
}

TMainForm::~TMainForm() {
  // Before the dialogs and the controller they use go.
  repetitions_.reset();
  batchTable_.reset();
  if (hwnd_ != nullptr) {
    options_.quitOnDestroy = false;
    ::DestroyWindow(hwnd_);
  }
  // It measures with the form's font, which must not be deleted while in use.
  echo_.reset();
  if (accelerators_ != nullptr) ::DestroyAcceleratorTable(accelerators_);
  if (formFont_ != nullptr) ::DeleteObject(formFont_);
  if (labelFont_ != nullptr) ::DeleteObject(labelFont_);
}

void TMainForm::CreateFonts() {
  const HFONT oldForm = formFont_;
  const HFONT oldLabel = labelFont_;
  formFont_ = MakeTahomaFont(Scaled(kFormFontPixels));
  labelFont_ = MakeTahomaFont(Scaled(kLabelFontPixels));
  if (echo_ != nullptr) {
    echo_->SetFont(formFont_, dpi_);
    for (HWND label : labels_) {
      ::SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(labelFont_), TRUE);
    }
  }
  if (oldForm != nullptr) ::DeleteObject(oldForm);
  if (oldLabel != nullptr) ::DeleteObject(oldLabel);
}

void TMainForm::CreateControls() {
  const HINSTANCE instance = ::GetModuleHandleW(nullptr);
  // Made first, so that it is first in the tab order.
  echo_ = std::make_unique<EchoView>(hwnd_);
  echo_->SetFont(formFont_, dpi_);
  echo_->SetTooLargeToCopy([this](const std::string& text) { dialogs_.ShowWarning(text); });
  for (int i = 0; i < 3; ++i) {
    // Drawn by the window (WM_DRAWITEM), shortened by the shared rule; the
    // window text stays the whole caption, for screen readers too.
    labels_[i] = ::CreateWindowExW(0, L"STATIC", ScreenWide(kLabelLayouts[i].caption).c_str(),
                                   WS_CHILD | WS_VISIBLE | SS_OWNERDRAW | SS_NOPREFIX, 0, 0, 1, 1,
                                   hwnd_, nullptr, instance, nullptr);
    ::SendMessageW(labels_[i], WM_SETFONT, reinterpret_cast<WPARAM>(labelFont_), FALSE);
  }
}

PixelRect TMainForm::ScaledRect(const PixelRect& r) const {
  return {Scaled(r.x), Scaled(r.y), Scaled(r.width), Scaled(r.height)};
}

SIZE TMainForm::WindowSizeForClient(int width, int height) const {
  // The frame as drawn, where there is one to see: it may differ from what
  // Windows computes for the density (Wine draws every frame at the
  // system's).
  RECT window;
  RECT client;
  if (hwnd_ != nullptr && !::IsIconic(hwnd_) && ::GetWindowRect(hwnd_, &window) &&
      ::GetClientRect(hwnd_, &client) && client.right > 0 && client.bottom > 0) {
    return SIZE{width + (window.right - window.left) - client.right,
                height + (window.bottom - window.top) - client.bottom};
  }
  return WindowSizeFor(width, height, kFormStyle, kFormExStyle, true, dpi_);
}

void TMainForm::SizeClientTo(int width, int height) {
  const SIZE size = WindowSizeForClient(width, height);
  ::SetWindowPos(hwnd_, nullptr, 0, 0, size.cx, size.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The frame may have changed with the size (a menu bar that wraps):
  // correct by what is seen.
  for (int attempt = 0; attempt < 2; ++attempt) {
    RECT client;
    ::GetClientRect(hwnd_, &client);
    const int dx = width - client.right;
    const int dy = height - client.bottom;
    if (dx == 0 && dy == 0) break;
    RECT window;
    ::GetWindowRect(hwnd_, &window);
    ::SetWindowPos(hwnd_, nullptr, 0, 0, window.right - window.left + dx,
                   window.bottom - window.top + dy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void TMainForm::Layout() {
  if (SummaryData() == nullptr) return;
  RECT client;
  ::GetClientRect(hwnd_, &client);
  const PixelRect box = SummaryDataPlaceIn(client.right, client.bottom, dpi_);
  ::MoveWindow(SummaryData(), box.x, box.y, box.width, box.height, TRUE);
  for (int i = 0; i < 3; ++i) FitLabel(i);
}

void TMainForm::FitLabel(int i) {
  const HWND label = labels_[i];
  const std::wstring caption = WindowText(label);
  const HDC dc = ::GetDC(label);
  const HGDIOBJ previous = ::SelectObject(dc, labelFont_);
  SIZE extent{};
  ::GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &extent);
  TEXTMETRICW metrics{};
  ::GetTextMetricsW(dc, &metrics);
  ::SelectObject(dc, previous);
  ::ReleaseDC(label, dc);

  const PixelRect place = ScaledRect(kLabelLayouts[i].place);
  const PixelRect box = ChildRect(SummaryData());
  // Never past the box's right edge: a longer caption is shortened
  // (ShownCaption()).
  const int room = std::max(1, box.x + box.width - place.x);
  const PixelRect before = ChildRect(label);
  const PixelRect after{place.x, place.y, std::min<int>(extent.cx, room),
                        static_cast<int>(metrics.tmHeight)};
  ::SetWindowPos(label, nullptr, after.x, after.y, after.width, after.height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  // Drawn anew at a new size: it would keep its old drawing, cut off at its
  // new edge.
  if (after != before) ::InvalidateRect(label, nullptr, TRUE);
}

std::string TMainForm::ShownCaption(ProgressLabel which) const {
  const HWND label = labels_[static_cast<int>(which)];
  RECT r;
  ::GetClientRect(label, &r);
  const HDC dc = ::GetDC(label);
  const HGDIOBJ previous = ::SelectObject(dc, labelFont_);
  const auto width = [dc](std::string_view text) {
    const std::wstring wide = ScreenWide(text);
    SIZE extent{};
    ::GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &extent);
    return static_cast<int>(extent.cx);
  };
  // As the Linux window shortens it: the caption's words and the file name
  // whole, whole folders left out first.
  std::string shown =
      ShortenedCaption(Utf8FromWide(WindowText(label)), static_cast<int>(r.right), width, '\\');
  ::SelectObject(dc, previous);
  ::ReleaseDC(label, dc);
  return shown;
}

void TMainForm::DrawLabel(const DRAWITEMSTRUCT& item) {
  const int i =
      static_cast<int>(std::find(labels_.begin(), labels_.end(), item.hwndItem) - labels_.begin());
  const std::wstring shown = ScreenWide(ShownCaption(static_cast<ProgressLabel>(i)));
  const HGDIOBJ previous = ::SelectObject(item.hDC, labelFont_);
  ::FillRect(item.hDC, &item.rcItem, ::GetSysColorBrush(COLOR_BTNFACE));
  ::SetBkMode(item.hDC, TRANSPARENT);
  ::SetTextColor(item.hDC, ::GetSysColor(COLOR_BTNTEXT));
  RECT text = item.rcItem;
  ::DrawTextW(item.hDC, shown.c_str(), static_cast<int>(shown.size()), &text,
              DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
  ::SelectObject(item.hDC, previous);
}

void TMainForm::Show(int showCommand) {
  ::ShowWindow(hwnd_, showCommand);
  ::UpdateWindow(hwnd_);
  ::SetFocus(SummaryData());
}

void TMainForm::OpenFiles(const std::vector<std::string>& paths) {
  if (controller_->QueueFiles(paths) && hwnd_ != nullptr) {
    ::PostMessageW(hwnd_, kRunQueuedMessage, 0, 0);
  }
}

void TMainForm::OpenItems(GivenFiles given) {
  if (controller_->QueueGiven(std::move(given)) && hwnd_ != nullptr) {
    ::PostMessageW(hwnd_, kRunQueuedMessage, 0, 0);
  }
}

bool TMainForm::TranslateAccelerator(MSG* message) {
  // The repetitions and batch windows' keys are their own, as each Linux
  // window's are.
  if (repetitions_ != nullptr && repetitions_->Owns(message->hwnd)) {
    return repetitions_->TranslateMessage(message);
  }
  if (batchTable_ != nullptr && batchTable_->Owns(message->hwnd)) {
    return batchTable_->TranslateMessage(message);
  }
  return hwnd_ != nullptr && ::TranslateAcceleratorW(hwnd_, accelerators_, message) != 0;
}

void TMainForm::PaintNow() {
  // The run holds the message loop: nothing paints unless told to here.
  ::RedrawWindow(hwnd_, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void TMainForm::ShowCaption(ProgressLabel label, std::string_view caption) {
  const int i = static_cast<int>(label);
  ::SetWindowTextW(labels_[i], ScreenWide(caption).c_str());
  FitLabel(i);
  // Painted whole with its new text, whether or not its size changed.
  ::InvalidateRect(labels_[i], nullptr, TRUE);
  // The form where a shorter caption was, then the label.
  ::RedrawWindow(hwnd_, nullptr, nullptr, RDW_UPDATENOW | RDW_NOCHILDREN);
  ::UpdateWindow(labels_[i]);
}

void TMainForm::AppendLines(std::string_view lines) {
  echo_->AppendLines(lines);
}

void TMainForm::RunStarting() {
  // Each run's echo is a file of the text box's; a run the user started
  // brings the view back to the newest line.
  echo_->StartFile();
  if (controller_->RunStartsCommand()) echo_->ScrollToEnd();
  PaintNow();
}

void TMainForm::RunEnded() {
  if (hwnd_ == nullptr) return;
  // A repair that ended in "Done" replaces what the repetitions window
  // shows; a refused or failed one leaves it.
  const std::shared_ptr<const RepairDetails> last = controller_->LastRepair();
  if (repetitions_ != nullptr && last != nullptr && last != shownRepair_) {
    shownRepair_ = last;
    repetitions_->ShowDetails(last);
  }
}

void TMainForm::CommandsChanged() {
  if (menu_ == nullptr) return;
  const std::pair<FormCommand, UINT> items[] = {{FormCommand::Open, kOpenCommand},
                                                {FormCommand::Check, kCheckCommand},
                                                {FormCommand::CheckFolder, kCheckFolderCommand},
                                                {FormCommand::Stop, kStopCommand},
                                                {FormCommand::Repetitions, kRepetitionsCommand},
                                                {FormCommand::BatchTable, kBatchTableCommand}};
  for (const auto& [command, id] : items) {
    ::EnableMenuItem(
        menu_, id, MF_BYCOMMAND | (controller_->CommandEnabled(command) ? MF_ENABLED : MF_GRAYED));
  }
}

void TMainForm::ShowTitle(std::string_view title) {
  if (hwnd_ != nullptr) ::SetWindowTextW(hwnd_, ScreenWide(title).c_str());
}

void TMainForm::BetweenFiles() {
  MSG message;
  while (hwnd_ != nullptr && ::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      // For the message loop, once the batch has given it back.
      ::PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    if (TranslateAccelerator(&message)) continue;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  if (hwnd_ != nullptr) PaintNow();
}

void TMainForm::CloseNow() {
  if (hwnd_ != nullptr) ::DestroyWindow(hwnd_);
}

void TMainForm::DropFiles(HDROP drop) {
  std::vector<std::string> paths;
  const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    std::wstring name(::DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
    name.resize(::DragQueryFileW(drop, i, name.data(), static_cast<UINT>(name.size())));
    paths.push_back(Utf8FromWide(name));
  }
  ::DragFinish(drop);
  OpenItems(DroppedFiles(
      paths,
      [](const std::string& path) {
        std::wstring wide;
        if (!WideFromUtf8(path, &wide)) return false;
        const DWORD attributes = ::GetFileAttributesW(wide.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES &&
               (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
      },
      options_.env));
}

void TMainForm::Command(UINT id) {
  switch (id) {
    case kOpenCommand:
      controller_->Open();
      break;
    case kStopCommand:
      controller_->StopBatch();
      break;
    case kExitCommand:
      ::SendMessageW(hwnd_, WM_CLOSE, 0, 0);
      break;
    case kCheckCommand:
      controller_->Check();
      break;
    case kCheckFolderCommand:
      controller_->CheckFolder();
      break;
    case kAboutCommand:
      controller_->About();
      break;
    case kRepetitionsCommand:
      RepetitionsClick();
      break;
    case kBatchTableCommand:
      if (batchTable_ != nullptr) batchTable_->Show(true);
      break;
    default:
      break;
  }
}

void TMainForm::RepetitionsClick() {
  const std::shared_ptr<const RepairDetails> last = controller_->LastRepair();
  if (last == nullptr || controller_->Running()) return;
  // The last repair, also when a row of a batch table was shown since.
  shownRepair_ = last;
  ShowInRepetitions(last);
}

void TMainForm::ShowInRepetitions(std::shared_ptr<const RepairDetails> details) {
  if (repetitions_ == nullptr) {
    ImageDialogs* dialogs = options_.imageDialogs;
    if (dialogs == nullptr) {
      ownImageDialogs_ = std::make_unique<Win32Dialogs>();
      dialogs = ownImageDialogs_.get();
    }
    RepetitionsOptions options;
    options.dpi = options_.dpi;
    options.env = options_.env;
    repetitions_ = std::make_unique<TRepetitionsWindow>(hwnd_, *dialogs, options);
  }
  if (details.get() != repetitions_->Details()) repetitions_->ShowDetails(std::move(details));
  repetitions_->Show();
}

void TMainForm::ShowRepetitions(std::shared_ptr<const RepairDetails> details) {
  ShowInRepetitions(std::move(details));
}

void TMainForm::BatchTableChanging() {
  if (batchTable_ != nullptr) batchTable_->TableChanging();
}

void TMainForm::BatchTableReset(bool batchStarted) {
  if (hwnd_ == nullptr) return;
  if (batchTable_ == nullptr) {
    batchTable_ = std::make_unique<TBatchTableWindow>(hwnd_, *controller_, options_.dpi);
  }
  batchTable_->TableReset(batchStarted);
}

void TMainForm::BatchRowAdded(std::size_t place) {
  if (batchTable_ != nullptr) batchTable_->RowAdded(place);
}

void TMainForm::ShowBatchStatus(const BatchStatus& status) {
  if (batchTable_ != nullptr) batchTable_->ShowStatus(status);
  if (hwnd_ == nullptr) return;
  TaskbarButton* taskbar = options_.taskbar;
  if (taskbar == nullptr) {
    if (ownTaskbar_ == nullptr) ownTaskbar_ = std::make_unique<TaskbarProgress>();
    taskbar = ownTaskbar_.get();
  }
  taskbar->Show(hwnd_, status.Taskbar, status.TaskbarDone, status.TaskbarTotal);
}

LRESULT CALLBACK TMainForm::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* form = reinterpret_cast<TMainForm*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (form == nullptr) return ::DefWindowProcW(hwnd, message, wParam, lParam);
  // Nothing may escape into Windows' code: what a run did not catch is
  // reported and the window carries on.
  try {
    return form->OnMessage(message, wParam, lParam);
  } catch (const std::bad_alloc&) {
    try {
      form->dialogs_.ShowError(kOutOfMemoryReport);
    } catch (...) {
    }
  } catch (const std::exception& e) {
    try {
      form->dialogs_.ShowError(e.what());
    } catch (...) {
    }
  }
  return 0;
}

LRESULT TMainForm::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  const HWND hwnd = hwnd_;
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(wParam) == 0 || HIWORD(wParam) == 1) {  // menu or accelerator
        Command(LOWORD(wParam));
        return 0;
      }
      break;
    case WM_CLOSE:
      if (controller_->CloseRequested()) ::DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      if (options_.quitOnDestroy) ::PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY:
      ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      hwnd_ = nullptr;
      labels_ = {};
      menu_ = nullptr;  // destroyed with the window
      return ::DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_SIZE:
      // Minimized, the client area is empty: nothing to lay out or follow.
      if (wParam != SIZE_MINIMIZED) Layout();
      return 0;
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      const SIZE least = WindowSizeForClient(Scaled(kMinClientWidth), Scaled(kMinClientHeight));
      info->ptMinTrackSize = POINT{least.cx, least.cy};
      return 0;
    }
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(formFont_);
    case WM_SETFOCUS:
      if (SummaryData() != nullptr) ::SetFocus(SummaryData());
      return 0;
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (std::find(labels_.begin(), labels_.end(), item->hwndItem) != labels_.end()) {
        DrawLabel(*item);
        return TRUE;
      }
      break;
    }
    case WM_CTLCOLORSTATIC:
      // The text box asks as a read-only edit control does, which Windows
      // draws on the button face; it stays white, as on Linux, where a
      // read-only text box looks like any other.
      if (reinterpret_cast<HWND>(lParam) == SummaryData()) {
        const auto dc = reinterpret_cast<HDC>(wParam);
        ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
        ::SetBkColor(dc, ::GetSysColor(COLOR_WINDOW));
        return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_WINDOW));
      }
      break;
    case WM_SETTINGCHANGE:
      if (lParam != 0 && ::lstrcmpiW(reinterpret_cast<const wchar_t*>(lParam), L"intl") == 0) {
        controller_->SettingsChanged();
      }
      break;
    case WM_DROPFILES:
      DropFiles(reinterpret_cast<HDROP>(wParam));
      return 0;
    case WM_ENTERMENULOOP:
    case WM_ENTERSIZEMOVE:
      // Menu mode (after Alt, F10 or a click on the menu bar) and moving or
      // sizing the window hold the message loop in Windows' own: a batch
      // goes on from there, a file at a time.
      ::SetTimer(hwnd, kBatchTimer, USER_TIMER_MINIMUM, nullptr);
      return 0;
    case WM_EXITMENULOOP:
    case WM_EXITSIZEMOVE:
      ::KillTimer(hwnd, kBatchTimer);
      return 0;
    case WM_TIMER:
      if (wParam == kBatchTimer) {
        ::KillTimer(hwnd, kBatchTimer);
        // The window may have closed as the file's run ended.
        if (controller_->RunNextOfBatch() && hwnd_ != nullptr) {
          ::SetTimer(hwnd, kBatchTimer, USER_TIMER_MINIMUM, nullptr);
        }
        return 0;
      }
      break;
    case kRunQueuedMessage:
      // During a run (a box of it is open) the controller runs the queue
      // itself when the run ends.
      controller_->RunQueuedFiles();
      return 0;
    case WM_DPICHANGED: {
      const int oldDpi = dpi_;
      const int newDpi = LOWORD(wParam);
      if (newDpi <= 0 || newDpi == oldDpi) return 0;
      RECT client;
      ::GetClientRect(hwnd, &client);
      dpi_ = newDpi;
      CreateFonts();
      const auto* suggested = reinterpret_cast<const RECT*>(lParam);
      if (suggested != nullptr) {
        ::SetWindowPos(hwnd, nullptr, suggested->left, suggested->top,
                       suggested->right - suggested->left, suggested->bottom - suggested->top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
      }
      // The client area as it was, at the new density.
      SizeClientTo(::MulDiv(client.right, newDpi, oldDpi), ::MulDiv(client.bottom, newDpi, oldDpi));
      Layout();
      return 0;
    }
    default:
      break;
  }
  return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

int RunMessageLoop(TMainForm& form) {
  MSG message;
  BOOL got;
  while ((got = ::GetMessageW(&message, nullptr, 0, 0)) != 0) {
    if (got == -1) return 1;
    if (form.TranslateAccelerator(&message)) continue;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}

}  // namespace t310::win32
