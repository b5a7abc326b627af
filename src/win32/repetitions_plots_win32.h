// The repetitions window's plot area on Windows: the file's name and the key
// in a row at the top, then the left side's plot over the right side's, both
// from the toolkit-free plot model (plot_model.h), zooming and panning
// together. Turns Windows' mouse and keyboard input into the model's, and
// paints its scenes with GDI.
#pragma once

#include <windows.h>

#include <array>
#include <string>
#include <utility>

#include "file_units.h"
#include "plot_model.h"
#include "plot_painter_win32.h"
#include "repair_run.h"

namespace t310::win32 {

class RepetitionsPlots {
 public:
  RepetitionsPlots();
  RepetitionsPlots(const RepetitionsPlots&) = delete;
  RepetitionsPlots& operator=(const RepetitionsPlots&) = delete;

  // The fonts of every text, kept alive by the caller; and the density the
  // gaps, pens and marks are scaled for.
  void SetFonts(HFONT normal, HFONT bold, int dpi);
  // A repair's curves and marks in place of those shown, the view reset;
  // fileLabel is what the header names ("run.csv  →  runFIXED.csv").
  void SetDetails(const RepairDetails& details, std::string fileLabel, bool eachSideOwn);
  // One scale per quantity for both sides (where their units agree), or each
  // side its own.
  void SetEachSideOwnScale(bool eachSideOwn);
  void ResetView();
  // The time span both plots show.
  std::pair<double, double> ViewSpan() const;

  // Lays the area out for a client area width x height.
  void SetSize(int width, int height);
  // Paints the whole area (the size last set) on dc at its origin.
  void Paint(HDC dc, bool focus);

  // Windows' input, in the area's client pixels; each returns whether what
  // the area shows changed.
  bool Mouse(UINT message, POINT at);
  bool Wheel(int delta, POINT at);
  bool Key(UINT virtualKey);
  bool Character(wchar_t c);
  // The mouse was taken away in the middle of a drag.
  bool CaptureLost();

  PlotModel& Plot(Side side) { return plots_[SideIndex(side)]; }
  // Where a side's plot lies in the area.
  RECT PlaceOf(Side side) const;
  const std::string& FileLabel() const { return fileLabel_; }
  const GdiTextMeasure& Measure() const { return measure_; }
  // The key's box in the area.
  RECT KeyRect() const;
  // Pixels per pixel at 96 dpi.
  double Scale() const { return dpi_ / 96.0; }

 private:
  // The plot under y, or the one a drag started in.
  int PlotAt(int y) const;
  void ApplyScales();

  std::array<PlotModel, 2> plots_;
  GdiTextMeasure measure_;
  int dpi_ = 96;
  int width_ = 0, height_ = 0;
  int headerHeight_ = 0;
  std::string fileLabel_;
  FileUnits units_;
  bool eachSideOwn_ = false;
  int dragPlot_ = -1;  // the plot a drag started in, while it goes on
  PlotButton dragButton_ = PlotButton::Other;
  PlotScene scene_;
};

}  // namespace t310::win32
