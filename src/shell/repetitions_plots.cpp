/*
 * Turns a run's details into what the plots draw: a position and a power curve for a side, marks
 * for its closed repetitions and their peaks, the key, and one vertical range for both sides.
 * Position is on axis 0, power on axis 1. Curves and marks subtract the same time origin, which
 * keeps the marks on their curves.
 */
#include "repetitions_plots.h"

#include <algorithm>
#include <string>

#include "repair_report.h"
#include "repetitions_texts.h"
#include "screen_text.h"

namespace t310 {

namespace {

// An index past the end of either vector counts as no sample, so callers may pass one unchecked.
bool IsSampleSlot(const RepairDetails& d, std::size_t i) {
  return i < d.IsSample.size() && i < d.Samples.size() && d.IsSample[i];
}

// The sample slot a mark at slot i is drawn at: i itself, else the nearest
// sample before it, else the nearest after it.
std::optional<std::size_t> MarkSlot(const RepairDetails& d, std::size_t i) {
  // The test lowers j before the body runs, so i = 2 visits 2, 1, 0 and the unsigned index never
  // wraps inside the loop.
  for (std::size_t j = i + 1; j-- > 0;) {
    if (IsSampleSlot(d, j)) return j;
  }
  for (std::size_t j = i + 1; j < d.Samples.size(); ++j) {
    if (IsSampleSlot(d, j)) return j;
  }
  return std::nullopt;
}

}  // namespace

std::vector<PlotCurve> SideCurves(const RepairDetails& details, Side side) {
  const double origin = TimeOrigin(details);
  const SideFields& f = FieldsOf(side);
  const FileUnits units = UnitsOf(details);
  PlotCurve position{ScreenUtf8(ScaleTitle(side, 0, units)), kPositionColor, 0, {}, {}};
  PlotCurve power{ScreenUtf8(ScaleTitle(side, 1, units)), kPowerColor, 1, {}, {}};
  for (auto* c : {&position, &power}) {
    c->X.reserve(details.Samples.size());
    c->Y.reserve(details.Samples.size());
  }
  for (std::size_t i = 0; i < details.Samples.size(); ++i) {
    // Slots without a sample are left out, so a curve's point index can differ from its slot index
    // in Samples.
    if (!IsSampleSlot(details, i)) continue;
    const TSample& s = details.Samples[i];
    const double x = s.DateTime - origin;
    position.X.push_back(x);
    position.Y.push_back(s.*f.Position);
    power.X.push_back(x);
    power.Y.push_back(s.*f.Power);
  }
  std::vector<PlotCurve> curves;
  curves.push_back(std::move(position));
  curves.push_back(std::move(power));
  return curves;
}

std::vector<PlotMark> SideMarks(const RepairDetails& details, Side side) {
  const double origin = TimeOrigin(details);
  const SideFields& f = FieldsOf(side);
  std::vector<PlotMark> marks;
  const std::vector<ClosedRep>& closed = details.Closed[SideIndex(side)];
  for (std::size_t k = 0; k < closed.size(); ++k) {
    // Numbered by place in the closed list, so a mark left out does not renumber those after it.
    const std::string entry = std::to_string(k + 1);
    if (std::optional<std::size_t> at = MarkSlot(details, closed[k].CloseSample)) {
      const TSample& s = details.Samples[*at];
      marks.push_back({MarkKind::RepClose, 0, s.DateTime - origin, s.*f.Position, entry});
    }
    // Unlike the close mark, a peak is not moved to a neighbouring sample, whose power could be
    // another value; without its own sample it gets no mark.
    if (closed[k].PeakSample && IsSampleSlot(details, *closed[k].PeakSample)) {
      const TSample& s = details.Samples[*closed[k].PeakSample];
      marks.push_back({MarkKind::PeakPower, 1, s.DateTime - origin, s.*f.Power, entry});
    }
  }
  return marks;
}

std::vector<KeyEntry> RepetitionsKey() {
  return {
      {KeyEntry::Swatch::CurveLine, kPositionColor, "Position"},
      {KeyEntry::Swatch::CurveLine, kPowerColor, "Power"},
      {KeyEntry::Swatch::RepLine, kRepCloseColor, "rep closed (its number above)"},
      {KeyEntry::Swatch::PeakDot, kPeakFillColor, "peak power"},
  };
}

std::optional<std::pair<double, double>> SharedScaleData(const PlotModel& left,
                                                         const PlotModel& right, int axis,
                                                         const FileUnits& units, bool eachSideOwn) {
  if (!SharedScale(units, kScaleQuantities[axis == 1 ? 1 : 0], eachSideOwn)) return std::nullopt;
  const auto [leftLo, leftHi] = left.DataRangeY(axis);
  const auto [rightLo, rightHi] = right.DataRangeY(axis);
  // The union of both ranges: 0 to 300 and -5 to 250 give -5 to 300.
  return std::pair{std::min(leftLo, rightLo), std::max(leftHi, rightHi)};
}

}  // namespace t310
