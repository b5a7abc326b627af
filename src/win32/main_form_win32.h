// The main window as a native Win32 window: three labels, the text box, the
// menu and the drop target. Only what Windows needs lives here; what the
// window does is FormController's.
#pragma once

#include <windows.h>

#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "echo_view_win32.h"
#include "form_controller.h"
#include "form_layout.h"

namespace t310 {
class Env;
class FormDialogs;
}  // namespace t310

namespace t310::win32 {

// The menu commands' identifiers.
inline constexpr UINT kOpenCommand = 101;
inline constexpr UINT kExitCommand = 102;
inline constexpr UINT kAboutCommand = 103;
inline constexpr UINT kRepetitionsCommand = 104;
inline constexpr UINT kStopCommand = 105;
inline constexpr UINT kCheckCommand = 106;
inline constexpr UINT kCheckFolderCommand = 107;
inline constexpr UINT kBatchTableCommand = 108;

class ImageDialogs;
class TBatchTableWindow;
class TRepetitionsWindow;
class TaskbarButton;

struct FormOptions {
  // The screen density to lay the window out for; 0: the monitor's, and
  // whatever Windows says when the window moves to another.
  int dpi = 0;
  // Ends the message loop when the window is destroyed: off for windows made
  // by tests.
  bool quitOnDestroy = true;
  // Env for the engine (nullptr: the real file system).
  Env* env = nullptr;
  // The repetitions window's dialogs (nullptr: Windows' own).
  ImageDialogs* imageDialogs = nullptr;
  // Where a batch's progress shows on the taskbar (nullptr: Windows' own
  // button, through ITaskbarList3).
  TaskbarButton* taskbar = nullptr;
};

class TMainForm final : public FormView {
 public:
  // time is what main() read at program start.
  TMainForm(FormDialogs& dialogs, const TimeSettings& time, const FormOptions& options = {});
  ~TMainForm() override;
  TMainForm(const TMainForm&) = delete;
  TMainForm& operator=(const TMainForm&) = delete;

  // Shows the window and gives the text box the focus.
  void Show(int showCommand = SW_SHOWNORMAL);
  // Queues files (and the data files under folders) to run one after
  // another from the message loop.
  void OpenFiles(const std::vector<std::string>& paths);
  void OpenItems(GivenFiles given);
  // The menu's shortcuts, for the message loop.
  bool TranslateAccelerator(MSG* message);

  HWND Handle() const { return hwnd_; }
  HWND SummaryData() const { return echo_ != nullptr ? echo_->Handle() : nullptr; }
  // The text box.
  EchoView& Echo() { return *echo_; }
  HWND Label(ProgressLabel label) const { return labels_[static_cast<int>(label)]; }
  // What a label shows of its caption (its window text, whole): shortened
  // to its width by the rule both windows share (caption_shortening.h).
  std::string ShownCaption(ProgressLabel label) const;
  HACCEL Accelerators() const { return accelerators_; }
  int Dpi() const { return dpi_; }
  FormController& Controller() { return *controller_; }
  // The repetitions window once View > Repetitions… has opened it.
  TRepetitionsWindow* Repetitions() const { return repetitions_.get(); }
  // The batch window once a batch has opened it.
  TBatchTableWindow* BatchTable() const { return batchTable_.get(); }

  // FormView.
  void ShowCaption(ProgressLabel label, std::string_view caption) override;
  void AppendLines(std::string_view lines) override;
  void RunStarting() override;
  void RunEnded() override;
  void CommandsChanged() override;
  void ShowTitle(std::string_view title) override;
  // Dispatches what is waiting, the user's input too: Stop, a close.
  void BetweenFiles() override;
  void CloseNow() override;
  void BatchTableChanging() override;
  void BatchTableReset(bool batchStarted) override;
  void BatchRowAdded(std::size_t place) override;
  // The batch window's progress display, and the taskbar button's.
  void ShowBatchStatus(const BatchStatus& status) override;
  void ShowRepetitions(std::shared_ptr<const RepairDetails> details) override;

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void CreateControls();
  void CreateFonts();
  // The window size whose client area is width x height.
  SIZE WindowSizeForClient(int width, int height) const;
  void SizeClientTo(int width, int height);
  // Places the controls in the client area; the text box keeps following
  // the newest line or keeps the user's place.
  void Layout();
  void FitLabel(int i);
  void DrawLabel(const DRAWITEMSTRUCT& item);
  void PaintNow();
  void DropFiles(HDROP drop);
  void Command(UINT id);
  // View > Repetitions…: the last repair's window, made on first use.
  void RepetitionsClick();
  // The repetitions window showing details, made on first use.
  void ShowInRepetitions(std::shared_ptr<const RepairDetails> details);
  int Scaled(int pixels) const { return ScaledPixels(pixels, dpi_); }
  PixelRect ScaledRect(const PixelRect& r) const;

  FormDialogs& dialogs_;
  FormOptions options_;
  HWND hwnd_ = nullptr;
  std::unique_ptr<EchoView> echo_;
  std::array<HWND, 3> labels_{};
  HMENU menu_ = nullptr;
  HACCEL accelerators_ = nullptr;
  HFONT formFont_ = nullptr;
  HFONT labelFont_ = nullptr;
  int dpi_ = 96;
  std::unique_ptr<FormController> controller_;
  std::unique_ptr<ImageDialogs> ownImageDialogs_;
  std::unique_ptr<TRepetitionsWindow> repetitions_;
  // The last repair the repetitions window was given: a later one replaces
  // what it shows, whatever row of a batch table it was opened on since.
  std::shared_ptr<const RepairDetails> shownRepair_;
  std::unique_ptr<TBatchTableWindow> batchTable_;
  std::unique_ptr<TaskbarButton> ownTaskbar_;
};

// The density of the screen hwnd is on (GetDpiForWindow where Windows has
// it, else the screen's LOGPIXELSY).
int WindowDpi(HWND hwnd);

// Declares the process aware of each monitor's density, where Windows can.
void UsePerMonitorDpi();

// The window size whose client area is width x height for the given style
// and density (AdjustWindowRectExForDpi where Windows has it).
SIZE WindowSizeFor(int width, int height, DWORD style, DWORD exStyle, bool menu, int dpi);

// "Ctrl+O", "Ctrl+Shift+K" as an accelerator entry for command; false for
// what the table cannot hold.
bool AcceleratorOf(const std::string& shortcut, WORD command, ACCEL* accel);

// Tahoma (or the font Windows puts in its place) at pixels high.
HFONT MakeTahomaFont(int pixels, bool bold = false);

// The message loop: returns the exit code of WM_QUIT.
int RunMessageLoop(TMainForm& form);

}  // namespace t310::win32
