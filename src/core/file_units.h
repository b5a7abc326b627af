// The units a source file gives its measured quantities, as its header states
// them. Two places give them:
// - a "Units" field in a header line (lines 1 to 5), followed by the units of
//   a side's force, position, velocity, power and acceleration, in the order
//   of a data line: blank-separated in the next field ("Units,N m m/s W m/s2")
//   or one to a field ("Units,N,m,m/s,W,m/s2"). Fewer than four units say
//   too little to tell which is which, and give none. They hold for both
//   sides.
// - the data section's column names, where a name that says its side and
//   quantity ends in its unit in brackets ("Left Power (W)", "Right
//   Position [mm]"). A column's own unit wins over the "Units" field.
// A unit must be 1 to 16 bytes without control characters; anything else is
// no unit. A quantity the header gives no unit for has none (""): nothing is
// guessed.
#pragma once

#include <array>
#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "datadefs.h"

namespace t310 {

struct RepairDetails;

// A side's measured quantities, in the order of a data line.
enum class Quantity { Force, Position, Velocity, Power, Accel };
inline constexpr Quantity kQuantities[] = {Quantity::Force, Quantity::Position, Quantity::Velocity,
                                           Quantity::Power, Quantity::Accel};
inline constexpr int kQuantityCount = static_cast<int>(std::size(kQuantities));

struct FileUnits {
  std::array<std::array<std::string, kQuantityCount>, 2> Units;  // [Side][Quantity]

  const std::string& Of(Side side, Quantity quantity) const {
    return Units[SideIndex(side)][static_cast<std::size_t>(quantity)];
  }
};

// The units of headerLines (the source's lines 1 to 5) and dataHeader (its
// data section's column header).
FileUnits UnitsFromHeader(const std::vector<std::string>& headerLines, std::string_view dataHeader);

// The units of the source a repair read.
FileUnits UnitsOf(const RepairDetails& details);

}  // namespace t310
