// Finds the reps of each side from the movement of that side's position and
// writes each rep's sample of highest power into the side's rep table.
//
// The position of an anchor sample is followed with a hysteresis band of
// PositionBand: the anchor moves along while the position keeps going the way
// it last went by more than the band, and stays put while the position
// wobbles back by up to the band (both edges belong to the band). A rise of
// more than the band opens a rep; the next fall of more than the band below
// the anchor closes it. The closed rep's peak is the first sample of highest
// power since the previous close, its time shifted by PeakTimeOffset. Both
// sides are walked together, the left before the right for every sample.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "datadefs.h"

namespace t310 {

inline constexpr double PositionBand = 0.039;
inline constexpr double PeakTimeOffset = 0.0001;

struct DetectorSideState {
  TSample FPeak = ZeroSample;      // highest power since the last close
  TSample FTrack = ZeroSample;     // the anchor of the band
  std::ptrdiff_t FPeakIndex = -1;  // FPeak's slot; -1 while FPeak is the zero record
  std::int32_t FRepCount = 0;      // reps closed so far
  bool FFalling = false;
  bool FRising = false;
  bool FInRep = false;  // a rise has been seen and the rep is not yet closed
};

struct DetectionResult {
  // The number of rep rows to write: the larger of the two counts.
  int RowCount = 0;
  // Set when a side would close a rep beyond its table (MaxReps - 1 reps fit);
  // the detection stopped there and the tables hold no entry past the end.
  std::optional<Side> Overflow;
};

// Where one rep closed, for front ends that show the detection.
struct ClosedRep {
  std::size_t CloseSample = 0;  // the slot whose position fell out of the band
  // The slot whose values were written; none when no sample since the last
  // close had power above zero (the entry then holds the zero record's values).
  std::optional<std::size_t> PeakSample;
};

// Every closed rep of each side (by Side), in order: element k is entry k + 1.
using DetectionLog = std::array<std::vector<ClosedRep>, 2>;

class RepDetector {
 public:
  // Resets both sides, walks samples in order and overwrites the peak-power
  // fields of entries 1, 2, ... of each table. TotalWork and ReactionTime, and
  // every entry beyond a side's own count, keep their values. When log is
  // given, it receives where each rep closed; nothing else depends on it.
  DetectionResult Detect(std::span<const TSample> samples, RepTable& left, RepTable& right,
                         DetectionLog* log = nullptr);

  const DetectorSideState& State(Side side) const { return state_[SideIndex(side)]; }

 private:
  std::array<DetectorSideState, 2> state_;
};

}  // namespace t310
