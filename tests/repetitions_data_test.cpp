// What both repetitions windows show, from a real repair of the run fixture
// and of a file with gaps, checked once here against the shared
// expectations (repetitions_expectations.h).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recording_progress.h"
#include "repair_report.h"
#include "repetitions_expectations.h"
#include "repetitions_plots.h"
#include "repetitions_texts.h"
#include "run_fixture.h"
#include "test_files.h"
#include "unix_time.h"

namespace t310 {
namespace {

using test::RecordingProgress;
using test::TempDir;
using test::WriteFile;

// GoogleTest builds a new fixture object for each test, so every test repairs its file in a
// TempDir of its own and two tests can both write "run.csv".
class RepetitionsDataTest : public ::testing::Test {
 protected:
  // Writes the bytes to a real file and runs the whole engine over it, so the tests see the
  // details as ProcessFile fills them in through its last argument. The outcome is checked with
  // EXPECT because ASSERT returns without a value and would not compile in a function that returns
  // one. A failed repair is therefore reported, but the calling test goes on with whatever the
  // details hold.
  RepairDetails Repair(const std::string& name, std::string_view bytes) {
    WriteFile(dir / name, bytes);
    RepairEngine engine;
    RecordingProgress progress;
    RepairDetails d;
    EXPECT_EQ(engine.ProcessFile(dir / name, EchoSettings{.Time = {0, "."}}, progress, &d).Outcome,
              RunOutcome::Done);
    return d;
  }

