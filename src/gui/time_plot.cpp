#include "time_plot.h"

#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRubberBand>
#include <QWheelEvent>
#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <tuple>

#include "plot_scale.h"

namespace t310 {

const QColor TimePlot::kRepCloseColor(128, 128, 128);
const QColor TimePlot::kPeakFillColor(255, 190, 0);
const QColor TimePlot::kPeakOutlineColor(40, 40, 40);

namespace {

// Points drawn per drawPolyline call; the buffer never grows beyond it.
constexpr std::size_t kBatch = 4096;
// Mapped x positions are kept within this many pixels of the plot area: far
// enough that the slope of a line entering the view is not visibly changed,
// near enough for exact double arithmetic.
constexpr double kFarPixels = 1e15;

constexpr int kPad = 6;
constexpr int kTick = 4;
constexpr int kGap = 4;
constexpr double kMarkRadius = 3.5;

const QColor kAreaColor(255, 255, 255);
const QColor kGridColor(232, 232, 232);
const QColor kFrameColor(96, 96, 96);
const QColor kTextColor(32, 32, 32);

int AxisOf(const TimePlot::Curve& curve) {
  return curve.Axis == 1 ? 1 : 0;
}

// Always with '.', whatever the locale.
QString TickLabel(double v, double step) {
  const TickFormat f = TickFormatOf(v, step);
  return QString::number(f.Value, f.General ? 'g' : 'f', f.Digits);
}

}  // namespace

TimePlot::TimePlot(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  polyline_.reserve(kBatch);
  ticksX_.reserve(64);
}

TimePlot::~TimePlot() = default;

void TimePlot::SetTitle(const QString& title) {
  title_ = title;
  Invalidate();
}

void TimePlot::SetTimeOrigin(std::optional<double> x) {
  origin_ = x;
  ComputeFullRanges();
  Invalidate();
  ApplyView(fullMin_, fullMax_);
}

void TimePlot::SetCurves(std::vector<Curve> curves) {
  curves_ = std::move(curves);
  ComputeFullRanges();
  Invalidate();
  ApplyView(fullMin_, fullMax_);
}

void TimePlot::SetMarks(std::vector<Mark> marks) {
  const bool band = HasRepLabels();
  marks_ = std::move(marks);
  if (band != HasRepLabels()) {
    Invalidate();
  } else {
    update();
  }
}

void TimePlot::ComputeFullRanges() {
  double xLo = INFINITY, xHi = -INFINITY;
  double yLo[2] = {INFINITY, INFINITY}, yHi[2] = {-INFINITY, -INFINITY};
  for (const Curve& curve : curves_) {
    const int axis = AxisOf(curve);
    const std::size_t n = std::min(curve.X.size(), curve.Y.size());
    for (std::size_t i = 0; i < n; ++i) {
      const double x = curve.X[i];
      const double y = curve.Y[i];
      if (std::isfinite(x)) {
        xLo = std::min(xLo, x);
        xHi = std::max(xHi, x);
      }
      if (std::isfinite(y)) {
        yLo[axis] = std::min(yLo[axis], y);
        yHi[axis] = std::max(yHi[axis], y);
      }
    }
  }
  std::tie(fullMin_, fullMax_) = TimeRange(xLo, xHi, origin_);
  for (int axis = 0; axis < 2; ++axis) {
    dataY_[axis] = {yLo[axis], yHi[axis]};
    ComputeRangeY(axis);
  }
}

void TimePlot::ComputeRangeY(int axis) {
  const auto [lo, hi] = scaleDataY_[axis].value_or(dataY_[axis]);
  // A little room above the highest and below the lowest point.
  rangeY_[axis] = ScaleRange(lo, hi, 0.05);
}

std::pair<double, double> TimePlot::DataRangeY(int axis) const {
  return dataY_[axis == 1 ? 1 : 0];
}

void TimePlot::SetScaleDataY(int axis, std::optional<std::pair<double, double>> data) {
  axis = axis == 1 ? 1 : 0;
  scaleDataY_[axis] = data;
  ComputeRangeY(axis);
  Invalidate();
}

double TimePlot::MinimumSpanX() const {
  return MinimumSpan(fullMin_, fullMax_);
}

void TimePlot::SetViewX(double minX, double maxX) {
  if (!std::isfinite(minX) || !std::isfinite(maxX)) return;
  if (minX > maxX) std::swap(minX, maxX);
  ShowRange(std::clamp(minX, fullMin_, fullMax_), std::clamp(maxX, fullMin_, fullMax_));
}

void TimePlot::ZoomX(double factor, double anchorX) {
  if (!(factor > 0) || !std::isfinite(factor) || !std::isfinite(anchorX)) return;
  const double half = HalfSpan(viewMin_, viewMax_);
  const double minHalf = 0.5 * MinimumSpanX();
  if (half * factor < minHalf) factor = minHalf / half;
  ShowRange(anchorX - (anchorX - viewMin_) * factor, anchorX + (viewMax_ - anchorX) * factor);
}

void TimePlot::PanX(double fractionOfView) {
  if (!std::isfinite(fractionOfView)) return;
  const double shift = fractionOfView * HalfSpan(viewMin_, viewMax_) * 2;
  ShowRange(viewMin_ + shift, viewMax_ + shift);
}

void TimePlot::ResetView() {
  ApplyView(fullMin_, fullMax_);
}

void TimePlot::ShowRange(double lo, double hi) {
  if (std::isnan(lo) || std::isnan(hi)) return;
  if (lo > hi) std::swap(lo, hi);
  double half = HalfSpan(lo, hi);
  if (!(half < HalfSpan(fullMin_, fullMax_))) {
    ApplyView(fullMin_, fullMax_);
    return;
  }
  // The tolerance lets a range that was widened to the minimum come back
  // unchanged, so that linked plots settle instead of trading rounding errors.
  const double minHalf = 0.5 * MinimumSpanX();
  if (half < minHalf * (1 - 1e-9)) {
    const double centre = 0.5 * lo + 0.5 * hi;
    half = minHalf;
    lo = centre - half;
    hi = centre + half;
  }
  if (lo < fullMin_) {
    lo = fullMin_;
    hi = (fullMin_ + half) + half;
  } else if (hi > fullMax_) {
    hi = fullMax_;
    lo = (fullMax_ - half) - half;
  }
  ApplyView(std::max(lo, fullMin_), std::min(hi, fullMax_));
}

void TimePlot::ApplyView(double minX, double maxX) {
  if (minX == viewMin_ && maxX == viewMax_) return;
  viewMin_ = minX;
  viewMax_ = maxX;
  update();
  emit ViewChanged(viewMin_, viewMax_);
}

QRect TimePlot::PlotArea() const {
  EnsureLayout();
  return layout_.area;
}

std::pair<double, double> TimePlot::RangeY(int axis) const {
  return rangeY_[axis == 1 ? 1 : 0];
}

double TimePlot::MapX(double x) const {
  const QRect area = PlotArea();
  return area.left() + LinearMap(viewMin_, viewMax_, std::max(1, area.width()))(x);
}

double TimePlot::MapY(int axis, double y) const {
  const QRect area = PlotArea();
  const auto [lo, hi] = RangeY(axis);
  return area.bottom() - LinearMap(lo, hi, std::max(0, area.height() - 1))(y);
}

double TimePlot::UnmapX(double px) const {
  const QRect area = PlotArea();
  const double fraction = (px - area.left()) / std::max(1, area.width());
  const double offset = fraction * HalfSpan(viewMin_, viewMax_);
  return viewMin_ + offset + offset;
}

void TimePlot::Invalidate() {
  layoutValid_ = false;
  update();
  if (aligned_ != nullptr) {
    aligned_->layoutValid_ = false;
    aligned_->update();
  }
}

void TimePlot::AlignScalesWith(TimePlot* other) {
  aligned_ = other;
  Invalidate();
}

int TimePlot::ScaleTicks(int axis, std::vector<double>& ticks, double& step) const {
  const QFontMetrics fm(font());
  const QMargins margins = Margins(fm);
  const int areaHeight = height() - margins.top() - margins.bottom();
  const auto [lo, hi] = rangeY_[axis];
  step = NiceTicks(lo, hi, std::max(2, areaHeight / (2 * fm.height() + 8)), ticks);
  int width = 0;
  for (double v : ticks) width = std::max(width, fm.horizontalAdvance(TickLabel(v, step)));
  return width;
}

bool TimePlot::HasRepLabels() const {
  return std::any_of(marks_.begin(), marks_.end(), [](const Mark& m) {
    return m.Kind == MarkKind::RepClose && !m.Label.isEmpty();
  });
}

QMargins TimePlot::Margins(const QFontMetrics& fm,
                           const std::array<std::optional<int>, 2>& labelWidth) const {
  const int line = fm.height();
  // The title, then a band of its own for the rep numbers, so that neither
  // curves nor marks are drawn over them.
  const int top = kPad + (title_.isEmpty() ? 0 : line + kGap) + (HasRepLabels() ? line + kGap : 0);
  const int bottom = kTick + kGap + line + kGap + line + kPad;
  // Room for half an x label past the last tick when no scale is there.
  const int loneEdge = kPad + fm.horizontalAdvance(QStringLiteral("0000")) / 2;
  auto side = [&](std::optional<int> width) {
    return width ? kPad + line + kGap + *width + kGap + kTick : loneEdge;
  };
  return QMargins(side(labelWidth[0]), top, side(labelWidth[1]), bottom);
}

std::vector<std::pair<QRect, QString>> TimePlot::RepLabels() const {
  std::vector<std::pair<QRect, QString>> labels;
  const QRect area = PlotArea();
  if (area.isEmpty()) return labels;
  const QFontMetrics fm(font());
  const LinearMap mapX(viewMin_, viewMax_, area.width());
  // Centred over their line, a blank's width apart at least; a number that
  // would come closer to the one before it is left out.
  const int gap = std::max(4, fm.horizontalAdvance(QLatin1Char(' ')));
  const int top = area.top() - 1 - kGap / 2 - fm.height();
  int end = INT_MIN;
  for (const Mark& mark : marks_) {
    if (mark.Kind != MarkKind::RepClose || mark.Label.isEmpty() || !std::isfinite(mark.X)) continue;
    if (mark.X < viewMin_ || mark.X > viewMax_) continue;
    const int x = area.left() + std::min(static_cast<int>(mapX(mark.X)), area.width() - 1);
    const int w = fm.horizontalAdvance(mark.Label);
    const int left = std::clamp(x - w / 2, 0, std::max(0, width() - w));
    if (left < end + gap) continue;
    labels.push_back({QRect(left, top, w, fm.height()), mark.Label});
    end = left + w;
  }
  return labels;
}

int TimePlot::NaturalLabelWidth(int axis) const {
  std::vector<double> ticks;
  double step = 1;
  return ScaleTicks(axis, ticks, step);
}

void TimePlot::EnsureLayout() const {
  // A hidden widget learns of its new size only when it is shown.
  if (layoutValid_ && layout_.size == size()) return;
  layoutValid_ = true;
  Layout& l = layout_;
  l.size = size();
  bool hasCurves[2] = {false, false};
  for (const Curve& curve : curves_) hasCurves[AxisOf(curve)] = true;
  // The left scale shows even without curves, so that an empty plot still
  // looks like one.
  l.used[0] = hasCurves[0] || !hasCurves[1];
  l.used[1] = hasCurves[1];

  std::array<std::optional<int>, 2> labelWidth;
  for (int axis = 0; axis < 2; ++axis) {
    l.ticksY[axis].clear();
    if (!l.used[axis]) continue;
    int width = ScaleTicks(axis, l.ticksY[axis], l.stepY[axis]);
    if (aligned_ != nullptr && aligned_ != this) {
      width = std::max(width, aligned_->NaturalLabelWidth(axis));
    }
    labelWidth[static_cast<std::size_t>(axis)] = width;
  }
  const QMargins m = Margins(QFontMetrics(font()), labelWidth);
  l.area = QRect(m.left(), m.top(), std::max(0, width() - m.left() - m.right()),
                 std::max(0, height() - m.top() - m.bottom()));
}

void TimePlot::paintEvent(QPaintEvent*) {
  EnsureLayout();
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());
  const QRect area = layout_.area;
  if (area.isEmpty()) return;
  painter.fillRect(area, kAreaColor);
  DrawAxes(painter, area);

