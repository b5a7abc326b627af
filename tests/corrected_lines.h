// Lines that every corrected file has, spelled out from the file format and
// kept apart from the program's own constants, so that a changed constant
// shows up in the tests.
#pragma once

#include <string>

namespace t310::test {

inline const std::string kRepTableLine =
    "Rep #, L-R Peak PWR Pwr,, L-R Peak PWR Pos,, L-R Peak PWR Vel,, L-R Peak PWR Force,, L-R "
    "Peak PWR Time,, L-R Peak VEL Pwr,, L-R Peak VEL Pos,, L-R Peak VEL Vel,, L-R Peak VEL "
    "Force,, L-R Peak VEL Time,, L-R Total Work,, L-R Reaction Time\r\n";
inline const std::string kSampleTableLine =
    "DateTime, Left Force, Left Position, Left Velocity, Left Power, Right Force, Right Position, "
    "Right Velocity, Right Power, Left Accel, Right Accel\r\n";
// The row of a slot that holds the zero record.
inline const std::string kZeroRow =
    " 0.0000, 0.000, 0.0000, 0.0000, 0.0, 0.000, 0.0000, 0.0000, 0.0, 0.00, 0.00\r\n";
// The ten peak-velocity columns of every rep row, with the commas around them.
inline const std::string kPeakVelocityZeros =
    ",  0.0,  0.0, 0.0000, 0.0000, 0.0000, 0.0000, 0.000, 0.000,   0.000,   0.000, ";

}  // namespace t310::test
