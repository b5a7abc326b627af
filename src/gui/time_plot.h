// TimePlot: a zoomable plot of a few time series (position, power, ...)
// against seconds, with one y scale on the left edge and one on the right,
// and marks where reps closed and at their peak-power samples.
//
// Only the time axis zooms and pans; each y scale always spans the whole data
// of its curves, so that a curve keeps its height while the user moves along
// it. A paint walks every point of every curve once and draws, per pixel
// column, the first, last, lowest and highest point that falls in it, so no
// peak gets lost however many samples share a column.
#pragma once

#include <QColor>
#include <QMargins>
#include <QRect>
#include <QString>
#include <QWidget>
#include <array>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

class QFontMetrics;
class QRubberBand;
class QPainter;

namespace t310 {

class TimePlot : public QWidget {
  Q_OBJECT

 public:
  struct Curve {
    QString Name;  // shown as its scale's title, in Color
    QColor Color;
    int Axis = 0;           // 0: scale on the left edge, 1: scale on the right edge
    std::vector<double> X;  // seconds; points beyond the shorter of X and Y are ignored
    std::vector<double> Y;
  };
  enum class MarkKind { RepClose, PeakPower };
  struct Mark {
    MarkKind Kind;
    int Curve;  // the curve whose y scale places the mark
    double X, Y;
    QString Label;  // drawn next to a rep-close mark
  };

  // The colours of the marks, for whoever draws a key to them.
  static const QColor kRepCloseColor;
  static const QColor kPeakFillColor;
  static const QColor kPeakOutlineColor;

  explicit TimePlot(QWidget* parent = nullptr);
  ~TimePlot() override;

  void SetTitle(const QString& title);
  const QString& Title() const { return title_; }
  // Resets the view to the full range.
  void SetCurves(std::vector<Curve> curves);
  void SetMarks(std::vector<Mark> marks);
  const std::vector<Curve>& Curves() const { return curves_; }
  const std::vector<Mark>& Marks() const { return marks_; }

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

  // The rectangle the curves are drawn in, in widget pixels (empty when the
  // widget is too small for one).
  QRect PlotArea() const;
  // Where the numbers of the rep-close marks are drawn, in widget pixels, and
  // their texts: in a band above the plot area, over their lines, none
  // closer than a blank's width to the next (those that would be are left
  // out).
  std::vector<std::pair<QRect, QString>> RepLabels() const;
  // The labels of the time axis as drawn: each one's centre in widget pixels
  // and its text.
  std::vector<std::pair<int, QString>> TimeLabels() const;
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
  void AlignScalesWith(TimePlot* other);

  QSize sizeHint() const override { return QSize(800, 300); }
  QSize minimumSizeHint() const override { return QSize(240, 120); }

 signals:
  // Emitted whenever the visible range changes, and only then: setting the
  // range it already has emits nothing, so two plots can follow each other.
  void ViewChanged(double minX, double maxX);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  enum class Drag { None, Zoom, Pan };

  // Where a scale's tick labels and title go; recomputed when the size, font
  // or data change, not while zooming.
  struct Layout {
    QSize size;  // of the widget it was made for
    QRect area;
    std::vector<double> ticksY[2];
    double stepY[2] = {1, 1};
    bool used[2] = {false, false};
  };
  // Draws one curve column by column (time_plot.cpp).
  class CurveWalk;

  void ComputeFullRanges();
  void ComputeRangeY(int axis);
  bool HasRepLabels() const;
  // The room the plot area leaves to the widget's edges. Above it: the title
  // and the band of rep numbers; below it: the time axis's tick marks, labels
  // and title. At a side with a scale (labelWidth: its widest label): the
  // scale's title, labels and tick marks; at one without: half a time label.
  QMargins Margins(const QFontMetrics& fm,
                   const std::array<std::optional<int>, 2>& labelWidth = {}) const;
  // A scale's ticks and step at the plot's current size; returns the width of
  // its widest label.
  int ScaleTicks(int axis, std::vector<double>& ticks, double& step) const;
  int NaturalLabelWidth(int axis) const;
  void EnsureLayout() const;
  void Invalidate();
  // Moves [minX, maxX] inside the full range keeping its span (or shows the
  // full range if it does not fit) and makes it the view.
  void ShowRange(double minX, double maxX);
  void ApplyView(double minX, double maxX);

  void DrawAxes(QPainter& painter, const QRect& area);
  // Fills ticks with as many time ticks as their labels leave room for and
  // returns their step.
  double TimeTicks(const QFontMetrics& fm, const QRect& area, std::vector<double>& ticks) const;
  // The x of each of ticks in view, and its label, empty where the label would
  // stick out of the widget.
  std::vector<std::pair<int, QString>> TimeAxisTicks(const QFontMetrics& fm, const QRect& area,
                                                     const std::vector<double>& ticks,
                                                     double step) const;
  // Lines across the area at the time ticks and at the ticks of the left
  // scale (the right one when only it is used).
  void DrawGrid(QPainter& painter, const QRect& area);
  void DrawTimeAxis(QPainter& painter, const QFontMetrics& fm, const QRect& area, double step);
  void DrawValueScale(QPainter& painter, const QFontMetrics& fm, const QRect& area, int axis);
  // The names of the scale's curves, each in its colour, along the outer edge
  // (read bottom-up on the left, top-down on the right).
  void DrawScaleTitle(QPainter& painter, const QFontMetrics& fm, const QRect& area, int axis);
  void DrawPlotTitle(QPainter& painter);
  void DrawCurve(QPainter& painter, const QRect& area, const Curve& curve);
  void DrawMarks(QPainter& painter, const QRect& area);
  // Adds one point to the polyline being built, drawing and restarting it when
  // the buffer is full.
  void AddPoint(QPainter& painter, int x, int y);
  void FlushPolyline(QPainter& painter, bool keepLast);

  QString title_;
  std::vector<Curve> curves_;
  std::vector<Mark> marks_;
  double fullMin_ = 0, fullMax_ = 1;
  double viewMin_ = 0, viewMax_ = 1;
  std::optional<double> origin_;
  std::pair<double, double> dataY_[2] = {{INFINITY, -INFINITY}, {INFINITY, -INFINITY}};
  std::optional<std::pair<double, double>> scaleDataY_[2];
  std::pair<double, double> rangeY_[2] = {{0, 1}, {0, 1}};

  TimePlot* aligned_ = nullptr;
  mutable Layout layout_;
  mutable bool layoutValid_ = false;

  // Reused by every paint so that drawing allocates nothing per point.
  std::vector<QPoint> polyline_;
  std::vector<double> ticksX_;

  Drag drag_ = Drag::None;
  double dragStartPx_ = 0;
  double dragStartMin_ = 0, dragStartMax_ = 0;
  QRubberBand* rubberBand_ = nullptr;
};

}  // namespace t310
