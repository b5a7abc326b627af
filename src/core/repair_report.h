// The before/after view of a repair: for every rep entry, each side's
// peak-power values as the source file had them and as the corrected file has
// them, as texts, with the values that differ marked.
//
// The rows are entries 1 up to the larger of the rows written and the highest
// entry a rep line of the source set. A value missing on one side of the
// comparison (no rep line for the entry, or no row written for it) is "-".
// Every value is shown as the corrected file writes it (its decimals, '.' as
// decimal separator), the source's too, and counts as changed when those file
// texts differ. Times are shown as seconds from the first sample, worked out
// from the file's millisecond digits and the first sample's time to the
// millisecond, so that they read on the plot's time axis and equal file texts
// show equal; a time the file holds as zero (a rep without a peak) shows as
// "0.000", and a time beyond that arithmetic as the file has it.
#pragma once

#include <array>
#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

#include "datadefs.h"
#include "repair_run.h"

namespace t310 {

enum class ReportField { Power, Position, Velocity, Force, Time };
inline constexpr ReportField kReportFields[] = {ReportField::Power, ReportField::Position,
                                                ReportField::Velocity, ReportField::Force,
                                                ReportField::Time};
inline constexpr int kReportFieldCount = static_cast<int>(std::size(kReportFields));

constexpr std::size_t FieldIndex(ReportField field) {
  return static_cast<std::size_t>(field);
}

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
    return Values[SideIndex(side)][FieldIndex(field)];
  }
  bool Changed(Side side) const;
};

// The time the report's and the plot's times count from: the first sample's
// DateTime to the millisecond, or 0 when the data section holds no sample.
double TimeOrigin(const RepairDetails& details);

std::vector<ReportRow> BuildReport(const RepairDetails& details);

// The report as plain text for a terminal: a heading naming both files, the
// counts, and one line per row with each side's peak power before and after;
// a changed value carries a '*'. Ends with a newline.
std::string ReportText(const RepairDetails& details);

}  // namespace t310
