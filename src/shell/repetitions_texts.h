// What the repetitions window writes and how it marks values, without any
// toolkit: the titles of the plots' scales and of the table's columns with
// the file's units, the table's cells and how each is marked, the summary
// and file line above the plots, and which scales the two sides' plots
// share. Every text is valid UTF-8 (file names and units as ScreenUtf8 shows
// them).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "file_units.h"
#include "plot_scene.h"
#include "repair_report.h"

namespace t310 {

// What a side's plot shows on its left scale (0) and its right one (1).
inline constexpr Quantity kScaleQuantities[2] = {Quantity::Position, Quantity::Power};

// A name with its unit in brackets, or the name alone when there is no unit:
// "Position (m)", "Position".
std::string WithUnit(std::string_view name, std::string_view unit);

// The title of a scale of a side's plot: "Position (m)", "Power (W)".
std::string ScaleTitle(Side side, int axis, const FileUnits& units);

// The title of a value column of the table: side, field and unit, then
// whether the source's or the recomputed value ("Left power (W)\nsource").
// Times are seconds from the first sample, whatever the file's units.
std::string RepColumnTitle(Side side, ReportField field, bool recomputed, const FileUnits& units);

// How a table cell is marked. Only a value is ever coloured: "-" (no rep
// line in the source, or no row in the corrected file) never is.
enum class CellMark {
  Plain,
  Missing,     // "-", greyed
  Replaced,    // a source value the corrected file does not hold (red)
  Recomputed,  // a value of the corrected file the source did not hold (green, bold)
};
// The colours of marked cells: the background of a replaced source value
// and of a recomputed one (whose text is bold besides), and the text of "-".
inline constexpr Rgb kReplacedCellColor{255, 214, 214};
inline constexpr Rgb kRecomputedCellColor{204, 238, 204};
inline constexpr Rgb kMissingCellTextColor{128, 128, 128};
CellMark SourceMark(const ReportValue& value);
CellMark RecomputedMark(const ReportValue& value);
// What a cell's tooltip says, empty for none.
std::string_view CellNote(CellMark mark, bool recomputed);

// The table's columns: the rep entry ("Rep"), then per side and per field
// the source's and the recomputed value.
inline constexpr int kRepTableColumnCount = 1 + 2 * 2 * kReportFieldCount;
int RepValueColumn(Side side, ReportField field, bool recomputed);
std::vector<std::string> RepTableTitles(const FileUnits& units);

// One cell of the table: its text (right-aligned in every column), how it
// is marked and its tooltip (empty for none).
struct RepTableCell {
  std::string Text;
  CellMark Mark = CellMark::Plain;
  std::string_view Note;
};
// The table's rows, one per rep entry of BuildReport, kRepTableColumnCount
// cells each.
std::vector<std::vector<RepTableCell>> RepTableRows(const std::vector<ReportRow>& report);

// The last component of a path as the window shows it ('/' separates, and
// '\\' too on Windows).
std::string ShownFileName(std::string_view path);
// The line above the table: "Corrected file: NAME    Reps closed: left L,
// right R    Rep rows written: N"; for a check, which writes nothing,
// "Corrected file, not written by the check: NAME    Reps closed: left L,
// right R    Rep rows a repair writes: N".
std::string RepetitionsSummary(const RepairDetails& details);
// The file line above the plots (and in a saved image): "SOURCE  →
// CORRECTED", both by name.
std::string PlotFileTitle(const RepairDetails& details);
// The name Save Image suggests, beside the corrected file: its name without
// the last extension, then "-repetitions.png" (bytes, as the path's).
std::string ImageFileName(const RepairDetails& details);
// The window's title: "Repetitions - SOURCE".
std::string RepetitionsTitle(const RepairDetails& details);

// Whether both sides' plots show a quantity on one scale: unless the user
// asked for each side's own, and only where the file gives both sides' values
// one unit (or none), so that a scale never mixes units.
bool SharedScale(const FileUnits& units, Quantity quantity, bool eachSideOwn);

}  // namespace t310