  painter.save();
  painter.setClipRect(area);
  painter.setRenderHint(QPainter::Antialiasing, false);
  // The curves are drawn in device pixels, so that a scaled screen shows as
  // much detail as it has pixels.
  const double ratio = std::max(1.0, painter.device()->devicePixelRatioF());
  painter.save();
  painter.scale(1 / ratio, 1 / ratio);
  const QRect deviceArea(static_cast<int>(std::lround(area.left() * ratio)),
                         static_cast<int>(std::lround(area.top() * ratio)),
                         static_cast<int>(std::lround(area.width() * ratio)),
                         static_cast<int>(std::lround(area.height() * ratio)));
  for (const Curve& curve : curves_) {
    QPen pen(curve.Color.isValid() ? curve.Color : QColor(Qt::black));
    // Cosmetic: at one device pixel the raster engine's fastest line.
    pen.setWidth(static_cast<int>(std::lround(ratio)) > 1 ? static_cast<int>(std::lround(ratio))
                                                          : 0);
    pen.setCosmetic(true);
    painter.setPen(pen);
    DrawCurve(painter, deviceArea, curve);
  }
  painter.restore();
  DrawMarks(painter, area);
  painter.restore();
  painter.setPen(kRepCloseColor);
  for (const auto& [rect, text] : RepLabels()) {
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignTop, text);
  }

  painter.setPen(kFrameColor);
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(area.adjusted(-1, -1, 0, 0));
}

