// Source files shared by the robustness suites, with the corrected files the
// repair rules give for them, worked out by hand.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "corrected_lines.h"

namespace t310::test {

// A small source: one rep line, the empty line that ends the rep section and
// three samples. Left rises 0 -> 0.3 (rep opens) and falls to 0.1, 0.2 below
// the anchor (rep 1 closes with the sample of power 165); right rises 0 ->
// 0.2 and falls to 0.05 (rep 1 closes with the sample of power 120).
inline const std::string kSmallSource =
    "Key Number,12,Name,Fault\r\n"
    "Test Date,01/02/2020\r\n"
    "Exercise,Press\r\n"
    "Sample Rate,50 Hz\r\n"
    "Rep #, columns\r\n"
    "1, 100.0, 200.0, 0.5, 0.6, 1.0, 1.1, 300, 310, 1600000000.5, 1600000001.5, "
    "0,0,0,0,0,0,0,0,0,0, 50.5, 60.5, 0.25, 0.35\r\n"
    "\r\n"
    "DateTime, Left Force, Left Position\r\n"
    "1600000000.0000, 10, 0.0000, 0.0, 0.0, 20, 0.0000, 0.0, 0.0, 0.00, 0.00\r\n"
    "1600000000.0200, 110, 0.3000, 1.5, 165.0, 120, 0.2000, 1.0, 120.0, 0.50, 0.25\r\n"
    "1600000000.0400, 50, 0.1000, -1.0, -50.0, 60, 0.0500, -0.8, -48.0, -0.50, -0.25\r\n";

// Both peaks are the sample at 1600000000.02; with the 0.0001 s shift its
// time still shows .020. Total work and reaction time come from rep line 1.
inline const std::string kSmallCorrected =
    "Key Number,12,Name,Fault\r\n"
    "Test Date,01/02/2020\r\n"
    "Exercise,Press\r\n"
    "\r\n" +
    kRepTableLine +
    "1, 165.0, 120.0, 0.3000, 0.2000, 1.5000, 1.0000, 110.000, 120.000, 1600000000.020, "
    "1600000000.020" +
    kPeakVelocityZeros +
    "  50.5,   60.5, 0.25, 0.35\r\n"
    "\r\n" +
    kSampleTableLine +
    "1600000000.0000, 10.000, 0.0000, 0.0000, 0.0, 20.000, 0.0000, 0.0000, 0.0, 0.00, 0.00\r\n"
    "1600000000.0200, 110.000, 0.3000, 1.5000, 165.0, 120.000, 0.2000, 1.0000, 120.0, 0.50, "
    "0.25\r\n"
    "1600000000.0400, 50.000, 0.1000, -1.0000, -50.0, 60.000, 0.0500, -0.8000, -48.0, -0.50, "
    "-0.25\r\n";

// The summary t310fix prints for kSmallSource at path, whose corrected file is
// at corrected.
inline std::string SmallSummary(const std::string& path, const std::string& corrected) {
  return path + " -> " + corrected + ": 1 rep lines, 3 data lines, reps closed: left 1, right 1\n";
}

// The offset at which line number `line` (from 1) of text starts; text.size()
// when it has fewer lines.
inline std::size_t LineStart(std::string_view text, int line) {
  std::size_t at = 0;
  for (int i = 1; i < line; ++i) {
    std::size_t lf = text.find('\n', at);
    if (lf == std::string_view::npos) return text.size();
    at = lf + 1;
  }
  return at;
}

// Header lines 1 to 5 of a minimal source, as the existing fixtures use them.
inline const std::string kMinimalHeader = "Key Number\r\n2\r\n3\r\n4\r\n5\r\n";
// What a corrected file of a source starting with kMinimalHeader holds before
// its rep rows.
inline const std::string kMinimalCorrectedHead = "Key Number\r\n2\r\n3\r\n\r\n" + kRepTableLine;

}  // namespace t310::test
