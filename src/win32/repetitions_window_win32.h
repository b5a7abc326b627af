// The repetitions window on Windows: what the last repair found and changed,
// as the Linux window shows it. A summary line, then both sides' plots of
// position and power against time under the file's name and a key, then a
// table of every rep entry with each side's peak-power values as the source
// had them and as the corrected file has them, the changed ones coloured.
//
// The plots come from the toolkit-free plot scene; this window only turns it
// into GDI calls and passes input to its view arithmetic. The two plots zoom
// and pan together. "Save Image…" writes both plots with the name and the
// key as one PNG, completely or not at all.
//
// The window is owned by the main window: it stays above it and goes when it
// goes. Ctrl+Q in it asks the main window to close.
#pragma once

#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "file_units.h"
#include "plot_painter_win32.h"
#include "png_file_win32.h"
#include "repair_report.h"
#include "repair_run.h"

namespace t310 {
class Env;
}

namespace t310::win32 {

class ImageDialogs;
class RepetitionsPlots;

// The window's menu commands.
inline constexpr UINT kSaveImageCommand = 201;
inline constexpr UINT kCloseRepetitionsCommand = 202;
inline constexpr UINT kResetZoomCommand = 203;
inline constexpr UINT kEachSideOwnScaleCommand = 204;
inline constexpr UINT kExitFromRepetitionsCommand = 205;

struct RepetitionsOptions {
  // As FormOptions::dpi: 0 for the monitor's.
  int dpi = 0;
  // Where Save Image writes (nullptr: the real file system).
  Env* env = nullptr;
};

class TRepetitionsWindow {
 public:
  // owner: the main window, which Ctrl+Q asks to close (WM_CLOSE) and whose
  // destruction takes this window with it. dialogs must outlive the window.
  TRepetitionsWindow(HWND owner, ImageDialogs& dialogs, const RepetitionsOptions& options = {});
  ~TRepetitionsWindow();
  TRepetitionsWindow(const TRepetitionsWindow&) = delete;
  TRepetitionsWindow& operator=(const TRepetitionsWindow&) = delete;

  // Shows a repair's details in place of those shown before.
  void ShowDetails(std::shared_ptr<const RepairDetails> details);
  const RepairDetails* Details() const { return details_.get(); }
  // Shows the window (restored if minimized) and brings it to the front.
  void Show();

  // The window's shortcuts and its keyboard navigation (Tab between the
  // plots and the table), for the message loop: true when message was one.
  bool TranslateMessage(MSG* message);
  // Whether hwnd is this window or one of its controls.
  bool Owns(HWND hwnd) const;

  // The plots as they are shown, with the name and the key and the window's
  // margin round them (kImageMargin): what Save Image writes.
  BgrPixels PlotImage();
  // Writes PlotImage() as a PNG at path; a failure is reported through the
  // dialogs and returns false.
  bool SaveImageTo(const std::string& path);
  void SaveImageClick();
  void ResetZoomClick();
  void ToggleEachSideOwnScale();

  // The time span both plots show.
  std::pair<double, double> ViewSpan() const;

  HWND Handle() const { return hwnd_; }
  HWND PlotArea() const { return plotArea_; }
  HWND Table() const { return table_; }
  HWND Summary() const { return summary_; }
  HWND Hint() const { return hint_; }
  HMENU Menu() const { return menu_; }
  HACCEL Accelerators() const { return accelerators_; }
  int Dpi() const { return dpi_; }
  // The plots' scene and view (the left side's first).
  RepetitionsPlots& Plots() { return *plots_; }

  // The table's columns: the rep entry, then per side and per field the
  // source's and the recomputed value.
  static int ValueColumn(Side side, ReportField field, bool recomputed);

  // While the table is scrolled sideways its "Rep" column is drawn in place
  // over its left edge, as the Linux table keeps it: each row in view's rep
  // cell (in the list's client pixels), shaded as a header, and beside it,
  // up to cover, a gap over the column scrolled partly under it.
  struct RepCell {
    RECT place;
    int cover;
    std::wstring text;
    bool selected;
  };
  std::vector<RepCell> FrozenRepCells() const;
  // How far from the list's left edge the column and its gap reach (0: not
  // scrolled, the column in its own place).
  int RepColumnCover() const;

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK PlotAreaProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  // handler(), with what escapes it reported rather than passed to Windows.
  template <class Handler>
  LRESULT Guarded(const Handler& handler);
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnPlotMessage(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnTableDraw(NMLVCUSTOMDRAW* draw);
  static LRESULT CALLBACK TableProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                    UINT_PTR id, DWORD_PTR data);
  static LRESULT CALLBACK HeaderProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                     UINT_PTR id, DWORD_PTR data);
  void PaintRepColumn(HDC dc);
  void PaintRepTitle(HWND header);
  void CreateControls();
  void CreateFonts();
  void CreateColumns();
  void Layout();
  void FillTable();
  void Command(UINT id);
  int Scaled(int pixels) const { return MulDiv(pixels, dpi_, 96); }

  HWND owner_;
  ImageDialogs& dialogs_;
  RepetitionsOptions options_;
  HWND hwnd_ = nullptr;
  HWND summary_ = nullptr;
  HWND hint_ = nullptr;
  HWND plotArea_ = nullptr;
  HWND table_ = nullptr;
  HMENU menu_ = nullptr;
  HACCEL accelerators_ = nullptr;
  HFONT font_ = nullptr;
  HFONT boldFont_ = nullptr;
  GdiTextMeasure measure_;  // of the table's texts
  int dpi_ = 96;
  std::shared_ptr<const RepairDetails> details_;
  FileUnits units_;
  // Each table cell's text and how it is marked, row by row.
  struct Cell {
    std::wstring text;
    unsigned char mark = 0;  // a CellMark
  };
  std::vector<std::vector<Cell>> cells_;
  std::unique_ptr<RepetitionsPlots> plots_;
};

}  // namespace t310::win32
