// Record types of the T310 data files and the fixed capacities of the tables
// that hold them. Every record is a plain block of doubles so that a reset is a
// single copy of the matching zero constant.
#pragma once

namespace t310 {

// Left or right half of the machine. Wherever the files pair values, the left
// value comes first.
enum class Side { Left = 0, Right = 1 };

inline constexpr Side kSides[] = {Side::Left, Side::Right};

// One data line of the source file. DateTime is in epoch seconds (UTC, with a
// fractional part). The field order is the record's own; on a data line the
// two accelerations come last.
struct TSample {
  double DateTime;
  double LeftForce;
  double LeftPosition;
  double LeftVelocity;
  double LeftPower;
  double LeftAccel;
  double RightForce;
  double RightPosition;
  double RightVelocity;
  double RightPower;
  double RightAccel;
};

// One side's peak-power summary of one repetition.
struct TRepSummary {
  double PeakPowerTime;  // epoch seconds
  double PeakPowerForce;
  double PeakPowerPosition;
  double PeakPowerVelocity;
  double PeakPower;
  double TotalWork;
  double ReactionTime;
};

inline constexpr TSample ZeroSample{};
inline constexpr TRepSummary ZeroRepSummary{};

// Sample table slots 0..40000.
inline constexpr int MaxSamples = 40001;
// Rep table entries 0..99; entry 0 is never written to a corrected file.
inline constexpr int MaxReps = 100;

}  // namespace t310