void TimePlot::DrawAxes(QPainter& painter, const QRect& area) {
  const QFontMetrics fm(font());
  const double stepX = TimeTicks(fm, area, ticksX_);
  DrawGrid(painter, area);
  DrawTimeAxis(painter, fm, area, stepX);
  for (int axis = 0; axis < 2; ++axis) {
    if (!layout_.used[axis]) continue;
    DrawValueScale(painter, fm, area, axis);
    DrawScaleTitle(painter, fm, area, axis);
  }
  DrawPlotTitle(painter);
}

double TimePlot::TimeTicks(const QFontMetrics& fm, const QRect& area,
                           std::vector<double>& ticks) const {
  const LinearMap mapX(viewMin_, viewMax_, area.width());
  double step = 1;
  int count = std::max(2, area.width() / 90);
  for (int attempt = 0; attempt < 6; ++attempt) {
    step = NiceTicks(viewMin_, viewMax_, count, ticks);
    int widest = 0;
    for (double v : ticks) widest = std::max(widest, fm.horizontalAdvance(TickLabel(v, step)));
    const double stepPixels = std::abs(mapX(viewMin_ + step));
    if (ticks.size() < 2 || stepPixels >= widest + 16) break;
    count = std::max(1, count * 2 / 3);
  }
  return step;
}

