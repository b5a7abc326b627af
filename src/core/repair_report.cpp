#include "repair_report.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "messages.h"
#include "number_format.h"

namespace t310 {

namespace {

// Where a summary holds each field, and the field's decimals in the corrected
// file; times are epoch seconds there, to the millisecond.
struct FieldColumn {
  double TRepSummary::*Member;
  int Decimals;
};
constexpr std::array<FieldColumn, kReportFieldCount> kFieldColumns{{
    {&TRepSummary::PeakPower, 1},
    {&TRepSummary::PeakPowerPosition, 4},
    {&TRepSummary::PeakPowerVelocity, 4},
    {&TRepSummary::PeakPowerForce, 3},
    {&TRepSummary::PeakPowerTime, 3},
}};

// A field as the corrected file writes it (without the blanks a width adds).
std::string FileText(const TRepSummary& e, ReportField field) {
  const FieldColumn& column = kFieldColumns[FieldIndex(field)];
  return FormatFixed(e.*column.Member, 1, column.Decimals, kFileDecimalSeparator);
}

// The thousandths in a time text of three decimals ("-12.345"), or nothing
// for a text that is no such number or too large to subtract exactly.
std::optional<std::int64_t> Thousandths(std::string_view text) {
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  const std::size_t point = text.find(kFileDecimalSeparator);
  if (point == std::string_view::npos || point == 0 || point > 15) return std::nullopt;
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = text.substr(point + kFileDecimalSeparator.size());
  if (fraction.size() != 3) return std::nullopt;
  std::int64_t value = 0;
  for (std::string_view digits : {whole, fraction}) {
    for (char c : digits) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + (c - '0');
    }
  }
  return negative ? -value : value;
}

std::string ThousandthsText(std::int64_t value) {
  std::string text;
  if (value < 0) text.push_back('-');
  const std::uint64_t magnitude =
      value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  std::string digits = std::to_string(magnitude);
  if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
  text.append(digits, 0, digits.size() - 3)
      .append(kFileDecimalSeparator)
      .append(digits, digits.size() - 3);
  return text;
}

// Only minus signs, zeros and the separator.
bool AllZero(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    return c == '-' || c == '0' || kFileDecimalSeparator.find(c) != std::string_view::npos;
  });
}

// What the table shows for a field whose file text is text: times as seconds
// from the origin, worked out on the file's own digits so that equal texts
// stay equal; a zero time (no peak) as the file has it; a time too large for
// that as the file has it too.
std::string ShownText(ReportField field, const std::string& text,
                      std::optional<std::int64_t> origin) {
  if (field != ReportField::Time || AllZero(text) || !origin) return text;
  const std::optional<std::int64_t> t = Thousandths(text);
  if (!t) return text;
  return ThousandthsText(*t - *origin);
}

void AppendPadded(std::string& out, std::string_view text, std::size_t width) {
  if (text.size() < width) out.append(width - text.size(), ' ');
  out.append(text);
}

}  // namespace

bool ReportRow::Changed(Side side) const {
  const auto& values = Values[SideIndex(side)];
  return std::any_of(values.begin(), values.end(), [](const ReportValue& v) { return v.Changed; });
}

namespace {

// The first sample's time to the millisecond, as the file's times are.
std::optional<std::int64_t> OriginThousandths(const RepairDetails& details) {
  const std::size_t n = std::min(details.IsSample.size(), details.Samples.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (details.IsSample[i])
      return Thousandths(FormatFixed(details.Samples[i].DateTime, 1, 3, kFileDecimalSeparator));
  }
  return std::int64_t{0};
}

}  // namespace

double TimeOrigin(const RepairDetails& details) {
  const std::optional<std::int64_t> origin = OriginThousandths(details);
  if (origin) return static_cast<double>(*origin) / 1000.0;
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
  const std::optional<std::int64_t> origin = OriginThousandths(details);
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
      const std::size_t s = SideIndex(side);
      for (ReportField field : kReportFields) {
        ReportValue& v = row.Values[s][FieldIndex(field)];
        const std::string beforeText =
            row.InSource ? FileText((*before[s])[entry], field) : std::string(kReportMissing);
        const std::string afterText =
            row.Written ? FileText((*after[s])[entry], field) : std::string(kReportMissing);
        v.Changed = beforeText != afterText;
        v.Before = row.InSource ? ShownText(field, beforeText, origin) : beforeText;
        v.After = row.Written ? ShownText(field, afterText, origin) : afterText;
      }
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

namespace {

// One line of the terminal table: the rep, then the left and the right side's
// peak power in the source and recomputed, and whether each side changed.
struct PowerLine {
  std::array<std::string, 5> cells;
  std::array<bool, 2> changed{};
};

std::vector<PowerLine> PowerLines(const std::vector<ReportRow>& rows) {
  std::vector<PowerLine> lines;
  for (const ReportRow& row : rows) {
    const ReportValue& l = row.Value(Side::Left, ReportField::Power);
    const ReportValue& r = row.Value(Side::Right, ReportField::Power);
    PowerLine line;
    AppendInteger(line.cells[0], row.Entry);
    line.cells[1] = l.Before;
    line.cells[2] = l.After;
    line.cells[3] = r.Before;
    line.cells[4] = r.After;
    line.changed = {l.Changed, r.Changed};
    lines.push_back(std::move(line));
  }
  return lines;
}

// Every column is right-aligned; a recomputed column is followed by " *"
// where it differs from the source, so the marks line up too.
void AppendTable(std::string& out, const std::vector<PowerLine>& lines) {
  std::array<std::size_t, 5> width{};
  for (std::size_t c = 0; c < width.size(); ++c) {
    width[c] = kReportColumns[c].size();
    for (const PowerLine& line : lines) width[c] = std::max(width[c], line.cells[c].size());
  }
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
  appendLine([](std::size_t c) { return kReportColumns[c]; }, {false, false});
  bool anyMark = false;
  for (const PowerLine& line : lines) {
    appendLine([&line](std::size_t c) { return std::string_view(line.cells[c]); }, line.changed);
    anyMark = anyMark || line.changed[0] || line.changed[1];
  }
  if (anyMark) out.append(kReportChangedNote).append("\n");
}

}  // namespace

std::string ReportText(const RepairDetails& details) {
  std::string out;
  out.append(details.SourcePath).append(" -> ").append(details.CorrectedPath).append("\n");
  out.append(Message(kReportCounts, details.Closed[SideIndex(Side::Left)].size(),
                     details.Closed[SideIndex(Side::Right)].size(), details.RowCount));
  out.append("\n");
  AppendTable(out, PowerLines(BuildReport(details)));
  return out;
}

}  // namespace t310
