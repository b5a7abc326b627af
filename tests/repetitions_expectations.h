// What every repetitions window of the program must show and do, whatever
// its toolkit: worked out by hand from the window's description and the run
// fixture (run_fixture.h's kSource repaired as "run.csv"), and checked by the
// Qt window's tests and the Win32 window's tests alike.
#pragma once

#include <string>

#include <initializer_list>
#include <vector>

#include "datadefs.h"
#include "plot_model.h"
#include "repair_report.h"

namespace t310::test {

// The window before and after a file is shown, and its first size (or as
// much of it as the screen has room for).
inline constexpr const char* kExpectedRepetitionsCaption = "Repetitions";
inline constexpr const char* kExpectedRepetitionsCaptionOfRun = "Repetitions - run.csv";
inline constexpr int kExpectedRepetitionsWidth = 1200;
inline constexpr int kExpectedRepetitionsHeight = 860;
// The smallest client area below the menu bar (at 96 dpi): every part
// still reads, the key whole, both plots with three lines of room for each
// scale's labels, three rows of the table.
inline constexpr int kExpectedRepetitionsMinWidth = 760;
inline constexpr int kExpectedRepetitionsMinHeight = 560;

// The main window's item that opens it: enabled only after a run that ended
// in "Done".
inline constexpr const char* kExpectedViewMenu = "View";
inline constexpr const char* kExpectedRepetitionsItem = "Repetitions…";
inline constexpr char kExpectedRepetitionsMnemonic = 'R';
inline constexpr const char* kExpectedRepetitionsShortcut = "Ctrl+R";

// The repetitions window's own menus, as they read, with mnemonic and
// shortcut. Ctrl+Q (the main window's Exit) ends the program from it too.
struct ExpectedRepetitionsItem {
  const char* menu;
  char menuMnemonic;
  const char* item;
  char itemMnemonic;
  const char* shortcut;
  bool checkable;
};
inline const ExpectedRepetitionsItem kExpectedRepetitionsItems[] = {
    {"File", 'F', "Save Image…", 'S', "Ctrl+S", false},
    {"File", 'F', "Close", 'C', "Ctrl+W", false},
    {"View", 'V', "Reset Zoom", 'R', "Ctrl+0", false},
    {"View", 'V', "Each Side on Its Own Scale", 'E', "Ctrl+E", true},
};
inline constexpr const char* kExpectedExitShortcut = "Ctrl+Q";

// Above the plots and the table.
inline constexpr const char* kExpectedZoomHint =
    "Drag to zoom in on a time span, turn the wheel to zoom, drag with the right or middle button "
    "to pan, Home or a double-click to see it all.";
inline constexpr const char* kExpectedSummaryOfRun =
    "Corrected file: runFIXED.csv    Reps closed: left 2, right 1    Rep rows written: 2";
// The file line and the key, inside what a saved image shows.
inline constexpr const char* kExpectedFileLineOfRun = "run.csv  \xe2\x86\x92  runFIXED.csv";
inline const std::vector<const char*> kExpectedKeyTexts = {
    "Position", "Power", "rep closed (its number above)", "peak power"};
inline constexpr const char* kExpectedLeftPlotTitle = "Left side";
inline constexpr const char* kExpectedRightPlotTitle = "Right side";
inline constexpr const char* kExpectedTimeAxisTitle = "Time (s)";
// What Save Image suggests, beside the corrected file.
inline constexpr const char* kExpectedImageNameOfRun = "runFIXED-repetitions.png";
inline constexpr const char* kExpectedImageFilter = "PNG Images (*.png)";

// The plots of the fixture: samples at slots 0, 1, 2, 4, 6 (times from the
// first sample); the left side closes reps at slots 3 and 5 (no sample
// lines, so marked at slots 2 and 4), the first with its peak at slot 2, the
// second with none; the right side closes one at slot 3 with its peak at
// slot 2. Curve 0 is position (left scale), curve 1 power (right scale).
inline const std::vector<double> kExpectedTimesOfRun{0.0, 0.01, 0.02, 0.04, 0.06};
struct ExpectedSideCurves {
  Side side;
  std::vector<double> position, power;
};
inline const ExpectedSideCurves kExpectedCurvesOfRun[] = {
    {Side::Left, {0.0, 0.1, 0.2, 0.15, 0.3}, {0.0, 200, 450, -125, 203.6}},
    {Side::Right, {0.0, 0.05, 0.2, 0.03, 0.3}, {0.0, 75, 360, 28, 100}},
};
inline constexpr const char* kExpectedScaleTitlesOfRun[2] = {"Position", "Power"};
struct ExpectedMark {
  Side side;
  MarkKind kind;
  int curve;
  double x, y;
  const char* label;
};
inline const ExpectedMark kExpectedMarksOfRun[] = {
    {Side::Left, MarkKind::RepClose, 0, 0.02, 0.2, "1"},
    {Side::Left, MarkKind::PeakPower, 1, 0.02, 450, "1"},
    {Side::Left, MarkKind::RepClose, 0, 0.04, 0.15, "2"},
    {Side::Right, MarkKind::RepClose, 0, 0.02, 0.2, "1"},
    {Side::Right, MarkKind::PeakPower, 1, 0.02, 360, "1"},
};

// The table: the entry, then per side (left, right) and field (power,
// position, velocity, force, time) the source's and the recomputed value.
inline const std::vector<const char*> kExpectedTableTitlesOfRun = {
    "Rep",
    "Left power\nsource",
    "Left power\nrecomputed",
    "Left position\nsource",
    "Left position\nrecomputed",
    "Left velocity\nsource",
    "Left velocity\nrecomputed",
    "Left force\nsource",
    "Left force\nrecomputed",
    "Left time (s)\nsource",
    "Left time (s)\nrecomputed",
    "Right power\nsource",
    "Right power\nrecomputed",
    "Right position\nsource",
    "Right position\nrecomputed",
    "Right velocity\nsource",
    "Right velocity\nrecomputed",
    "Right force\nsource",
    "Right force\nrecomputed",
    "Right time (s)\nsource",
    "Right time (s)\nrecomputed",
};
inline constexpr int kExpectedTableRowsOfRun = 2;
// Cells worked out in the fixture's trace, times from the first sample. A
// value that differs is coloured in both cells (source light red, recomputed
// light green and bold); an equal one in neither.
struct ExpectedCells {
  int row;
  Side side;
  ReportField field;
  const char* source;
  const char* recomputed;
};
inline const ExpectedCells kExpectedCellsOfRun[] = {
    {0, Side::Left, ReportField::Power, "500.0", "450.0"},
    {0, Side::Left, ReportField::Time, "0.250", "0.020"},
    {0, Side::Right, ReportField::Power, "120.5", "360.0"},
    {0, Side::Right, ReportField::Force, "700.000", "300.000"},
    {1, Side::Left, ReportField::Power, "610.0", "0.0"},
    {1, Side::Left, ReportField::Velocity, "1.1000", "0.0000"},
    {1, Side::Right, ReportField::Power, "9999.9", "9999.9"},
    {1, Side::Right, ReportField::Position, "7.5000", "7.5000"},
    // No peak: the zero time as the corrected file holds it.
    {1, Side::Left, ReportField::Time, "2.125", "0.000"},
};
// In row 2 every right value stayed and every left one changed.
inline constexpr int kExpectedAllChangedRow = 1;
inline constexpr Side kExpectedUnchangedSideOfRow = Side::Right;
// The colours of a changed value's cells.
inline constexpr Rgb kExpectedReplacedColor{255, 214, 214};
inline constexpr Rgb kExpectedRecomputedColor{204, 238, 204};
// A "-" (no rep line, or no row in the corrected file) is grey and never
// coloured.
inline constexpr const char* kExpectedMissingText = "-";
inline constexpr Rgb kExpectedMissingColor{128, 128, 128};
// The tooltips: of a "-" in a source column and in a recomputed one, and of
// a changed recomputed value.
inline constexpr const char* kExpectedNoRepLineNote = "No rep line for this rep in the source";
inline constexpr const char* kExpectedNoRowNote = "No row for this rep in the corrected file";
inline constexpr const char* kExpectedChangedNote = "Changed by the repair";

// A file with gaps, repaired as "gaps.csv": rows 1 and 2 are written with no
// rep line, row 3 has a rep line but no row written, row 4 neither, row 5 a
// rep line only.
inline constexpr const char* kGapsSource =
    "Key Number\r\n2\r\n3\r\n4\r\n5\r\n"
    "3, 30.0, 31.0, 0.3, 0.31, 1, 1, 3, 3, 1608336000.5, 1608336000.5, "
    "0,0,0,0,0,0,0,0,0,0, 0, 0, 0, 0\r\n"
    "5, 50.0, 51.0, 0.5, 0.51, 1, 1, 5, 5, 1608336000.5, 1608336000.5, "
    "0,0,0,0,0,0,0,0,0,0, 0, 0, 0, 0\r\n"
    "0\r\nheader\r\n"
    "1608336000.00, 1, 0.0, 1, 0, 1, 0, 1, 0\r\n"
    "1608336000.01, 1, 0.5, 1, 70, 1, 0, 1, 0\r\n"
    "1608336000.02, 1, 0.0, 1, 0, 1, 0, 1, 0\r\n"
    "1608336000.03, 1, 0.5, 1, 80, 1, 0, 1, 0\r\n"
    "1608336000.04, 1, 0.0, 1, 0, 1, 0, 1, 0\r\n";
inline constexpr int kExpectedGapsRows = 5;
// Ten in each of rows 1 and 2 (source) and 3 and 5 (recomputed), twenty in
// row 4.
inline constexpr int kExpectedGapsDashes = 60;
// Beside them: a recomputed value the source lacked (green, bold) and a
// source one the corrected file lacks (red).
inline const ExpectedCells kExpectedGapsAdded{0, Side::Left, ReportField::Power, "-", "70.0"};
inline const ExpectedCells kExpectedGapsDropped{2, Side::Left, ReportField::Power, "30.0", "-"};

// A source with reps 1 to reps on both sides, all alike, and three data
// lines: a table longer and wider than a small window shows.
inline std::string ManyReps(int reps) {
  std::string text = "Key Number\r\n2\r\n3\r\n4\r\n5\r\n";
  for (int e = 1; e <= reps; ++e) {
    text += std::to_string(e) +
            ", 10, 20, 0.1, 0.2, 1, 1, 100, 100, 1608336000.5, 1608336000.5, "
            "0,0,0,0,0,0,0,0,0,0, 0, 0, 0, 0\r\n";
  }
  return text +
         "0\r\nheader\r\n"
         "1608336000.00, 1, 0.5, 1, 10, 1, 0.5, 1, 10\r\n"
         "1608336000.01, 1, 0.5, 1, 10, 1, 0.5, 1, 10\r\n"
         "1608336000.02, 1, 0.5, 1, 10, 1, 0.5, 1, 10\r\n";
}

}  // namespace t310::test