std::vector<std::pair<int, QString>> TimePlot::TimeAxisTicks(const QFontMetrics& fm,
                                                             const QRect& area,
                                                             const std::vector<double>& ticks,
                                                             double step) const {
  const LinearMap mapX(viewMin_, viewMax_, area.width());
  std::vector<std::pair<int, QString>> marks;
  for (double v : ticks) {
    // The view's right end maps onto the frame, one past the last column.
    const int x = area.left() + static_cast<int>(std::floor(mapX(v)));
    if (x < area.left() || x > area.right() + 1) continue;
    QString text = TickLabel(v, step);
    const int w = fm.horizontalAdvance(text);
    if (x - w / 2 < 0 || x + w - w / 2 > width()) text.clear();
    marks.push_back({x, std::move(text)});
  }
  return marks;
}

std::vector<std::pair<int, QString>> TimePlot::TimeLabels() const {
  const QRect area = PlotArea();
  std::vector<std::pair<int, QString>> labels;
  if (area.isEmpty()) return labels;
  const QFontMetrics fm(font());
  std::vector<double> ticks;
  const double step = TimeTicks(fm, area, ticks);
  for (auto& mark : TimeAxisTicks(fm, area, ticks, step)) {
    if (!mark.second.isEmpty()) labels.push_back(std::move(mark));
  }
  return labels;
}

