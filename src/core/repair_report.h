// The before/after view of a repair: for every rep entry, each side's
// peak-power values as the source file had them and as the corrected file has
// them, as texts, with the values that differ marked.
//
// The rows are entries 1 up to the larger of the rows written and the highest
// entry a rep line of the source set. A value missing on one side of the
// comparison (no rep line for the entry, or no row written for it) is "-".
// Times are seconds from the first sample of the data section (epoch seconds
// when it has no sample), so that they read on the plot's time axis; the other
// values are written with the corrected file's decimals. A value counts as
// changed when its two texts differ.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "datadefs.h"
#include "repair_run.h"

namespace t310 {

enum class ReportField { Power, Position, Velocity, Force, Time };
inline constexpr int kReportFieldCount = 5;

struct ReportValue {
  std::string Before;
  std::string After;
  bool Changed = false;
};

struct ReportRow {
  int Entry = 0;
  bool InSource = false;  // a rep line of the source set the entry
  bool Written = false;   // the corrected file has a row for the entry
  std::array<std::array<ReportValue, kReportFieldCount>, 2> Values;  // [Side][ReportField]

  const ReportValue& Value(Side side, ReportField field) const {
    return Values[static_cast<std::size_t>(side)][static_cast<std::size_t>(field)];
  }
  bool Changed(Side side) const;
};

// The time the report's and the plot's times count from: the first sample's
// DateTime, or 0 when the data section holds no sample.
double TimeOrigin(const RepairDetails& details);

std::vector<ReportRow> BuildReport(const RepairDetails& details);

// The report as plain text for a terminal: a heading naming both files, the
// counts, and one line per row with each side's peak power before and after;
// a changed value carries a '*'. Ends with a newline.
std::string ReportText(const RepairDetails& details);

}  // namespace t310
