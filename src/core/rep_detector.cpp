/*
 * Walks the samples once, advancing a small state machine per side that writes a table entry
 * whenever a rep closes. Detect() resets the states, feeds each sample to both sides in turn and
 * stops when a side needs more entries than its table has; the states stay readable through
 * State() afterwards.
 */
#include "rep_detector.h"

#include <algorithm>

namespace t310 {

namespace {

// One sample on one side. Returns false when the sample would close a rep
// that no longer fits the table.
bool Step(DetectorSideState& st, const TSample& s, std::size_t index, const SideFields& f,
          RepTable& table, std::vector<ClosedRep>* closed) {
  // Done before the band test, so the closing sample can still be the rep's peak; the strict
  // comparison keeps the first of equal powers.
  if (s.*f.Power > st.FPeak.*f.Power) {
    st.FPeak = s;
    st.FPeakIndex = static_cast<std::ptrdiff_t>(index);
  }

  const double p = s.*f.Position;
  const double a = st.FTrack.*f.Position;
  if (p < a) {
    // With the anchor at 0.500, 0.470 stays inside the band and 0.460 falls out of it, as 0.500 -
    // 0.039 = 0.461.
    if (a - PositionBand > p) {
      if (st.FInRep) {
        // Reps count from 1, so entry 0 is not written and the last index used is MaxReps - 1.
        if (st.FRepCount + 1 >= MaxReps) return false;
        ++st.FRepCount;
        TRepSummary& e = table[static_cast<std::size_t>(st.FRepCount)];
        e.PeakPowerTime = st.FPeak.DateTime + PeakTimeOffset;
        e.PeakPowerForce = st.FPeak.*f.Force;
        e.PeakPowerPosition = st.FPeak.*f.Position;
        e.PeakPowerVelocity = st.FPeak.*f.Velocity;
        e.PeakPower = st.FPeak.*f.Power;
        if (closed != nullptr) {
          ClosedRep rep{index, std::nullopt};
          if (st.FPeakIndex >= 0) rep.PeakSample = static_cast<std::size_t>(st.FPeakIndex);
          closed->push_back(rep);
        }
        st.FPeak = ZeroSample;
        st.FPeakIndex = -1;
        st.FInRep = false;
      }
      st.FRising = false;
      st.FFalling = true;
      st.FTrack = s;
    } else if (st.FFalling) {
      st.FTrack = s;
    }
  } else {
    if (a + PositionBand < p) {
      st.FFalling = false;
      st.FRising = true;
      st.FInRep = true;
      st.FTrack = s;
    } else if (st.FRising) {
      st.FTrack = s;
    }
  }
  return true;
}

}  // namespace

DetectionResult RepDetector::Detect(std::span<const TSample> samples, RepTable& left,
                                    RepTable& right, DetectionLog* log) {
  state_ = {};
  if (log != nullptr) {
    for (auto& side : *log) side.clear();
  }
  const std::array<RepTable*, 2> tables{&left, &right};
  DetectionResult result;
  for (std::size_t i = 0; i < samples.size() && !result.Overflow; ++i) {
    for (Side side : kSides) {
      const std::size_t k = SideIndex(side);
      std::vector<ClosedRep>* closed = log != nullptr ? &(*log)[k] : nullptr;
      if (!Step(state_[k], samples[i], i, FieldsOf(side), *tables[k], closed)) {
        result.Overflow = side;
        // Leaves the side loop; the set Overflow then ends the sample loop.
        break;
      }
    }
  }
  result.RowCount = std::max(State(Side::Left).FRepCount, State(Side::Right).FRepCount);
  return result;
}

}  // namespace t310