void TimePlot::DrawGrid(QPainter& painter, const QRect& area) {
  const LinearMap mapX(viewMin_, viewMax_, area.width());
  const int primary = layout_.used[0] ? 0 : 1;
  painter.setPen(kGridColor);
  for (double v : ticksX_) {
    const int x = area.left() + static_cast<int>(std::floor(mapX(v)));
    if (x >= area.left() && x <= area.right()) painter.drawLine(x, area.top(), x, area.bottom());
  }
  for (double v : layout_.ticksY[primary]) {
    const int y = static_cast<int>(std::lround(MapY(primary, v)));
    painter.drawLine(area.left(), y, area.right(), y);
  }
}

void TimePlot::DrawTimeAxis(QPainter& painter, const QFontMetrics& fm, const QRect& area,
                            double step) {
  painter.setPen(kTextColor);
  const int labelTop = area.bottom() + 1 + kTick + kGap;
  for (const auto& [x, text] : TimeAxisTicks(fm, area, ticksX_, step)) {
    painter.drawLine(x, area.bottom() + 1, x, area.bottom() + kTick);
    if (!text.isEmpty()) {
      painter.drawText(x - fm.horizontalAdvance(text) / 2, labelTop + fm.ascent(), text);
    }
  }
  const QString timeTitle = QStringLiteral("Time (s)");
  painter.drawText(area.center().x() - fm.horizontalAdvance(timeTitle) / 2,
                   labelTop + fm.height() + kGap + fm.ascent(), timeTitle);
}

void TimePlot::DrawValueScale(QPainter& painter, const QFontMetrics& fm, const QRect& area,
                              int axis) {
  painter.setPen(kTextColor);
  for (double v : layout_.ticksY[axis]) {
    const int y = static_cast<int>(std::lround(MapY(axis, v)));
    const QString text = TickLabel(v, layout_.stepY[axis]);
    const int baseline = y + fm.ascent() / 2 - fm.descent() / 2;
    if (axis == 0) {
      painter.drawLine(area.left() - kTick - 1, y, area.left() - 1, y);
      painter.drawText(area.left() - 1 - kTick - kGap - fm.horizontalAdvance(text), baseline, text);
    } else {
      painter.drawLine(area.right() + 1, y, area.right() + kTick, y);
      painter.drawText(area.right() + 1 + kTick + kGap, baseline, text);
    }
  }
}

void TimePlot::DrawScaleTitle(QPainter& painter, const QFontMetrics& fm, const QRect& area,
                              int axis) {
  int total = 0;
  const QString separator = QStringLiteral(", ");
  bool first = true;
  for (const Curve& curve : curves_) {
    if (AxisOf(curve) != axis || curve.Name.isEmpty()) continue;
    total += (first ? 0 : fm.horizontalAdvance(separator)) + fm.horizontalAdvance(curve.Name);
    first = false;
  }
  if (total == 0) return;
  painter.save();
  const int line = fm.height();
  const int centreX = axis == 0 ? kPad + line / 2 : width() - kPad - line / 2;
  painter.translate(centreX, area.center().y());
  painter.rotate(axis == 0 ? -90 : 90);
  int x = -total / 2;
  const int baseline = fm.ascent() / 2 - fm.descent() / 2;
  first = true;
  for (const Curve& curve : curves_) {
    if (AxisOf(curve) != axis || curve.Name.isEmpty()) continue;
    if (!first) {
      painter.setPen(kTextColor);
      painter.drawText(x, baseline, separator);
      x += fm.horizontalAdvance(separator);
    }
    painter.setPen(curve.Color.isValid() ? curve.Color : kTextColor);
    painter.drawText(x, baseline, curve.Name);
    x += fm.horizontalAdvance(curve.Name);
    first = false;
  }
  painter.restore();
}

