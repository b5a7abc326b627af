// The batch window on Windows (batch_window.h says what it shows and does):
// the progress display, the filter's check box and a virtual list view of
// the table. The rows, their order and texts, the progress display's values
// and what each command does are the controller's and the shell's; this
// window lays them out in Windows' controls and passes the user's input on.
//
// The window is owned by the main window: it stays above it and goes when it
// goes. Ctrl+Q in it asks the main window to close.
#pragma once

#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <cstddef>
#include <string>
#include <vector>

#include "batch_window.h"
#include "form_controller.h"

namespace t310::win32 {

// The window's menu commands: kBatchCommandBase + the BatchCommand.
inline constexpr UINT kBatchCommandBase = 301;
inline constexpr UINT kExitFromBatchCommand = 399;

class TBatchTableWindow {
 public:
  // owner: the main window. controller must outlive the window. dpi: as
  // FormOptions::dpi, 0 for the monitor's.
  TBatchTableWindow(HWND owner, FormController& controller, int dpi = 0);
  ~TBatchTableWindow();
  TBatchTableWindow(const TBatchTableWindow&) = delete;
  TBatchTableWindow& operator=(const TBatchTableWindow&) = delete;

  // FormView's calls for the batch window, passed on by the main window.
  void TableChanging();
  void TableReset(bool batchStarted);
  void RowAdded(std::size_t place);
  void ShowStatus(const BatchStatus& status);

  // Shows the window (restored if minimized) above the others; activate:
  // as the user's window to work in (View > Batch Table…), else leaving the
  // focus where it is (as a batch starts).
  void Show(bool activate);
  // The window's shortcuts and its keyboard navigation (Tab between the
  // check box and the table), for the message loop.
  bool TranslateMessage(MSG* message);
  bool Owns(HWND hwnd) const;

  // The rows selected, by their places among those shown, rising.
  std::vector<std::size_t> SelectedPlaces() const;
  // The text Edit > Copy puts on the clipboard (its line breaks CR LF).
  std::wstring CopiedText() const;
  void Command(BatchCommand command);

  HWND Handle() const { return hwnd_; }
  HWND Table() const { return table_; }
  HWND FileLine() const { return fileLine_; }
  HWND FilesBar() const { return filesBar_; }
  HWND FileBar() const { return fileBar_; }
  HWND TimeLeft() const { return timeLeft_; }
  HWND Summary() const { return summary_; }
  HWND OnlyChanges() const { return onlyChanges_; }
  HMENU Menu() const { return menu_; }

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnTableNotify(NMHDR* header);
  void CreateControls();
  void CreateFonts();
  void Layout();
  void SetOnlyChanges(bool only);
  void SortBy(BatchColumn column);
  void OpenRow(int place);
  void ShowSortArrows();
  // Selects exactly the rows at places (rising); current: the focused one.
  void SelectPlaces(const std::vector<std::size_t>& places, std::size_t current);
  int Scaled(int pixels) const { return MulDiv(pixels, dpi_, 96); }

  HWND owner_;
  FormController& controller_;
  HWND hwnd_ = nullptr;
  HWND fileLine_ = nullptr;
  HWND filesBar_ = nullptr;
  HWND fileBar_ = nullptr;
  HWND timeLeft_ = nullptr;
  HWND summary_ = nullptr;
  HWND onlyChanges_ = nullptr;
  HWND table_ = nullptr;
  HMENU menu_ = nullptr;
  HACCEL accelerators_ = nullptr;
  HFONT font_ = nullptr;
  int dpi_ = 96;
  bool running_ = false;  // the progress display's bars are shown
  int summaryLines_ = 1;
  // The row whose text the list was last given: it keeps a pointer to it
  // until it asks again.
  std::wstring cell_;
  // What was selected as the table changed, by the rows' indices.
  std::vector<std::size_t> keptRows_;
  std::size_t keptCurrent_ = BatchTable::npos;
};

}  // namespace t310::win32
