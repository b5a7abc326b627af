#include "repair_report.h"

#include <algorithm>

#include "number_format.h"

namespace t310 {

namespace {

constexpr std::string_view kMissing = "-";

// The decimals of each field in the corrected file (times are shown as
// seconds to the millisecond, as the file has them).
constexpr std::array<int, kReportFieldCount> kPrecision{1, 4, 4, 3, 3};

std::string FieldText(const TRepSummary& e, ReportField field, double origin) {
  const int p = kPrecision[static_cast<std::size_t>(field)];
  switch (field) {
    case ReportField::Power:
      return FormatFixed(e.PeakPower, 1, p, ".");
    case ReportField::Position:
      return FormatFixed(e.PeakPowerPosition, 1, p, ".");
    case ReportField::Velocity:
      return FormatFixed(e.PeakPowerVelocity, 1, p, ".");
    case ReportField::Force:
      return FormatFixed(e.PeakPowerForce, 1, p, ".");
    case ReportField::Time:
      return FormatFixed(e.PeakPowerTime - origin, 1, p, ".");
  }
  return std::string(kMissing);
}

void AppendPadded(std::string& out, std::string_view text, std::size_t width) {
  if (text.size() < width) out.append(width - text.size(), ' ');
  out.append(text);
}

}  // namespace

bool ReportRow::Changed(Side side) const {
  const auto& values = Values[static_cast<std::size_t>(side)];
  return std::any_of(values.begin(), values.end(), [](const ReportValue& v) { return v.Changed; });
}

double TimeOrigin(const RepairDetails& details) {
  const std::size_t n = std::min(details.IsSample.size(), details.Samples.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (details.IsSample[i]) return details.Samples[i].DateTime;
  }
  return 0.0;
}

std::vector<ReportRow> BuildReport(const RepairDetails& details) {
  int last = std::clamp(details.RowCount, 0, MaxReps - 1);
  for (int e = MaxReps - 1; e > last; --e) {
    if (details.SourceHasEntry[static_cast<std::size_t>(e)]) {
      last = e;
      break;
    }
  }
  const double origin = TimeOrigin(details);
  const std::array<const RepTable*, 2> before{&details.SourceLeft, &details.SourceRight};
  const std::array<const RepTable*, 2> after{&details.Left, &details.Right};

  std::vector<ReportRow> rows;
  rows.reserve(static_cast<std::size_t>(last));
  for (int e = 1; e <= last; ++e) {
    const auto entry = static_cast<std::size_t>(e);
    ReportRow row;
    row.Entry = e;
    row.InSource = details.SourceHasEntry[entry];
    row.Written = e <= details.RowCount;
    for (Side side : kSides) {
      const auto s = static_cast<std::size_t>(side);
      for (int f = 0; f < kReportFieldCount; ++f) {
        const auto field = static_cast<ReportField>(f);
        ReportValue& v = row.Values[s][static_cast<std::size_t>(f)];
        v.Before =
            row.InSource ? FieldText((*before[s])[entry], field, origin) : std::string(kMissing);
        v.After =
            row.Written ? FieldText((*after[s])[entry], field, origin) : std::string(kMissing);
        v.Changed = v.Before != v.After;
      }
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string ReportText(const RepairDetails& details) {
  const std::vector<ReportRow> rows = BuildReport(details);
  std::string out;
  out.append(details.SourcePath).append(" -> ").append(details.CorrectedPath).append("\n");
  out.append("Reps closed: left ");
  AppendInteger(out, static_cast<std::int64_t>(details.Closed[0].size()));
  out.append(", right ");
  AppendInteger(out, static_cast<std::int64_t>(details.Closed[1].size()));
  out.append("; rep rows written: ");
  AppendInteger(out, details.RowCount);
  out.append("\n");

  // Rep, then source and recomputed peak power of the left and the right side.
  const std::array<std::string_view, 5> headers{"Rep", "Left source", "Left recomputed",
                                                "Right source", "Right recomputed"};
  std::vector<std::array<std::string, 5>> cells;
  std::vector<std::array<bool, 2>> marks;
  bool anyMark = false;
  for (const ReportRow& row : rows) {
    const ReportValue& l = row.Value(Side::Left, ReportField::Power);
    const ReportValue& r = row.Value(Side::Right, ReportField::Power);
    std::array<std::string, 5> line;
    line[0].clear();
    AppendInteger(line[0], row.Entry);
    line[1] = l.Before;
    line[2] = l.After;
    line[3] = r.Before;
    line[4] = r.After;
    cells.push_back(std::move(line));
    marks.push_back({l.Changed, r.Changed});
    anyMark = anyMark || l.Changed || r.Changed;
  }
  std::array<std::size_t, 5> width{};
  for (std::size_t c = 0; c < width.size(); ++c) {
    width[c] = headers[c].size();
    for (const auto& line : cells) width[c] = std::max(width[c], line[c].size());
  }

  // Every column is right-aligned; a recomputed column is followed by " *"
  // where it differs from the source, so the marks line up too.
  auto appendLine = [&](auto cellAt, std::array<bool, 2> mark) {
    std::string text;
    for (std::size_t c = 0; c < width.size(); ++c) {
      if (c > 0) text.append("  ");
      AppendPadded(text, cellAt(c), width[c]);
      if (c == 2 || c == 4) text.append(mark[c / 2 - 1] ? " *" : "  ");
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    out.append(text).append("\n");
  };
  appendLine([&](std::size_t c) { return headers[c]; }, {false, false});
  for (std::size_t i = 0; i < cells.size(); ++i) {
    appendLine([&](std::size_t c) { return std::string_view(cells[i][c]); }, marks[i]);
  }
  if (anyMark) out.append("* the recomputed peak power differs from the source\n");
  return out;
}

}  // namespace t310