void TimePlot::DrawPlotTitle(QPainter& painter) {
  if (title_.isEmpty()) return;
  QFont bold = font();
  bold.setBold(true);
  painter.setFont(bold);
  painter.setPen(kTextColor);
  const QFontMetrics bfm(bold);
  painter.drawText(std::max(0, width() / 2 - bfm.horizontalAdvance(title_) / 2),
                   kPad + bfm.ascent(), title_);
  painter.setFont(font());
}

void TimePlot::AddPoint(QPainter& painter, int x, int y) {
  const QPoint p(x, y);
  if (!polyline_.empty() && polyline_.back() == p) return;
  polyline_.push_back(p);
  if (polyline_.size() >= kBatch) FlushPolyline(painter, true);
}

void TimePlot::FlushPolyline(QPainter& painter, bool keepLast) {
  if (polyline_.size() == 1 && !keepLast) {
    painter.drawPoint(polyline_.front());  // a lone point between gaps
  } else if (polyline_.size() > 1) {
    painter.drawPolyline(polyline_.data(), static_cast<int>(polyline_.size()));
  }
  if (keepLast && !polyline_.empty()) {
    const QPoint last = polyline_.back();
    polyline_.clear();
    polyline_.push_back(last);
  } else {
    polyline_.clear();
  }
}

// One walk over a curve's points in their order, in the plot area's pixel
// columns. Consecutive points in the same column make one column: its first,
// lowest, highest and last point are drawn as a vertical stroke, joined to the
// next column's first point. Points left or right of the view fall into a
// column just outside the area, and where the line crosses the view's edge the
// crossing point itself is drawn, so lines into and out of the view keep their
// slope.
class TimePlot::CurveWalk {
 public:
  CurveWalk(TimePlot& plot, QPainter& painter, const QRect& area)
      : plot_(plot),
        painter_(painter),
        left_(area.left()),
        w_(area.width()),
        rowLo_(area.top() - 2.0),
        rowHi_(area.bottom() + 2.0) {
    plot_.polyline_.clear();
  }

  // The next point: fx its exact x from the area's left edge, py its row.
  void Add(double fx, double py) {
    const int c = fx < 0 ? -1 : fx > w_ ? w_ : std::min(static_cast<int>(fx), w_ - 1);
    if (open_ && c == col_) {
      lowY_ = std::min(lowY_, py);
      highY_ = std::max(highY_, py);
      lastY_ = py;
      lastX_ = fx;
      return;
    }
    if (open_) {
      EndColumn();
      CrossEdges(c, fx, py);
    }
    open_ = true;
    col_ = c;
    firstY_ = lowY_ = highY_ = lastY_ = py;
    lastX_ = fx;
  }

  // Ends the line in progress; the next point starts a new one.
  void Break() {
    if (!open_) return;
    EndColumn();
    plot_.FlushPolyline(painter_, false);
    open_ = false;
  }

 private:
  bool Inside(int c) const { return c >= 0 && c < w_; }
  int Row(double py) const { return static_cast<int>(std::lround(std::clamp(py, rowLo_, rowHi_))); }

  void EndColumn() {
    if (!Inside(col_)) return;
    const int x = left_ + col_;
    plot_.AddPoint(painter_, x, Row(firstY_));
    plot_.AddPoint(painter_, x, Row(lowY_));
    plot_.AddPoint(painter_, x, Row(highY_));
    plot_.AddPoint(painter_, x, Row(lastY_));
  }