  TempDir dir;
};

// Rows count from 0, so row 0 is rep 1. Both lookups use at(), which throws on a bad index, and
// GoogleTest reports that as a failure instead of the test reading past the end. The result refers
// into rows, so rows must outlive it.
const RepTableCell& CellAt(const std::vector<std::vector<RepTableCell>>& rows, int row, Side side,
                           ReportField field, bool recomputed) {
  return rows.at(static_cast<std::size_t>(row))
      .at(static_cast<std::size_t>(RepValueColumn(side, field, recomputed)));
}

TEST_F(RepetitionsDataTest, TextsOfTheFixture) {
  const RepairDetails d = Repair("run.csv", test::kSource);
  EXPECT_EQ(RepetitionsTitle(d), test::kExpectedRepetitionsCaptionOfRun);
  EXPECT_EQ(RepetitionsSummary(d), test::kExpectedSummaryOfRun);
  EXPECT_EQ(PlotFileTitle(d), test::kExpectedFileLineOfRun);
  EXPECT_EQ(ImageFileName(d), test::kExpectedImageNameOfRun);
  EXPECT_EQ(std::string(kZoomHint), test::kExpectedZoomHint);
  EXPECT_EQ(std::string(kLeftPlotTitle), test::kExpectedLeftPlotTitle);
  EXPECT_EQ(std::string(kRightPlotTitle), test::kExpectedRightPlotTitle);
  EXPECT_EQ(std::string(kTimeAxisTitle), test::kExpectedTimeAxisTitle);
  // Both lists are turned into strings so that the comparison looks at characters; the expected
  // texts are plain char pointers, which would compare by address.
  std::vector<std::string> key;
  for (const KeyEntry& entry : RepetitionsKey()) key.push_back(entry.Text);
  EXPECT_EQ(key, std::vector<std::string>(test::kExpectedKeyTexts.begin(),
                                          test::kExpectedKeyTexts.end()));
}

TEST_F(RepetitionsDataTest, TableOfTheFixture) {
  const RepairDetails d = Repair("run.csv", test::kSource);
  const std::vector<std::string> titles = RepTableTitles(UnitsOf(d));
  EXPECT_EQ(titles, std::vector<std::string>(test::kExpectedTableTitlesOfRun.begin(),
                                             test::kExpectedTableTitlesOfRun.end()));
  const auto rows = RepTableRows(BuildReport(d));
  // Has to stop the test on a mismatch, as the row numbers in the expectations below are valid
  // only for this count.
  ASSERT_EQ(static_cast<int>(rows.size()), test::kExpectedTableRowsOfRun);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    ASSERT_EQ(static_cast<int>(rows[r].size()), kRepTableColumnCount);
    EXPECT_EQ(rows[r][0].Text, std::to_string(r + 1));
    EXPECT_EQ(rows[r][0].Mark, CellMark::Plain);
  }
  for (const test::ExpectedCells& e : test::kExpectedCellsOfRun) {
    SCOPED_TRACE("row " + std::to_string(e.row) + " column " +
                 std::to_string(RepValueColumn(e.side, e.field, false)));
    const RepTableCell& source = CellAt(rows, e.row, e.side, e.field, false);
    const RepTableCell& recomputed = CellAt(rows, e.row, e.side, e.field, true);
    EXPECT_EQ(source.Text, e.source);
    EXPECT_EQ(recomputed.Text, e.recomputed);
    // One side is wrapped in std::string to compare text, not pointers. Row 0 left power, "500.0"
    // against "450.0", must give Replaced and Recomputed with the note; row 1 right power,
    // "9999.9" twice, must leave both cells Plain and the note empty.
    const bool changed = std::string(e.source) != e.recomputed;
    EXPECT_EQ(source.Mark, changed ? CellMark::Replaced : CellMark::Plain);
    EXPECT_EQ(recomputed.Mark, changed ? CellMark::Recomputed : CellMark::Plain);
    EXPECT_EQ(recomputed.Note, changed ? test::kExpectedChangedNote : "");
  }
  // Goes through all of kReportFields for this one row, and so also reaches cells that
  // kExpectedCellsOfRun leaves out, such as the left force.
  for (ReportField field : kReportFields) {
    EXPECT_EQ(
        CellAt(rows, test::kExpectedAllChangedRow, test::kExpectedUnchangedSideOfRow, field, true)
            .Mark,
        CellMark::Plain);
    EXPECT_EQ(CellAt(rows, test::kExpectedAllChangedRow, Side::Left, field, true).Mark,
              CellMark::Recomputed);
  }
  EXPECT_EQ(kReplacedCellColor, test::kExpectedReplacedColor);
  EXPECT_EQ(kRecomputedCellColor, test::kExpectedRecomputedColor);
  EXPECT_EQ(kMissingCellTextColor, test::kExpectedMissingColor);
}

TEST_F(RepetitionsDataTest, TableWithGaps) {
  const RepairDetails d = Repair("gaps.csv", test::kGapsSource);
  const auto rows = RepTableRows(BuildReport(d));
  ASSERT_EQ(static_cast<int>(rows.size()), test::kExpectedGapsRows);
  // The loop passes over cells with any other text, so a dash that failed to appear would go
  // unnoticed there; the total compared after the loop catches it.
  int dashes = 0;
  for (const auto& row : rows) {
    // Column 0 is the rep number and is never a dash. From column 1 on, source and recomputed
    // alternate, so odd columns are source and even ones recomputed: a dash in column 1 needs the
    // note about the rep line, one in column 2 the note about the row.
    for (int column = 1; column < kRepTableColumnCount; ++column) {
      const RepTableCell& cell = row[static_cast<std::size_t>(column)];
      if (cell.Text != test::kExpectedMissingText) continue;
      ++dashes;
      EXPECT_EQ(cell.Mark, CellMark::Missing);
      EXPECT_EQ(cell.Note,
                column % 2 == 0 ? test::kExpectedNoRowNote : test::kExpectedNoRepLineNote);
    }
  }
  EXPECT_EQ(dashes, test::kExpectedGapsDashes);
  // A dash on one side still leaves the other side's value marked as a change: rep 1 has "-" and
  // "70.0", so 70.0 is Recomputed, and rep 3 has "30.0" and "-", so 30.0 is Replaced.
  const test::ExpectedCells& added = test::kExpectedGapsAdded;
  EXPECT_EQ(CellAt(rows, added.row, added.side, added.field, true).Text, added.recomputed);
  EXPECT_EQ(CellAt(rows, added.row, added.side, added.field, true).Mark, CellMark::Recomputed);
  const test::ExpectedCells& dropped = test::kExpectedGapsDropped;
  EXPECT_EQ(CellAt(rows, dropped.row, dropped.side, dropped.field, false).Text, dropped.source);
  EXPECT_EQ(CellAt(rows, dropped.row, dropped.side, dropped.field, false).Mark, CellMark::Replaced);
}

TEST_F(RepetitionsDataTest, PlotsOfTheFixture) {
  const RepairDetails d = Repair("run.csv", test::kSource);
  for (const test::ExpectedSideCurves& e : test::kExpectedCurvesOfRun) {
    SCOPED_TRACE(e.side == Side::Left ? "left" : "right");
    const std::vector<PlotCurve> curves = SideCurves(d, e.side);
    ASSERT_EQ(curves.size(), 2u);
    // The index is curve and axis at once: 0 is position, 1 is power. The ASSERTs on the sizes
    // protect the unchecked indexing that follows them.
    for (int c = 0; c < 2; ++c) {
      EXPECT_EQ(curves[c].Axis, c);
      EXPECT_EQ(curves[c].Name, test::kExpectedScaleTitlesOfRun[c]);
      EXPECT_EQ(curves[c].Color, c == 0 ? kPositionColor : kPowerColor);
      ASSERT_EQ(curves[c].X.size(), test::kExpectedTimesOfRun.size());
      const std::vector<double>& y = c == 0 ? e.position : e.power;
      ASSERT_EQ(curves[c].Y.size(), y.size());
      for (std::size_t i = 0; i < y.size(); ++i) {
        // Times get a wider tolerance than values because they are differences from the first
        // sample: doubles near 1608336000 lie about 2.4e-7 apart, so differences of such times
        // cannot be held to 1e-9.
        EXPECT_NEAR(curves[c].X[i], test::kExpectedTimesOfRun[i], 1e-6) << i;
        EXPECT_NEAR(curves[c].Y[i], y[i], 1e-9) << i;
      }
    }
    // Picks this side's marks in table order, and the comparison goes by index, so SideMarks must
    // return them in that order too. For the left side that is close 1, peak 1, close 2; the
    // second rep has no peak and so adds a single mark.
    std::vector<const test::ExpectedMark*> expected;
    for (const test::ExpectedMark& m : test::kExpectedMarksOfRun) {
      if (m.side == e.side) expected.push_back(&m);
    }
    const std::vector<PlotMark> marks = SideMarks(d, e.side);
    ASSERT_EQ(marks.size(), expected.size());
    for (std::size_t i = 0; i < marks.size(); ++i) {
      SCOPED_TRACE("mark " + std::to_string(i));
      EXPECT_EQ(marks[i].Kind, expected[i]->kind);
      EXPECT_EQ(marks[i].Curve, expected[i]->curve);
      EXPECT_NEAR(marks[i].X, expected[i]->x, 1e-6);
      EXPECT_NEAR(marks[i].Y, expected[i]->y, 1e-9);
      EXPECT_EQ(marks[i].Label, expected[i]->label);
    }
  }
}

// Both sides on one scale per quantity spanning both sides' data, unless
// each keeps its own.
TEST_F(RepetitionsDataTest, SharedScalesSpanBothSides) {
  const RepairDetails d = Repair("run.csv", test::kSource);
  PlotModel left, right;
  left.SetCurves(SideCurves(d, Side::Left));
  right.SetCurves(SideCurves(d, Side::Right));
  const FileUnits units = UnitsOf(d);
  // Left power runs from -125 to 450 and right power from 0 to 360, so the shared span is -125 to
  // 450. The pairs are compared exactly, which means the extremes of the data with no margin
  // added.
  EXPECT_EQ(SharedScaleData(left, right, 1, units, false), std::make_pair(-125.0, 450.0));
  EXPECT_EQ(SharedScaleData(left, right, 0, units, false), std::make_pair(0.0, 0.3));
  // With each side on its own scale there is no common span, which is reported as nullopt and not
  // as an empty range.
  EXPECT_EQ(SharedScaleData(left, right, 1, units, true), std::nullopt);
}

// The folder is dropped and a bare name stays as it is. In the last case the lone byte 0xFC is not
// valid UTF-8, so it is read as the Latin-1 letter and comes out as the two bytes C3 BC.
TEST(RepetitionsTexts, ShownFileNames) {
  EXPECT_EQ(ShownFileName("/data/run.csv"), "run.csv");
  EXPECT_EQ(ShownFileName("run.csv"), "run.csv");
  // Bytes that are no UTF-8 show as Latin-1.
  EXPECT_EQ(ShownFileName("/data/M\xfcller.csv"), "M\xc3\xbcller.csv");
}

}  // namespace
}  // namespace t310
