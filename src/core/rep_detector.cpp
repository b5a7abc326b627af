#include "rep_detector.h"

namespace t310 {

namespace {

struct SideFields {
  double TSample::*Force;
  double TSample::*Position;
  double TSample::*Velocity;
  double TSample::*Power;
};

constexpr SideFields kLeftFields{&TSample::LeftForce, &TSample::LeftPosition,
                                 &TSample::LeftVelocity, &TSample::LeftPower};
constexpr SideFields kRightFields{&TSample::RightForce, &TSample::RightPosition,
                                  &TSample::RightVelocity, &TSample::RightPower};

// One sample on one side. Returns false when the sample would close a rep
// that no longer fits the table.
bool Step(DetectorSideState& st, const TSample& s, std::size_t index, const SideFields& f,
          RepTable& table, std::vector<ClosedRep>* closed) {
  if (s.*f.Power > st.FPeak.*f.Power) {
    st.FPeak = s;
    st.FPeakIndex = static_cast<std::ptrdiff_t>(index);
  }

  const double p = s.*f.Position;
  const double a = st.FTrack.*f.Position;
  if (p < a) {
    if (a - PositionBand > p) {
      if (st.FInRep) {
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
  std::vector<ClosedRep>* leftLog = nullptr;
  std::vector<ClosedRep>* rightLog = nullptr;
  if (log != nullptr) {
    for (auto& side : *log) side.clear();
    leftLog = &(*log)[static_cast<int>(Side::Left)];
    rightLog = &(*log)[static_cast<int>(Side::Right)];
  }
  DetectorSideState& l = state_[static_cast<int>(Side::Left)];
  DetectorSideState& r = state_[static_cast<int>(Side::Right)];
  DetectionResult result;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const TSample& s = samples[i];
    if (!Step(l, s, i, kLeftFields, left, leftLog)) {
      result.Overflow = Side::Left;
      break;
    }
    if (!Step(r, s, i, kRightFields, right, rightLog)) {
      result.Overflow = Side::Right;
      break;
    }
  }
  result.RowCount = l.FRepCount > r.FRepCount ? l.FRepCount : r.FRepCount;
  return result;
}

}  // namespace t310