  // The line from the column's last point on to (fx, py), in column c, where
  // it leaves or enters the view.
  void CrossEdges(int c, double fx, double py) {
    const bool wasInside = Inside(col_);
    const bool isInside = Inside(c);
    if (wasInside && !isInside) {
      Cross(c, fx, py);
      plot_.FlushPolyline(painter_, false);
    } else if (!wasInside && isInside) {
      Cross(col_, fx, py);
    } else if (!wasInside && c != col_) {
      // Both outside, on opposite sides: the segment spans the whole view.
      Cross(col_, fx, py);
      Cross(c, fx, py);
      plot_.FlushPolyline(painter_, false);
    }
  }

  // The point where the line crosses the edge on the side of column c.
  void Cross(int c, double fx, double py) {
    const double edge = c < 0 ? 0.0 : static_cast<double>(w_);
    plot_.AddPoint(painter_, left_ + static_cast<int>(edge),
                   Row(LineYAt(lastX_, lastY_, fx, py, edge)));
  }

  TimePlot& plot_;
  QPainter& painter_;
  const int left_;
  const int w_;
  const double rowLo_, rowHi_;
  bool open_ = false;  // a line is in progress
  int col_ = 0;        // its current column: -1 left of the view, w_ right of it
  double firstY_ = 0, lowY_ = 0, highY_ = 0, lastY_ = 0;
  double lastX_ = 0;  // exact x of the column's last point
};

// A non-finite X or Y ends the line; the next finite point starts a new one.
void TimePlot::DrawCurve(QPainter& painter, const QRect& area, const Curve& curve) {
  const int axis = AxisOf(curve);
  const LinearMap mapX(viewMin_, viewMax_, area.width());
  const LinearMap mapY(rangeY_[axis].first, rangeY_[axis].second, area.height() - 1);
  const double bottom = area.bottom();
  CurveWalk walk(*this, painter, area);
  const std::size_t n = std::min(curve.X.size(), curve.Y.size());
  for (std::size_t i = 0; i < n; ++i) {
    const double x = curve.X[i];
    const double y = curve.Y[i];
    if (!std::isfinite(x) || !std::isfinite(y)) {
      walk.Break();
      continue;
    }
    walk.Add(std::clamp(mapX(x), -kFarPixels, kFarPixels), bottom - mapY(y));
  }
  walk.Break();
}

void TimePlot::DrawMarks(QPainter& painter, const QRect& area) {
  if (marks_.empty()) return;
  const LinearMap mapX(viewMin_, viewMax_, area.width());
  QPen closePen(kRepCloseColor);
  closePen.setStyle(Qt::DashLine);
  // Rep-close lines first, so that peak marks sit on top of them; their
  // numbers are drawn above the area.
  painter.setPen(closePen);
  for (const Mark& mark : marks_) {
    if (mark.Kind != MarkKind::RepClose || !std::isfinite(mark.X)) continue;
    if (mark.X < viewMin_ || mark.X > viewMax_) continue;
    const int x = area.left() + std::min(static_cast<int>(mapX(mark.X)), area.width() - 1);
    painter.drawLine(x, area.top(), x, area.bottom());
  }
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(QPen(kPeakOutlineColor, 1));
  painter.setBrush(kPeakFillColor);
  for (const Mark& mark : marks_) {
    if (mark.Kind != MarkKind::PeakPower || !std::isfinite(mark.X) || !std::isfinite(mark.Y)) {
      continue;
    }
    if (mark.Curve < 0 || mark.Curve >= static_cast<int>(curves_.size())) continue;
    if (mark.X < viewMin_ || mark.X > viewMax_) continue;
    const int axis = AxisOf(curves_[mark.Curve]);
    const int x = area.left() + std::min(static_cast<int>(mapX(mark.X)), area.width() - 1);
    const double y = std::clamp(MapY(axis, mark.Y), area.top() - 8.0, area.bottom() + 8.0);
    // Centred on the pixel the curve draws for the point.
    painter.drawEllipse(QPointF(x + 0.5, std::round(y) + 0.5), kMarkRadius, kMarkRadius);
  }
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setBrush(Qt::NoBrush);
}

