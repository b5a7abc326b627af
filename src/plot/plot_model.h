// PlotModel: a zoomable plot of a few time series (position, power, ...)
// against seconds, with one y scale on the left edge and one on the right,
// and marks where reps closed and at their peak-power samples, without any
// toolkit. It holds the data, the view and the layout, does the zoom and pan
// arithmetic of the user's input, and yields the scene a toolkit paints
// (plot_scene.h). A widget passes it its size, a TextMeasure of its font and
// its input, and repaints when told.
//
// Only the time axis zooms and pans; each y scale always spans the whole data
// of its curves, so that a curve keeps its height while the user moves along
// it. A scene walks every point of every curve once and keeps, per pixel
// column, the first, last, lowest and highest point that falls in it, so no
// peak gets lost however many samples share a column.
//
// Not thread-safe; every call comes from the thread of the window.
#pragma once

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "plot_scene.h"

namespace t310 {

struct PlotCurve {
  std::string Name;  // shown as its scale's title, in Color (UTF-8)
  Rgb Color;
  int Axis = 0;           // 0: scale on the left edge, 1: scale on the right edge
  std::vector<double> X;  // seconds; points beyond the shorter of X and Y are ignored
  std::vector<double> Y;
};

enum class MarkKind { RepClose, PeakPower };
struct PlotMark {
  MarkKind Kind;
  int Curve;  // the curve whose y scale places the mark
  double X, Y;
  std::string Label;  // drawn above a rep-close mark (UTF-8)
};

// The colours and pens of what a plot draws.
inline constexpr Rgb kPlotAreaColor{255, 255, 255};
inline constexpr Rgb kPlotGridColor{232, 232, 232};
inline constexpr Rgb kPlotFrameColor{96, 96, 96};
inline constexpr Rgb kPlotTextColor{32, 32, 32};
inline constexpr Rgb kRepCloseColor{128, 128, 128};
inline constexpr Rgb kPeakFillColor{255, 190, 0};
inline constexpr Rgb kPeakOutlineColor{40, 40, 40};
inline constexpr Pen kRepClosePen{kRepCloseColor, 1, true};
inline constexpr Pen kPeakOutlinePen{kPeakOutlineColor, 1, false};
inline constexpr double kPeakDotRadius = 3.5;

// The time axis's title.
inline constexpr const char* kTimeAxisTitle = "Time (s)";

// What the user's input is to a plot; a toolkit maps its own events to these.
enum class PlotButton { Left, Right, Middle, Other };
// Keys: "+" and "=" zoom in, "-" zooms out, Left and Right pan, Home and "0"
// show the full range.
enum class PlotKey { ZoomIn, ZoomOut, PanLeft, PanRight, Reset };

class PlotModel {
 public:
  PlotModel();
  PlotModel(const PlotModel&) = delete;
  PlotModel& operator=(const PlotModel&) = delete;
  ~PlotModel();

  // Called whenever what the plot shows changes (the widget repaints).
  std::function<void()> OnRepaint;
  // Called whenever the visible range changes, and only then: setting the
  // range it already has calls nothing, so two plots can follow each other.
  std::function<void(double minX, double maxX)> OnViewChanged;

  // The font's measure; it must outlive the model or be replaced. Without one
  // the plot has no area. Call TextChanged() when the font changes.
  void SetTextMeasure(const TextMeasure* measure);
  void TextChanged();
  // Widget pixels per pixel of the plot's own sizes (1 unless set): its
  // gaps, tick marks, pens and marks grow by it, for a toolkit that lays out
  // in device pixels on a screen of more than 96 dpi.
  void SetPixelScale(double scale);
  double PixelScale() const { return scale_; }
  // The widget's size in pixels.
  void SetSize(int width, int height);
  int Width() const { return width_; }
  int Height() const { return height_; }

  void SetTitle(std::string title);
  const std::string& Title() const { return title_; }
  // Resets the view to the full range.
  void SetCurves(std::vector<PlotCurve> curves);
  void SetMarks(std::vector<PlotMark> marks);
  const std::vector<PlotCurve>& Curves() const { return curves_; }
  const std::vector<PlotMark>& Marks() const { return marks_; }

  // The time the axis counts from, none by default: when the data start or
  // end less than a millisecond from it, the full range reaches out to it, so
  // that it is in view and labelled. Resets the view to the full range.
  void SetTimeOrigin(std::optional<double> x);

  // The visible time range. The full range spans every finite X of every
  // curve; a single point or X all equal gets a span of one second (more for
  // huge X), and no finite X at all gives 0..1.
  double ViewMinX() const { return viewMin_; }
  double ViewMaxX() const { return viewMax_; }
  double FullMinX() const { return fullMin_; }
  double FullMaxX() const { return fullMax_; }
  // The narrowest view: 1 ms, or a millionth of the full range if that is
  // more, but never more than the full range.
  double MinimumSpanX() const;

  // Both ends are clamped into the full range; a range narrower than the
  // minimum span widens around its centre. A range with a non-finite end is
  // ignored.
  void SetViewX(double minX, double maxX);
  // factor < 1 zooms in. anchorX stays at its pixel unless the new view had to
  // be moved back inside the full range.
  void ZoomX(double factor, double anchorX);
  // +0.1 moves the view right by 10 % of its span; it stops at the ends of the
  // full range without changing its span.
  void PanX(double fractionOfView);
  void ResetView();

