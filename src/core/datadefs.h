// Record types of the T310 data files and the fixed capacities of the tables
// that hold them. Every record is a plain block of doubles so that a reset is a
// single copy of the matching zero constant.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace t310 {

// Left or right half of the machine. Wherever the files pair values, the left
// value comes first.
enum class Side { Left = 0, Right = 1 };

inline constexpr Side kSides[] = {Side::Left, Side::Right};

// The index of a side in arrays kept per side: 0 for left, 1 for right.
constexpr std::size_t SideIndex(Side side) {
  return static_cast<std::size_t>(side);
}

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

// One side's summaries; entry 0 is never written to a corrected file.
using RepTable = std::array<TRepSummary, MaxReps>;

// The fields of a TSample that belong to one side.
struct SideFields {
  double TSample::*Force;
  double TSample::*Position;
  double TSample::*Velocity;
  double TSample::*Power;
  double TSample::*Accel;
};

inline constexpr std::array<SideFields, 2> kSideFields{{
    {&TSample::LeftForce, &TSample::LeftPosition, &TSample::LeftVelocity, &TSample::LeftPower,
     &TSample::LeftAccel},
    {&TSample::RightForce, &TSample::RightPosition, &TSample::RightVelocity, &TSample::RightPower,
     &TSample::RightAccel},
}};

constexpr const SideFields& FieldsOf(Side side) {
  return kSideFields[SideIndex(side)];
}

// The decimal separator of every number in a corrected file, whatever the
// user's regional settings.
inline constexpr std::string_view kFileDecimalSeparator = ".";

}  // namespace t310