void TimePlot::resizeEvent(QResizeEvent* event) {
  Invalidate();
  QWidget::resizeEvent(event);
}

void TimePlot::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) Invalidate();
  QWidget::changeEvent(event);
}

void TimePlot::mousePressEvent(QMouseEvent* event) {
  const QRect area = PlotArea();
  dragStartPx_ = event->position().x();
  if (event->button() == Qt::LeftButton) {
    drag_ = Drag::Zoom;
    if (!rubberBand_) rubberBand_ = new QRubberBand(QRubberBand::Rectangle, this);
    const int x = std::clamp(static_cast<int>(dragStartPx_), area.left(), area.right() + 1);
    rubberBand_->setGeometry(QRect(x, area.top(), 0, area.height()));
    rubberBand_->show();
  } else if (event->button() == Qt::RightButton || event->button() == Qt::MiddleButton) {
    drag_ = Drag::Pan;
    dragStartMin_ = viewMin_;
    dragStartMax_ = viewMax_;
  } else {
    QWidget::mousePressEvent(event);
    return;
  }
  event->accept();
}

void TimePlot::mouseMoveEvent(QMouseEvent* event) {
  const QRect area = PlotArea();
  const double px = event->position().x();
  if (drag_ == Drag::Zoom) {
    const int a = std::clamp(static_cast<int>(dragStartPx_), area.left(), area.right() + 1);
    const int b = std::clamp(static_cast<int>(px), area.left(), area.right() + 1);
    rubberBand_->setGeometry(QRect(std::min(a, b), area.top(), std::abs(b - a), area.height()));
  } else if (drag_ == Drag::Pan) {
    // The time that was under the cursor at the press stays under it.
    const double fraction = (px - dragStartPx_) / std::max(1, area.width());
    const double shift = fraction * HalfSpan(dragStartMin_, dragStartMax_) * 2;
    ShowRange(dragStartMin_ - shift, dragStartMax_ - shift);
  } else {
    QWidget::mouseMoveEvent(event);
    return;
  }
  event->accept();
}

void TimePlot::mouseReleaseEvent(QMouseEvent* event) {
  if (drag_ == Drag::None) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  if (drag_ == Drag::Zoom && event->button() == Qt::LeftButton) {
    rubberBand_->hide();
    drag_ = Drag::None;
    const QRect area = PlotArea();
    const double a = std::clamp(dragStartPx_, double(area.left()), double(area.right() + 1));
    const double b =
        std::clamp(event->position().x(), double(area.left()), double(area.right() + 1));
    // A short drag is a click that slipped, not a zoom.
    if (std::abs(b - a) >= 4) SetViewX(UnmapX(std::min(a, b)), UnmapX(std::max(a, b)));
  } else if (drag_ == Drag::Pan &&
             (event->button() == Qt::RightButton || event->button() == Qt::MiddleButton)) {
    drag_ = Drag::None;
  }
  event->accept();
}

void TimePlot::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mouseDoubleClickEvent(event);
    return;
  }
  ResetView();
  event->accept();
}

void TimePlot::wheelEvent(QWheelEvent* event) {
  const int delta = event->angleDelta().y();
  if (delta == 0) {
    QWidget::wheelEvent(event);
    return;
  }
  // One notch (120) shows 80 % of the span; notches combine by powers.
  ZoomX(std::pow(0.8, delta / 120.0), UnmapX(event->position().x()));
  event->accept();
}

void TimePlot::keyPressEvent(QKeyEvent* event) {
  const double centre = 0.5 * viewMin_ + 0.5 * viewMax_;
  switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
      ZoomX(0.8, centre);
      break;
    case Qt::Key_Minus:
      ZoomX(1 / 0.8, centre);
      break;
    case Qt::Key_Left:
      PanX(-0.1);
      break;
    case Qt::Key_Right:
      PanX(0.1);
      break;
    case Qt::Key_Home:
    case Qt::Key_0:
      ResetView();
      break;
    default:
      QWidget::keyPressEvent(event);
      return;
  }
  event->accept();
}

}  // namespace t310
