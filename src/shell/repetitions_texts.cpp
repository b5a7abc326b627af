/*
 * Builds the wording of the repetitions window as plain strings: titles, table cells, the summary,
 * file names and the suggested image name. A table cell is made in three steps in RepTableRows:
 * its text comes from a ReportValue, its mark from that text and the Changed flag, and its note
 * from the mark. RepTableTitles and RepTableRows both find their columns through RepValueColumn,
 * which keeps heads and values in step. The functions hold no state of their own.
 */
#include "repetitions_texts.h"

#include <array>
#include <optional>

#include "env.h"
#include "messages.h"
#include "screen_text.h"

namespace t310 {

namespace {

// Looked up with FieldIndex(field), so the order must follow that index. A name left out would
// compile and give an empty word in the column's title.
constexpr std::array<std::string_view, kReportFieldCount> kFieldNames{"power", "position",
                                                                      "velocity", "force", "time"};

// The quantity of a report field; times have none of the file's.
std::optional<Quantity> QuantityOf(ReportField field) {
  switch (field) {
    case ReportField::Power:
      return Quantity::Power;
    case ReportField::Position:
      return Quantity::Position;
    case ReportField::Velocity:
      return Quantity::Velocity;
    case ReportField::Force:
      return Quantity::Force;
    case ReportField::Time:
      break;
  }
  // RepColumnTitle takes this to mean seconds.
  return std::nullopt;
}

std::string_view SideName(Side side) {
  return side == Side::Left ? "Left" : "Right";
}

// The text is tested before the flag, so "-" stays Missing even where Changed is set. With Before
// "-", After "512" and Changed true, the source cell is Missing and the recomputed one is
// Recomputed.
CellMark Mark(const std::string& text, bool changed, CellMark changedMark) {
  if (text == kReportMissing) return CellMark::Missing;
  return changed ? changedMark : CellMark::Plain;
}

}  // namespace

std::string WithUnit(std::string_view name, std::string_view unit) {
  std::string text(name);
  if (!unit.empty()) text.append(" (").append(unit).append(")");
  return text;
}

std::string ScaleTitle(Side side, int axis, const FileUnits& units) {
  // Any axis but 1 counts as the left scale, which keeps the index within the array.
  const Quantity quantity = kScaleQuantities[axis == 1 ? 1 : 0];
  return WithUnit(quantity == Quantity::Position ? "Position" : "Power", units.Of(side, quantity));
}

std::string RepColumnTitle(Side side, ReportField field, bool recomputed, const FileUnits& units) {
  const std::optional<Quantity> quantity = QuantityOf(field);
  const std::string name =
      std::string(SideName(side)).append(" ").append(kFieldNames[FieldIndex(field)]);
  return WithUnit(name, quantity ? std::string_view(units.Of(side, *quantity)) : "s")
      .append(recomputed ? "\nrecomputed" : "\nsource");
}

CellMark SourceMark(const ReportValue& value) {
  return Mark(value.Before, value.Changed, CellMark::Replaced);
}

CellMark RecomputedMark(const ReportValue& value) {
  return Mark(value.After, value.Changed, CellMark::Recomputed);
}

// Only Missing needs to know the column, since the two files lack different things. The views
// point to string literals, so a RepTableCell can keep them.
std::string_view CellNote(CellMark mark, bool recomputed) {
  switch (mark) {
    case CellMark::Missing:
      return recomputed ? "No row for this rep in the corrected file"
                        : "No rep line for this rep in the source";
    case CellMark::Recomputed:
      return "Changed by the repair";
    case CellMark::Plain:
    case CellMark::Replaced:
      break;
  }
  return {};
}

int RepValueColumn(Side side, ReportField field, bool recomputed) {
  // A pair of columns per side and field, after the entry's.
  const std::size_t pair = SideIndex(side) * std::size(kReportFields) + FieldIndex(field);
  // With five fields, side index 1 and field index 2 give pair 1 * 5 + 2 = 7: the source value
  // goes to column 15, the recomputed one to 16. The highest pair, 9, ends at column 20, the last
  // of 21.
  return 1 + 2 * static_cast<int>(pair) + (recomputed ? 1 : 0);
}

std::vector<std::string> RepTableTitles(const FileUnits& units) {
  // Full size from the start, because the loops below write by column number.
  std::vector<std::string> titles(kRepTableColumnCount);
  titles[0] = "Rep";
  for (Side side : kSides) {
    for (ReportField field : kReportFields) {
      for (bool recomputed : {false, true}) {
        titles[RepValueColumn(side, field, recomputed)] =
            ScreenUtf8(RepColumnTitle(side, field, recomputed, units));
      }
    }
  }
  return titles;
}

std::vector<std::vector<RepTableCell>> RepTableRows(const std::vector<ReportRow>& report) {
  std::vector<std::vector<RepTableCell>> rows;
  rows.reserve(report.size());
  for (const ReportRow& row : report) {
    std::vector<RepTableCell>& cells = rows.emplace_back(kRepTableColumnCount);
    cells[0].Text = std::to_string(row.Entry);
    for (Side side : kSides) {
      for (ReportField field : kReportFields) {
        const ReportValue& v = row.Value(side, field);
        RepTableCell& before = cells[RepValueColumn(side, field, false)];
        RepTableCell& after = cells[RepValueColumn(side, field, true)];
        // The mark is worked out from the report's own value, not from the converted text. The
        // note depends on the mark and so is filled in afterwards.
        before = {ScreenUtf8(v.Before), SourceMark(v), {}};
        before.Note = CellNote(before.Mark, false);
        after = {ScreenUtf8(v.After), RecomputedMark(v), {}};
        after.Note = CellNote(after.Mark, true);
      }
    }
  }
  return rows;
}

std::string ShownFileName(std::string_view path) {
  // Cutting by length relies on FolderOf giving the front of the path, its last separator
  // included.
  return ScreenUtf8(path.substr(FolderOf(path).size()));
}

std::string RepetitionsSummary(const RepairDetails& details) {
  const bool written = details.CorrectedWritten;
  return (written ? "Corrected file: " : "Corrected file, not written by the check: ") +
         ShownFileName(details.CorrectedPath) + "    Reps closed: left " +
         std::to_string(details.Closed[SideIndex(Side::Left)].size()) + ", right " +
         std::to_string(details.Closed[SideIndex(Side::Right)].size()) +
         (written ? "    Rep rows written: " : "    Rep rows a repair writes: ") +
         std::to_string(details.RowCount);
}

std::string PlotFileTitle(const RepairDetails& details) {
  // The escapes are the UTF-8 bytes of the arrow U+2192, spelled out so that the source file's
  // encoding does not matter.
  return ShownFileName(details.SourcePath) + "  \xe2\x86\x92  " +
         ShownFileName(details.CorrectedPath);
}

std::string ImageFileName(const RepairDetails& details) {
  const std::string_view path = details.CorrectedPath;
  std::string_view name = path.substr(FolderOf(path).size());
  // Searched in the name alone, so a dot in a folder's name cuts nothing. Only the last dot
  // counts: "set1.v2.csv" gives "set1.v2-repetitions.png", and a name without a dot is kept whole.
  const std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos) name = name.substr(0, dot);
  return std::string(name) + "-repetitions.png";
}

std::string RepetitionsTitle(const RepairDetails& details) {
  return "Repetitions - " + ShownFileName(details.SourcePath);
}

bool SharedScale(const FileUnits& units, Quantity quantity, bool eachSideOwn) {
  return !eachSideOwn && units.Of(Side::Left, quantity) == units.Of(Side::Right, quantity);
}

}  // namespace t310
