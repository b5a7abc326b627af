#include "plot_model.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <system_error>
#include <tuple>

#include "plot_scale.h"

namespace t310 {

namespace {

// Mapped x positions are kept within this many pixels of the plot area: far
// enough that the slope of a line entering the view is not visibly changed,
// near enough for exact double arithmetic.
constexpr double kFarPixels = 1e15;

constexpr int kPad = 6;
constexpr int kTick = 4;
constexpr int kGap = 4;

constexpr Pen kGridPen{kPlotGridColor, 1, false};
constexpr Pen kTickPen{kPlotTextColor, 1, false};

int AxisOf(const PlotCurve& curve) {
  return curve.Axis == 1 ? 1 : 0;
}

// Always with '.', whatever the locale.
std::string TickLabel(double v, double step) {
  const TickFormat f = TickFormatOf(v, step);
  char text[64];
  const auto [end, error] =
      std::to_chars(text, text + sizeof text, f.Value,
                    f.General ? std::chars_format::general : std::chars_format::fixed, f.Digits);
  return error == std::errc() ? std::string(text, end) : std::string();
}

int Advance(const TextMeasure& m, std::string_view text) {
  return m.Advance(text, TextWeight::Normal);
}

}  // namespace

void PlotScene::Clear() {
  Width = Height = 0;
  Area = {};
  Grid.clear();
  Ticks.clear();
  Texts.clear();
  DeviceRatio = 1;
  DeviceArea = {};
  for (SceneCurve& c : Curves) {
    c.Points.clear();
    c.Ends.clear();
  }
  Curves.clear();
  RepLines.clear();
  Dots.clear();
  RepLabels.clear();
  Frame = {};
}

PlotModel::PlotModel() {
  ticksX_.reserve(64);
}

PlotModel::~PlotModel() {
  if (aligned_ != nullptr && aligned_->aligned_ == this) aligned_->aligned_ = nullptr;
}

void PlotModel::Repaint() const {
  if (OnRepaint) OnRepaint();
}

void PlotModel::SetTextMeasure(const TextMeasure* measure) {
  measure_ = measure;
  Invalidate();
}

void PlotModel::TextChanged() {
  Invalidate();
}

void PlotModel::SetPixelScale(double scale) {
  scale_ = std::isfinite(scale) && scale > 0 ? scale : 1.0;
  Invalidate();
}

int PlotModel::Px(int pixels) const {
  return std::max(1, static_cast<int>(std::lround(pixels * scale_)));
}

Pen PlotModel::Scaled(Pen pen) const {
  pen.Width = Px(pen.Width);
  return pen;
}

void PlotModel::SetSize(int width, int height) {
  width = std::max(0, width);
  height = std::max(0, height);
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  Invalidate();
}

void PlotModel::SetTitle(std::string title) {
  title_ = std::move(title);
  Invalidate();
}

void PlotModel::SetTimeOrigin(std::optional<double> x) {
  origin_ = x;
  ComputeFullRanges();
  Invalidate();
  ApplyView(fullMin_, fullMax_);
}

void PlotModel::SetCurves(std::vector<PlotCurve> curves) {
  curves_ = std::move(curves);
  ComputeFullRanges();
  Invalidate();
  ApplyView(fullMin_, fullMax_);
}

void PlotModel::SetMarks(std::vector<PlotMark> marks) {
  const bool band = HasRepLabels();
  marks_ = std::move(marks);
  if (band != HasRepLabels()) {
    Invalidate();
  } else {
    Repaint();
  }
}

void PlotModel::ComputeFullRanges() {
  double xLo = INFINITY, xHi = -INFINITY;
  double yLo[2] = {INFINITY, INFINITY}, yHi[2] = {-INFINITY, -INFINITY};
  for (const PlotCurve& curve : curves_) {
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

void PlotModel::ComputeRangeY(int axis) {
  const auto [lo, hi] = scaleDataY_[axis].value_or(dataY_[axis]);
  // A little room above the highest and below the lowest point.
  rangeY_[axis] = ScaleRange(lo, hi, 0.05);
}

std::pair<double, double> PlotModel::DataRangeY(int axis) const {
  return dataY_[axis == 1 ? 1 : 0];
}

void PlotModel::SetScaleDataY(int axis, std::optional<std::pair<double, double>> data) {
  axis = axis == 1 ? 1 : 0;
  scaleDataY_[axis] = data;
  ComputeRangeY(axis);
  Invalidate();
}

double PlotModel::MinimumSpanX() const {
  return MinimumSpan(fullMin_, fullMax_);
}

void PlotModel::SetViewX(double minX, double maxX) {
  if (!std::isfinite(minX) || !std::isfinite(maxX)) return;
  if (minX > maxX) std::swap(minX, maxX);
  ShowRange(std::clamp(minX, fullMin_, fullMax_), std::clamp(maxX, fullMin_, fullMax_));
}

void PlotModel::ZoomX(double factor, double anchorX) {
  if (!(factor > 0) || !std::isfinite(factor) || !std::isfinite(anchorX)) return;
  const double half = HalfSpan(viewMin_, viewMax_);
  const double minHalf = 0.5 * MinimumSpanX();
  if (half * factor < minHalf) factor = minHalf / half;
  ShowRange(anchorX - (anchorX - viewMin_) * factor, anchorX + (viewMax_ - anchorX) * factor);
}

void PlotModel::PanX(double fractionOfView) {
  if (!std::isfinite(fractionOfView)) return;
  const double shift = fractionOfView * HalfSpan(viewMin_, viewMax_) * 2;
  ShowRange(viewMin_ + shift, viewMax_ + shift);
}

void PlotModel::ResetView() {
  ApplyView(fullMin_, fullMax_);
}

// Moves [lo, hi] inside the full range keeping its span (or shows the full
// range if it does not fit) and makes it the view.
void PlotModel::ShowRange(double lo, double hi) {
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

void PlotModel::ApplyView(double minX, double maxX) {
  if (minX == viewMin_ && maxX == viewMax_) return;
  viewMin_ = minX;
  viewMax_ = maxX;
  Repaint();
  if (OnViewChanged) OnViewChanged(viewMin_, viewMax_);
}

PlotRect PlotModel::PlotArea() const {
  EnsureLayout();
  return layout_.area;
}

std::pair<double, double> PlotModel::RangeY(int axis) const {
  return rangeY_[axis == 1 ? 1 : 0];
}

double PlotModel::MapX(double x) const {
  const PlotRect area = PlotArea();
  return area.Left + LinearMap(viewMin_, viewMax_, std::max(1, area.Width))(x);
}

double PlotModel::MapY(int axis, double y) const {
  const PlotRect area = PlotArea();
  const auto [lo, hi] = RangeY(axis);
  return area.Bottom() - LinearMap(lo, hi, std::max(0, area.Height - 1))(y);
}

double PlotModel::UnmapX(double px) const {
  const PlotRect area = PlotArea();
  const double fraction = (px - area.Left) / std::max(1, area.Width);
  const double offset = fraction * HalfSpan(viewMin_, viewMax_);
  return viewMin_ + offset + offset;
}

void PlotModel::Invalidate() {
  layoutValid_ = false;
  Repaint();
  if (aligned_ != nullptr && aligned_ != this) {
    aligned_->layoutValid_ = false;
    aligned_->Repaint();
  }
}

void PlotModel::AlignScalesWith(PlotModel* other) {
  aligned_ = other;
  Invalidate();
}

// A scale's ticks and step at the plot's current size; returns the width of
// its widest label.
int PlotModel::ScaleTicks(int axis, std::vector<double>& ticks, double& step) const {
  const TextMeasure& m = *measure_;
  const Margins margins = MarginsFor({});
  const int areaHeight = height_ - margins.top - margins.bottom;
  const auto [lo, hi] = rangeY_[axis];
  // Two lines of room per step where the plot is tall enough; on a short
  // one as many steps as labels fit without touching, one at least.
  const int roomy = areaHeight / (2 * m.Height() + 8);
  const int tight = areaHeight / (m.Height() + 4);
  step = NiceTicks(lo, hi, roomy >= 2 ? roomy : std::max(1, tight), ticks);
  // Where even that leaves labels closer than a line, every other one (or
  // more) goes.
  const double perStep = hi > lo ? areaHeight * step / (hi - lo) : 0;
  if (ticks.size() > 1 && perStep < m.Height()) {
    const auto every = static_cast<std::size_t>(std::ceil(m.Height() / std::max(perStep, 1.0)));
    std::size_t kept = 0;
    for (std::size_t i = 0; i < ticks.size(); i += every) ticks[kept++] = ticks[i];
    ticks.resize(kept);
    step *= static_cast<double>(every);
  }
  int width = 0;
  for (double v : ticks) width = std::max(width, Advance(m, TickLabel(v, step)));
  return width;
}

bool PlotModel::HasRepLabels() const {
  return std::any_of(marks_.begin(), marks_.end(), [](const PlotMark& m) {
    return m.Kind == MarkKind::RepClose && !m.Label.empty();
  });
}

// The room the plot area leaves to the widget's edges. Above it: the title
// and the band of rep numbers; below it: the time axis's tick marks, labels
// and title. At a side with a scale (labelWidth: its widest label): the
// scale's title, labels and tick marks; at one without: half a time label.
PlotModel::Margins PlotModel::MarginsFor(const std::optional<int> (&labelWidth)[2]) const {
  const TextMeasure& m = *measure_;
  const int line = m.Height();
  // The title, then a band of its own for the rep numbers, so that neither
  // curves nor marks are drawn over them.
  const int top =
      Px(kPad) + (title_.empty() ? 0 : line + Px(kGap)) + (HasRepLabels() ? line + Px(kGap) : 0);
  const int bottom = Px(kTick) + Px(kGap) + line + Px(kGap) + line + Px(kPad);
  // Room for half an x label past the last tick when no scale is there.
  const int loneEdge = Px(kPad) + Advance(m, "0000") / 2;
  auto side = [&](std::optional<int> width) {
    return width ? Px(kPad) + line + Px(kGap) + *width + Px(kGap) + Px(kTick) : loneEdge;
  };
  return {side(labelWidth[0]), top, side(labelWidth[1]), bottom};
}

std::vector<std::pair<PlotRect, std::string>> PlotModel::RepLabels() const {
  std::vector<std::pair<PlotRect, std::string>> labels;
  const PlotRect area = PlotArea();
  if (area.Empty()) return labels;
  const TextMeasure& m = *measure_;
  const LinearMap mapX(viewMin_, viewMax_, area.Width);
  // Centred over their line, a blank's width apart at least; a number that
  // would come closer to the one before it is left out.
  const int gap = std::max(4, Advance(m, " "));
  const int top = area.Top - 1 - Px(kGap) / 2 - m.Height();
  int end = INT_MIN;
  for (const PlotMark& mark : marks_) {
    if (mark.Kind != MarkKind::RepClose || mark.Label.empty() || !std::isfinite(mark.X)) continue;
    if (mark.X < viewMin_ || mark.X > viewMax_) continue;
    const int x = area.Left + std::min(static_cast<int>(mapX(mark.X)), area.Width - 1);
    const int w = Advance(m, mark.Label);
    const int left = std::clamp(x - w / 2, 0, std::max(0, width_ - w));
    if (left < end + gap) continue;
    labels.push_back({PlotRect{left, top, w, m.Height()}, mark.Label});
    end = left + w;
  }
  return labels;
}

int PlotModel::NaturalLabelWidth(int axis) const {
  if (measure_ == nullptr) return 0;
  std::vector<double> ticks;
  double step = 1;
  return ScaleTicks(axis, ticks, step);
}

void PlotModel::EnsureLayout() const {
  if (layoutValid_ && layout_.width == width_ && layout_.height == height_) return;
  layoutValid_ = true;
  Layout& l = layout_;
  l.width = width_;
  l.height = height_;
  l.area = {};
  for (auto& ticks : l.ticksY) ticks.clear();
  if (measure_ == nullptr) return;
  bool hasCurves[2] = {false, false};
  for (const PlotCurve& curve : curves_) hasCurves[AxisOf(curve)] = true;
  // The left scale shows even without curves, so that an empty plot still
  // looks like one.
  l.used[0] = hasCurves[0] || !hasCurves[1];
  l.used[1] = hasCurves[1];

  std::optional<int> labelWidth[2];
  for (int axis = 0; axis < 2; ++axis) {
    if (!l.used[axis]) continue;
    int width = ScaleTicks(axis, l.ticksY[axis], l.stepY[axis]);
    if (aligned_ != nullptr && aligned_ != this) {
      width = std::max(width, aligned_->NaturalLabelWidth(axis));
    }
    labelWidth[axis] = width;
  }
  const Margins m = MarginsFor(labelWidth);
  l.area = PlotRect{m.left, m.top, std::max(0, width_ - m.left - m.right),
                    std::max(0, height_ - m.top - m.bottom)};
}

// Fills ticks with as many time ticks as their labels leave room for and
// returns their step.
double PlotModel::TimeTicks(const PlotRect& area, std::vector<double>& ticks) const {
  const TextMeasure& m = *measure_;
  const LinearMap mapX(viewMin_, viewMax_, area.Width);
  double step = 1;
  int count = std::max(2, area.Width / 90);
  for (int attempt = 0; attempt < 6; ++attempt) {
    step = NiceTicks(viewMin_, viewMax_, count, ticks);
    int widest = 0;
    for (double v : ticks) widest = std::max(widest, Advance(m, TickLabel(v, step)));
    const double stepPixels = std::abs(mapX(viewMin_ + step));
    if (ticks.size() < 2 || stepPixels >= widest + 16) break;
    count = std::max(1, count * 2 / 3);
  }
  return step;
}

// The x of each of ticks in view, and its label, empty where the label would
// stick out of the widget.
std::vector<std::pair<int, std::string>> PlotModel::TimeAxisTicks(const PlotRect& area,
                                                                  const std::vector<double>& ticks,
                                                                  double step) const {
  const TextMeasure& m = *measure_;
  const LinearMap mapX(viewMin_, viewMax_, area.Width);
  std::vector<std::pair<int, std::string>> marks;
  for (double v : ticks) {
    // The view's right end maps onto the frame, one past the last column.
    const int x = area.Left + static_cast<int>(std::floor(mapX(v)));
    if (x < area.Left || x > area.Right() + 1) continue;
    std::string text = TickLabel(v, step);
    const int w = Advance(m, text);
    if (x - w / 2 < 0 || x + w - w / 2 > width_) text.clear();
    marks.push_back({x, std::move(text)});
  }
  return marks;
}

std::vector<std::pair<int, std::string>> PlotModel::TimeLabels() const {
  const PlotRect area = PlotArea();
  std::vector<std::pair<int, std::string>> labels;
  if (area.Empty()) return labels;
  std::vector<double> ticks;
  const double step = TimeTicks(area, ticks);
  for (auto& mark : TimeAxisTicks(area, ticks, step)) {
    if (!mark.second.empty()) labels.push_back(std::move(mark));
  }
  return labels;
}

PlotScene PlotModel::Scene(double deviceRatio) const {
  PlotScene scene;
  BuildScene(deviceRatio, scene);
  return scene;
}

void PlotModel::BuildScene(double deviceRatio, PlotScene& scene) const {
  EnsureLayout();
  // The curves' memory is kept from one scene to the next.
  std::vector<SceneCurve> curveBuffers;
  curveBuffers.swap(scene.Curves);
  scene.Clear();
  scene.Width = width_;
  scene.Height = height_;
  const PlotRect area = layout_.area;
  if (area.Empty()) return;
  scene.Area = area;
  scene.AreaFill = kPlotAreaColor;
  AddAxes(scene);

  const double ratio = std::isfinite(deviceRatio) ? std::max(1.0, deviceRatio) : 1.0;
  scene.DeviceRatio = ratio;
  scene.DeviceArea = {static_cast<int>(std::lround(area.Left * ratio)),
                      static_cast<int>(std::lround(area.Top * ratio)),
                      static_cast<int>(std::lround(area.Width * ratio)),
                      static_cast<int>(std::lround(area.Height * ratio))};
  // At one device pixel the toolkits' fastest lines; as wide as a widget
  // pixel on a scaled screen.
  const int curveWidth = std::max(1, static_cast<int>(std::lround(ratio * scale_)));
  curveBuffers.resize(curves_.size());
  scene.Curves.swap(curveBuffers);
  for (std::size_t i = 0; i < curves_.size(); ++i) {
    SceneCurve& out = scene.Curves[i];
    out.Points.clear();
    out.Ends.clear();
    out.Stroke = Pen{curves_[i].Color, curveWidth, false};
    AddCurve(scene.DeviceArea, curves_[i], out);
  }
  AddMarks(scene);
  const TextMeasure& m = *measure_;
  for (auto& [rect, text] : RepLabels()) {
    scene.RepLabels.push_back(
        {{rect.Left, rect.Top + m.Ascent(TextWeight::Normal)}, 0, std::move(text), kRepCloseColor});
  }
  scene.Frame = {area.Left - 1, area.Top - 1, area.Width + 2, area.Height + 2};
  scene.FramePen = Scaled(Pen{kPlotFrameColor, 1, false});
}

void PlotModel::AddAxes(PlotScene& scene) const {
  const TextMeasure& m = *measure_;
  const PlotRect area = layout_.area;
  const double step = TimeTicks(area, ticksX_);

  // Lines across the area at the time ticks and at the ticks of the left
  // scale (the right one when only it is used).
  const LinearMap mapX(viewMin_, viewMax_, area.Width);
  const int primary = layout_.used[0] ? 0 : 1;
  for (double v : ticksX_) {
    const int x = area.Left + static_cast<int>(std::floor(mapX(v)));
    if (x >= area.Left && x <= area.Right()) {
      scene.Grid.push_back({{x, area.Top}, {x, area.Bottom()}, Scaled(kGridPen)});
    }
  }
  for (double v : layout_.ticksY[primary]) {
    const int y = static_cast<int>(std::lround(MapY(primary, v)));
    scene.Grid.push_back({{area.Left, y}, {area.Right(), y}, Scaled(kGridPen)});
  }

  // The time axis.
  const int ascent = m.Ascent(TextWeight::Normal);
  const int labelTop = area.Bottom() + 1 + Px(kTick) + Px(kGap);
  for (auto& [x, text] : TimeAxisTicks(area, ticksX_, step)) {
    scene.Ticks.push_back(
        {{x, area.Bottom() + 1}, {x, area.Bottom() + Px(kTick)}, Scaled(kTickPen)});
    if (!text.empty()) {
      const int left = x - Advance(m, text) / 2;
      scene.Texts.push_back({{left, labelTop + ascent}, 0, std::move(text), kPlotTextColor});
    }
  }
  const int centreX = area.Left + (area.Width - 1) / 2;
  scene.Texts.push_back(
      {{centreX - Advance(m, kTimeAxisTitle) / 2, labelTop + m.Height() + Px(kGap) + ascent},
       0,
       kTimeAxisTitle,
       kPlotTextColor});

  // The value scales: ticks and labels, and along the outer edge the names
  // of the scale's curves, each in its colour (read bottom-up on the left,
  // top-down on the right).
  const int middle = ascent / 2 - m.Descent() / 2;
  for (int axis = 0; axis < 2; ++axis) {
    if (!layout_.used[axis]) continue;
    for (double v : layout_.ticksY[axis]) {
      const int y = static_cast<int>(std::lround(MapY(axis, v)));
      std::string text = TickLabel(v, layout_.stepY[axis]);
      if (axis == 0) {
        scene.Ticks.push_back(
            {{area.Left - Px(kTick) - 1, y}, {area.Left - 1, y}, Scaled(kTickPen)});
        const int left = area.Left - 1 - Px(kTick) - Px(kGap) - Advance(m, text);
        scene.Texts.push_back({{left, y + middle}, 0, std::move(text), kPlotTextColor});
      } else {
        scene.Ticks.push_back(
            {{area.Right() + 1, y}, {area.Right() + Px(kTick), y}, Scaled(kTickPen)});
        scene.Texts.push_back({{area.Right() + 1 + Px(kTick) + Px(kGap), y + middle},
                               0,
                               std::move(text),
                               kPlotTextColor});
      }
    }

    const std::string_view separator = ", ";
    int total = 0;
    bool first = true;
    for (const PlotCurve& curve : curves_) {
      if (AxisOf(curve) != axis || curve.Name.empty()) continue;
      total += (first ? 0 : Advance(m, separator)) + Advance(m, curve.Name);
      first = false;
    }
    if (total == 0) continue;
    const int line = m.Height();
    const PlotPoint pivot{axis == 0 ? Px(kPad) + line / 2 : width_ - Px(kPad) - line / 2,
                          area.Top + (area.Height - 1) / 2};
    const int rotation = axis == 0 ? -90 : 90;
    // Along the rotated baseline: x runs up the left edge, down the right one.
    auto at = [&](int x) {
      return axis == 0 ? PlotPoint{pivot.X + middle, pivot.Y - x}
                       : PlotPoint{pivot.X - middle, pivot.Y + x};
    };
    int x = -total / 2;
    first = true;
    for (const PlotCurve& curve : curves_) {
      if (AxisOf(curve) != axis || curve.Name.empty()) continue;
      if (!first) {
        scene.Texts.push_back({at(x), rotation, std::string(separator), kPlotTextColor});
        x += Advance(m, separator);
      }
      scene.Texts.push_back({at(x), rotation, curve.Name, curve.Color});
      x += Advance(m, curve.Name);
      first = false;
    }
  }

  if (!title_.empty()) {
    const int left = std::max(0, width_ / 2 - m.Advance(title_, TextWeight::Bold) / 2);
    scene.Texts.push_back({{left, Px(kPad) + m.Ascent(TextWeight::Bold)},
                           0,
                           title_,
                           kPlotTextColor,
                           TextWeight::Bold});
  }
}

// One walk over a curve's points in their order, in the plot area's pixel
// columns. Consecutive points in the same column make one column: its first,
// lowest, highest and last point are drawn as a vertical stroke, joined to the
// next column's first point. Points left or right of the view fall into a
// column just outside the area, and where the line crosses the view's edge the
// crossing point itself is drawn, so lines into and out of the view keep their
// slope.
class PlotModel::CurveWalk {
 public:
  CurveWalk(SceneCurve& curve, const PlotRect& area)
      : curve_(curve),
        left_(area.Left),
        w_(area.Width),
        rowLo_(area.Top - 2.0),
        rowHi_(area.Bottom() + 2.0),
        start_(curve.Points.size()) {}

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
    EndPolyline();
    open_ = false;
  }

 private:
  bool Inside(int c) const { return c >= 0 && c < w_; }
  int Row(double py) const { return static_cast<int>(std::lround(std::clamp(py, rowLo_, rowHi_))); }

  void AddPoint(int x, int y) {
    const PlotPoint p{x, y};
    if (curve_.Points.size() > start_ && curve_.Points.back() == p) return;
    curve_.Points.push_back(p);
  }

  void EndPolyline() {
    if (curve_.Points.size() > start_) curve_.Ends.push_back(curve_.Points.size());
    start_ = curve_.Points.size();
  }

  void EndColumn() {
    if (!Inside(col_)) return;
    const int x = left_ + col_;
    AddPoint(x, Row(firstY_));
    AddPoint(x, Row(lowY_));
    AddPoint(x, Row(highY_));
    AddPoint(x, Row(lastY_));
  }

  // The line from the column's last point on to (fx, py), in column c, where
  // it leaves or enters the view.
  void CrossEdges(int c, double fx, double py) {
    const bool wasInside = Inside(col_);
    const bool isInside = Inside(c);
    if (wasInside && !isInside) {
      Cross(c, fx, py);
      EndPolyline();
    } else if (!wasInside && isInside) {
      Cross(col_, fx, py);
    } else if (!wasInside && c != col_) {
      // Both outside, on opposite sides: the segment spans the whole view.
      Cross(col_, fx, py);
      Cross(c, fx, py);
      EndPolyline();
    }
  }

  // The point where the line crosses the edge on the side of column c.
  void Cross(int c, double fx, double py) {
    const double edge = c < 0 ? 0.0 : static_cast<double>(w_);
    AddPoint(left_ + static_cast<int>(edge), Row(LineYAt(lastX_, lastY_, fx, py, edge)));
  }

  SceneCurve& curve_;
  const int left_;
  const int w_;
  const double rowLo_, rowHi_;
  std::size_t start_;  // where the polyline in progress starts in Points
  bool open_ = false;  // a line is in progress
  int col_ = 0;        // its current column: -1 left of the view, w_ right of it
  double firstY_ = 0, lowY_ = 0, highY_ = 0, lastY_ = 0;
  double lastX_ = 0;  // exact x of the column's last point
};

// A non-finite X or Y ends the line; the next finite point starts a new one.
void PlotModel::AddCurve(const PlotRect& area, const PlotCurve& curve, SceneCurve& out) const {
  const int axis = AxisOf(curve);
  const LinearMap mapX(viewMin_, viewMax_, area.Width);
  const LinearMap mapY(rangeY_[axis].first, rangeY_[axis].second, area.Height - 1);
  const double bottom = area.Bottom();
  CurveWalk walk(out, area);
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

void PlotModel::AddMarks(PlotScene& scene) const {
  const PlotRect area = layout_.area;
  const LinearMap mapX(viewMin_, viewMax_, area.Width);
  // Rep-close lines first, so that peak marks sit on top of them; their
  // numbers are drawn above the area.
  for (const PlotMark& mark : marks_) {
    if (mark.Kind != MarkKind::RepClose || !std::isfinite(mark.X)) continue;
    if (mark.X < viewMin_ || mark.X > viewMax_) continue;
    const int x = area.Left + std::min(static_cast<int>(mapX(mark.X)), area.Width - 1);
    scene.RepLines.push_back({{x, area.Top}, {x, area.Bottom()}, Scaled(kRepClosePen)});
  }
  for (const PlotMark& mark : marks_) {
    if (mark.Kind != MarkKind::PeakPower || !std::isfinite(mark.X) || !std::isfinite(mark.Y)) {
      continue;
    }
    if (mark.Curve < 0 || mark.Curve >= static_cast<int>(curves_.size())) continue;
    if (mark.X < viewMin_ || mark.X > viewMax_) continue;
    const int axis = AxisOf(curves_[mark.Curve]);
    const int x = area.Left + std::min(static_cast<int>(mapX(mark.X)), area.Width - 1);
    const double y = std::clamp(MapY(axis, mark.Y), area.Top - 8.0, area.Bottom() + 8.0);
    // Centred on the pixel the curve draws for the point.
    scene.Dots.push_back({x + 0.5, std::round(y) + 0.5, kPeakDotRadius * scale_, kPeakFillColor,
                          Scaled(kPeakOutlinePen)});
  }
}

bool PlotModel::Press(PlotButton button, double px) {
  dragStartPx_ = dragNowPx_ = px;
  if (button == PlotButton::Left) {
    drag_ = Drag::Zoom;
  } else if (button == PlotButton::Right || button == PlotButton::Middle) {
    drag_ = Drag::Pan;
    dragStartMin_ = viewMin_;
    dragStartMax_ = viewMax_;
  } else {
    return false;
  }
  Repaint();
  return true;
}

bool PlotModel::Move(double px) {
  if (drag_ == Drag::None) return false;
  dragNowPx_ = px;
  if (drag_ == Drag::Zoom) {
    Repaint();
  } else {
    // The time that was under the cursor at the press stays under it.
    const double fraction = (px - dragStartPx_) / std::max(1, PlotArea().Width);
    const double shift = fraction * HalfSpan(dragStartMin_, dragStartMax_) * 2;
    ShowRange(dragStartMin_ - shift, dragStartMax_ - shift);
  }
  return true;
}

bool PlotModel::Release(PlotButton button, double px) {
  if (drag_ == Drag::None) return false;
  if (drag_ == Drag::Zoom && button == PlotButton::Left) {
    drag_ = Drag::None;
    Repaint();
    const PlotRect area = PlotArea();
    const double a = std::clamp(dragStartPx_, double(area.Left), double(area.Right() + 1));
    const double b = std::clamp(px, double(area.Left), double(area.Right() + 1));
    // A short drag is a click that slipped, not a zoom.
    if (std::abs(b - a) >= 4) SetViewX(UnmapX(std::min(a, b)), UnmapX(std::max(a, b)));
  } else if (drag_ == Drag::Pan && (button == PlotButton::Right || button == PlotButton::Middle)) {
    drag_ = Drag::None;
  }
  return true;
}

void PlotModel::CancelDrag() {
  if (drag_ == Drag::None) return;
  drag_ = Drag::None;
  Repaint();
}

std::optional<PlotRect> PlotModel::ZoomBand() const {
  if (drag_ != Drag::Zoom) return std::nullopt;
  const PlotRect area = PlotArea();
  const int a = std::clamp(static_cast<int>(dragStartPx_), area.Left, area.Right() + 1);
  const int b = std::clamp(static_cast<int>(dragNowPx_), area.Left, area.Right() + 1);
  return PlotRect{std::min(a, b), area.Top, std::abs(b - a), area.Height};
}

bool PlotModel::DoubleClick(PlotButton button) {
  if (button != PlotButton::Left) return false;
  ResetView();
  return true;
}

bool PlotModel::Wheel(int angleDelta, double px) {
  if (angleDelta == 0) return false;
  // One notch (120) shows 80 % of the span; notches combine by powers.
  ZoomX(std::pow(0.8, angleDelta / 120.0), UnmapX(px));
  return true;
}

bool PlotModel::Key(PlotKey key) {
  const double centre = 0.5 * viewMin_ + 0.5 * viewMax_;
  switch (key) {
    case PlotKey::ZoomIn:
      ZoomX(0.8, centre);
      return true;
    case PlotKey::ZoomOut:
      ZoomX(1 / 0.8, centre);
      return true;
    case PlotKey::PanLeft:
      PanX(-0.1);
      return true;
    case PlotKey::PanRight:
      PanX(0.1);
      return true;
    case PlotKey::Reset:
      ResetView();
      return true;
  }
  return false;
}

}  // namespace t310
