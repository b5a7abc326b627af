// A max-size source file for the benchmarks: 99 rep lines with the right
// side's summaries scrambled, and 40,001 data lines of a two-sided squat at
// 100 Hz whose movement closes 99 reps on each side.
#pragma once

#include <cstddef>
#include <string>

namespace t310::bench {

// Rep lines in the file, and reps its movement closes on each side.
inline constexpr int kMaxSizeReps = 99;

// Writes the file at path (CR LF lines); longestLine, when given, receives the
// length of its longest line. False when it could not be written.
bool WriteMaxSizeSource(const std::string& path, std::size_t* longestLine = nullptr);

}  // namespace t310::bench
