// The lines of a source data file and the name of its corrected file.
//
// A rep line is the rep number followed by 24 values in 12 left-right pairs:
// peak-power power, position, velocity, force and time; five peak-velocity
// pairs (read and dropped); total work; reaction time. A data line is a sample
// line when it is not empty and its first '.' stands at character 8 or later,
// as behind an epoch timestamp with ten integer digits. A sample line holds,
// in this order, DateTime, left force, position, velocity, power, right force,
// position, velocity, power, then optionally left and right acceleration.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "datadefs.h"
#include "env.h"

namespace t310 {

struct RepLine {
  std::int32_t Number;  // 0 ends the rep section
  TRepSummary Left;
  TRepSummary Right;
};

// Missing values read as 0.0, so a line holding only "7" is rep 7 of zeros.
RepLine ParseRepLine(std::string_view line);

bool IsSampleLine(std::string_view line);

// Nine values, then, once the bytes that are neither a digit nor '-' have been
// skipped, the two accelerations if anything is left (0.0 otherwise).
TSample ParseSampleLine(std::string_view line);

// The folder of sourcePath (through its last path delimiter), then its file
// name up to the first ".csv" in any letter case (nothing of it when there is
// none), then "FIXED.csv": "/d/Run.CSV" gives "/d/RunFIXED.csv",
// "/d/run.csv.bak" gives "/d/runFIXED.csv", "/d/run.txt" gives
// "/d/FIXED.csv"; on Windows "C:\d\run.csv" gives "C:\d\runFIXED.csv" and
// "C:run.csv" gives "C:runFIXED.csv".
std::string CorrectedFilePath(const std::string& sourcePath,
                              std::string_view delimiters = PathDelimiters());

}  // namespace t310