  // The user's input, x in widget pixels. Each returns whether the plot used
  // it (a toolkit passes on what it did not).
  // - Left button: a drag selects a time span to zoom to (ZoomBand shows it);
  //   one shorter than 4 pixels is a click that slipped and does nothing.
  // - Right or middle button: a drag pans; the time under the pointer at the
  //   press stays under it.
  // - A left double-click shows the full range.
  // - The wheel: one notch (120) shows 80 % of the span around the time under
  //   the pointer, notches combining by powers; away from the user zooms in.
  // - Keys: "+"/"-" zoom by one notch around the view's centre, the arrows
  //   pan by 10 % of the span, Home and "0" show the full range.
  bool Press(PlotButton button, double px);
  bool Move(double px);
  bool Release(PlotButton button, double px);
  bool DoubleClick(PlotButton button);
  bool Wheel(int angleDelta, double px);
  bool Key(PlotKey key);
  // Ends a drag without zooming (the widget lost the mouse).
  void CancelDrag();
  // The band a left drag has selected so far, over the area's full height.
  std::optional<PlotRect> ZoomBand() const;

  // The rectangle the curves are drawn in, in widget pixels (empty when the
  // widget is too small for one).
  PlotRect PlotArea() const;
  // Where the numbers of the rep-close marks are drawn, in widget pixels, and
  // their texts: in a band above the plot area, over their lines, none
  // closer than a blank's width to the next (those that would be are left
  // out).
  std::vector<std::pair<PlotRect, std::string>> RepLabels() const;
  // The labels of the time axis as drawn: each one's centre in widget pixels
  // and its text.
  std::vector<std::pair<int, std::string>> TimeLabels() const;
  // The y range of a scale, margin included: the finite Y of its curves over
  // the full data (or the data range given by SetScaleDataY), or 0..1 when
  // it has none.
  std::pair<double, double> RangeY(int axis) const;
  // The lowest and highest finite Y of the scale's own curves; lo > hi when
  // it has none.
  std::pair<double, double> DataRangeY(int axis) const;
  // Makes a scale span data from lo to hi in place of its own curves', as
  // when plots side by side share a scale; nullopt goes back to its own. It
  // holds for later curves too.
  void SetScaleDataY(int axis, std::optional<std::pair<double, double>> data);
  // Widget pixel coordinates of a time and of a value on a scale. The view's
  // left end maps to the plot area's left edge and its right end to one pixel
  // past the area's last column; a point is drawn in the column that
  // contains its mapped x. RangeY's low end maps to the area's bottom row and
  // its high end to its top row.
  double MapX(double x) const;
  double MapY(int axis, double y) const;
  // The time at widget pixel column px (fractional).
  double UnmapX(double px) const;

  // For plots stacked over one another: each keeps its scales as wide as the
  // wider of the two, so that their time axes line up. other must outlive
  // this plot (siblings in one window do).
  void AlignScalesWith(PlotModel* other);

  // What to paint at the current size and view, the curves at deviceRatio
  // device pixels per widget pixel (a scaled screen shows as much detail as
  // it has pixels). scene is cleared first; reusing one scene for every
  // paint allocates nothing once it has grown.
  void BuildScene(double deviceRatio, PlotScene& scene) const;
  PlotScene Scene(double deviceRatio = 1) const;

 private:
  enum class Drag { None, Zoom, Pan };
  // Where a scale's tick labels and title go; recomputed when the size, font
  // or data change, not while zooming.
  struct Layout {
    int width = -1, height = -1;  // of the widget it was made for
    PlotRect area;
    std::vector<double> ticksY[2];
    double stepY[2] = {1, 1};
    bool used[2] = {false, false};
  };
  struct Margins {
    int left, top, right, bottom;
  };
  class CurveWalk;

  void ComputeFullRanges();
  void ComputeRangeY(int axis);
  bool HasRepLabels() const;
  Margins MarginsFor(const std::optional<int> (&labelWidth)[2]) const;
  int ScaleTicks(int axis, std::vector<double>& ticks, double& step) const;
  int NaturalLabelWidth(int axis) const;
  void EnsureLayout() const;
  void Invalidate();
  void Repaint() const;
  void ShowRange(double minX, double maxX);
  void ApplyView(double minX, double maxX);
  double TimeTicks(const PlotRect& area, std::vector<double>& ticks) const;
  std::vector<std::pair<int, std::string>> TimeAxisTicks(const PlotRect& area,
                                                         const std::vector<double>& ticks,
                                                         double step) const;
  void AddAxes(PlotScene& scene) const;
  void AddCurve(const PlotRect& deviceArea, const PlotCurve& curve, SceneCurve& out) const;
  void AddMarks(PlotScene& scene) const;
  // A size of the plot's own, and a pen, at the pixel scale.
  int Px(int pixels) const;
  Pen Scaled(Pen pen) const;

  const TextMeasure* measure_ = nullptr;
  double scale_ = 1.0;
  int width_ = 0, height_ = 0;
  std::string title_;
  std::vector<PlotCurve> curves_;
  std::vector<PlotMark> marks_;
  double fullMin_ = 0, fullMax_ = 1;
  double viewMin_ = 0, viewMax_ = 1;
  std::optional<double> origin_;
  std::pair<double, double> dataY_[2] = {{INFINITY, -INFINITY}, {INFINITY, -INFINITY}};
  std::optional<std::pair<double, double>> scaleDataY_[2];
  std::pair<double, double> rangeY_[2] = {{0, 1}, {0, 1}};

  PlotModel* aligned_ = nullptr;
  mutable Layout layout_;
  mutable bool layoutValid_ = false;
  mutable std::vector<double> ticksX_;  // reused by every scene

  Drag drag_ = Drag::None;
  double dragStartPx_ = 0, dragNowPx_ = 0;
  double dragStartMin_ = 0, dragStartMax_ = 0;
};

}  // namespace t310
