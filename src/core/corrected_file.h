// The tables of a corrected file. The run has already written the three
// header lines and an empty line; then come the rep table header, one row per
// rep entry 1..rows, an empty line, the sample table header and one row per
// sample slot. Numbers are written with the decimal separator of the output
// format settings, which is always '.', and no grouping.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "datadefs.h"
#include "output_file.h"

namespace t310 {

// The separators a corrected file is written with (the window's
// FOutputFormat). Only the decimal separator shows in the file: numbers have
// no grouping and the file holds no dates, times or lists of the program's.
struct TFormatSettings {
  std::string DecimalSeparator;
  std::string ThousandSeparator;
  std::string DateSeparator;
  std::string TimeSeparator;
  std::string ListSeparator;
};

// Every corrected file's settings, whatever the user's: ".", ",", "/", ":"
// and ",".
const TFormatSettings& CorrectedFileFormat();

inline constexpr std::string_view kRepTableHeader =
    "Rep #, L-R Peak PWR Pwr,, L-R Peak PWR Pos,, L-R Peak PWR Vel,, L-R Peak PWR Force,, "
    "L-R Peak PWR Time,, L-R Peak VEL Pwr,, L-R Peak VEL Pos,, L-R Peak VEL Vel,, "
    "L-R Peak VEL Force,, L-R Peak VEL Time,, L-R Total Work,, L-R Reaction Time";

inline constexpr std::string_view kSampleTableHeader =
    "DateTime, Left Force, Left Position, Left Velocity, Left Power, Right Force, "
    "Right Position, Right Velocity, Right Power, Left Accel, Right Accel";

// Row `entry` of the rep table, without its line break. The ten peak-velocity
// columns are always zeros.
void AppendRepRow(std::string& out, int entry, const TRepSummary& left, const TRepSummary& right,
                  const TFormatSettings& format = CorrectedFileFormat());

// The row of one sample slot, without its line break.
void AppendSampleRow(std::string& out, const TSample& sample,
                     const TFormatSettings& format = CorrectedFileFormat());

// Everything before the sample rows (AppendSampleRow(), one per sample slot):
// the rep table, the empty line and the sample table's header.
void WriteRepTable(OutputFile& out, const RepTable& left, const RepTable& right, int rows,
                   const TFormatSettings& format = CorrectedFileFormat());

}  // namespace t310
