#include "repair_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recording_progress.h"
#include "run_fixture.h"
#include "test_files.h"
#include "unix_time.h"

namespace t310 {
namespace {

using test::kSource;
using test::RecordingProgress;
using test::TempDir;
using test::WriteFile;

class RepairReportTest : public ::testing::Test {
 protected:
  RepairDetails Repair(const std::string& name, std::string_view bytes) {
    WriteFile(dir / name, bytes);
    RepairEngine engine;
    RecordingProgress progress;
    RepairDetails d;
    EXPECT_EQ(engine.ProcessFile(dir / name, EchoSettings{.Time = {0, "."}}, progress, &d).Outcome,
              RunOutcome::Done);
    EXPECT_TRUE(progress.warnings.empty());
    EXPECT_TRUE(progress.ioErrors.empty());
    return d;
  }

  TempDir dir;
};

// Worked out from the fixture's trace (run_fixture.h): times count from s0 at
// 1608336000.000; a recomputed time is its sample's plus 0.0001, written to
// the millisecond.
TEST_F(RepairReportTest, FixtureRowsBeforeAndAfter) {
  const RepairDetails d = Repair("run.csv", kSource);
  EXPECT_DOUBLE_EQ(TimeOrigin(d), 1608336000.0);

  const std::vector<ReportRow> rows = BuildReport(d);
  ASSERT_EQ(rows.size(), 2u);

  struct Expected {
    int entry;
    Side side;
    // power, position, velocity, force, time: before, then after
    std::array<const char*, 5> before, after;
  };
  const Expected expected[] = {
      {1,
       Side::Left,
       {"500.0", "0.5000", "1.2000", "800.000", "0.250"},
       {"450.0", "0.2000", "1.5000", "300.000", "0.020"}},
      {1,
       Side::Right,
       {"120.5", "0.2500", "0.8000", "700.000", "1.500"},
       {"360.0", "0.2000", "1.2000", "300.000", "0.020"}},
      // The zero record: its time 0.0001 is written as 0.000 and shown so,
      // not as an offset from s0.
      {2,
       Side::Left,
       {"610.0", "0.4500", "1.1000", "780.000", "2.125"},
       {"0.0", "0.0000", "0.0000", "0.000", "0.000"}},
      // The right side closed one rep only: entry 2 is written as read.
      {2,
       Side::Right,
       {"9999.9", "7.5000", "-3.2500", "12.000", "3.750"},
       {"9999.9", "7.5000", "-3.2500", "12.000", "3.750"}},
  };
  for (const Expected& e : expected) {
    const ReportRow& row = rows[static_cast<std::size_t>(e.entry - 1)];
    SCOPED_TRACE("entry " + std::to_string(e.entry) + (e.side == Side::Left ? " left" : " right"));
    EXPECT_EQ(row.Entry, e.entry);
    EXPECT_TRUE(row.InSource);
    EXPECT_TRUE(row.Written);
    for (int f = 0; f < kReportFieldCount; ++f) {
      const ReportValue& v = row.Value(e.side, static_cast<ReportField>(f));
      EXPECT_EQ(v.Before, e.before[static_cast<std::size_t>(f)]) << "field " << f;
      EXPECT_EQ(v.After, e.after[static_cast<std::size_t>(f)]) << "field " << f;
      EXPECT_EQ(v.Changed, v.Before != v.After) << "field " << f;
    }
  }
  EXPECT_TRUE(rows[0].Changed(Side::Left));
  EXPECT_TRUE(rows[0].Changed(Side::Right));
  EXPECT_TRUE(rows[1].Changed(Side::Left));
  EXPECT_FALSE(rows[1].Changed(Side::Right));
}

TEST_F(RepairReportTest, FixtureText) {
  const RepairDetails d = Repair("run.csv", kSource);
  // Columns are right-aligned to their headers (3, 11, 15, 12, 16 wide), two
  // blanks apart; a recomputed column is followed by " *" or two blanks, and
  // trailing blanks are dropped.
  const std::string expected =
      dir / "run.csv" + " -> " + dir / "runFIXED.csv" +
      "\n"
      "Reps closed: left 2, right 1; rep rows written: 2\n"
      "Rep  Left source  Left recomputed    Right source  Right recomputed\n"
      "  1        500.0            450.0 *         120.5             360.0 *\n"
      "  2        610.0              0.0 *        9999.9            9999.9\n"
      "* the recomputed peak power differs from the source\n";
  EXPECT_EQ(ReportText(d), expected);
}

// Rep lines for entries beyond the rows written, and rows written with no rep
// line of their own: the missing side of the comparison is "-".
TEST_F(RepairReportTest, EntriesMissingOnEitherSide) {
  // Rep lines 3 and 5 only; the left side closes two reps (rows 1 and 2, no
  // rep line for either), so entry 3 is read but not written, 4 is neither
  // (but lies below 5) and 5 is read only.
  const std::string source =
      "Key Number\r\n2\r\n3\r\n4\r\n5\r\n"
      "3, 30.0, 31.0, 0.3, 0.31, 1, 1, 3, 3, 1608336000.5, 1608336000.5, 0,0,0,0,0,0,0,0,0,0, "
      "0, 0, 0, 0\r\n"
      "5, 50.0, 51.0, 0.5, 0.51, 1, 1, 5, 5, 1608336000.5, 1608336000.5, 0,0,0,0,0,0,0,0,0,0, "
      "0, 0, 0, 0\r\n"
      "0\r\nheader\r\n"
      "1608336000.00, 1, 0.0, 1, 0, 1, 0, 1, 0\r\n"
      "1608336000.01, 1, 0.5, 1, 70, 1, 0, 1, 0\r\n"
      "1608336000.02, 1, 0.0, 1, 0, 1, 0, 1, 0\r\n"
      "1608336000.03, 1, 0.5, 1, 80, 1, 0, 1, 0\r\n"
      "1608336000.04, 1, 0.0, 1, 0, 1, 0, 1, 0\r\n";
  const RepairDetails d = Repair("gaps.csv", source);
  ASSERT_EQ(d.RowCount, 2);
  const std::vector<ReportRow> rows = BuildReport(d);
  ASSERT_EQ(rows.size(), 5u);

  struct Expected {
    bool inSource, written;
    const char *leftBefore, *leftAfter, *rightBefore, *rightAfter;
  };
  const Expected expected[] = {
      {false, true, "-", "70.0", "-", "0.0"},  {false, true, "-", "80.0", "-", "0.0"},
      {true, false, "30.0", "-", "31.0", "-"}, {false, false, "-", "-", "-", "-"},
      {true, false, "50.0", "-", "51.0", "-"},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE("entry " + std::to_string(i + 1));
    const Expected& e = expected[i];
    const ReportRow& row = rows[i];
    EXPECT_EQ(row.InSource, e.inSource);
    EXPECT_EQ(row.Written, e.written);
    EXPECT_EQ(row.Value(Side::Left, ReportField::Power).Before, e.leftBefore);
    EXPECT_EQ(row.Value(Side::Left, ReportField::Power).After, e.leftAfter);
    EXPECT_EQ(row.Value(Side::Right, ReportField::Power).Before, e.rightBefore);
    EXPECT_EQ(row.Value(Side::Right, ReportField::Power).After, e.rightAfter);
    EXPECT_EQ(row.Changed(Side::Left), i != 3);
  }
}

// The first sample lies 0.4 ms past a whole second and the peak sample 1.0345 s
// later, so the recomputed time 1608336001.0346 is written as ...001.035,
// exactly what the source's rep line holds: no field of the left side changed
// (unrounded, the two times would be 1.0346 and 1.0342 s from the first
// sample). The right side closes no rep; its zero time is kept and shown as
// the file holds it.
TEST_F(RepairReportTest, ValuesAreTheFilesTextsAndTimesKeepTheirDigits) {
  const std::string source =
      "Key Number\r\n2\r\n3\r\n4\r\n5\r\n"
      "1, 70.0, 0.0, 0.5, 0.0, 1.0, 0.0, 1.0, 0.0, 1608336001.035, 0.0, 0,0,0,0,0,0,0,0,0,0, "
      "0, 0, 0, 0\r\n"
      "0\r\nheader\r\n"
      "1608336000.0004, 1, 0.0, 1, 0, 1, 0, 1, 0\r\n"
      "1608336001.0345, 1, 0.5, 1, 70, 1, 0, 1, 0\r\n"
      "1608336002.0000, 1, 0.0, 1, 0, 1, 0, 1, 0\r\n";
  const RepairDetails d = Repair("same.csv", source);
  ASSERT_EQ(d.RowCount, 1);
  EXPECT_DOUBLE_EQ(TimeOrigin(d), 1608336000.0);
  const std::vector<ReportRow> rows = BuildReport(d);
  ASSERT_EQ(rows.size(), 1u);
  const std::array<const char*, kReportFieldCount> left{"70.0", "0.5000", "1.0000", "1.000",
                                                        "1.035"};
  const std::array<const char*, kReportFieldCount> right{"0.0", "0.0000", "0.0000", "0.000",
                                                         "0.000"};
  for (int f = 0; f < kReportFieldCount; ++f) {
    SCOPED_TRACE("field " + std::to_string(f));
    const ReportValue& l = rows[0].Value(Side::Left, static_cast<ReportField>(f));
    EXPECT_EQ(l.Before, left[static_cast<std::size_t>(f)]);
    EXPECT_EQ(l.After, left[static_cast<std::size_t>(f)]);
    EXPECT_FALSE(l.Changed);
    const ReportValue& r = rows[0].Value(Side::Right, static_cast<ReportField>(f));
    EXPECT_EQ(r.Before, right[static_cast<std::size_t>(f)]);
    EXPECT_EQ(r.After, right[static_cast<std::size_t>(f)]);
    EXPECT_FALSE(r.Changed);
  }
}

// Times before the first sample and times too large for the arithmetic.
TEST_F(RepairReportTest, TimesFarFromTheFirstSample) {
  const std::string source =
      "Key Number\r\n2\r\n3\r\n4\r\n5\r\n"
      "1, 1, 1, 1, 1, 1, 1, 1, 1, 1608335999.5, 2000000000000000000, 0,0,0,0,0,0,0,0,0,0, 0, 0, 0, "
      "0\r\n"
      "0\r\nheader\r\n"
      "1608336000.25, 1, 0.0, 1, 0, 1, 0, 1, 0\r\n";
  const RepairDetails d = Repair("far.csv", source);
  const std::vector<ReportRow> rows = BuildReport(d);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Value(Side::Left, ReportField::Time).Before, "-0.750");
  EXPECT_EQ(rows[0].Value(Side::Right, ReportField::Time).Before, "2E018");
}

TEST_F(RepairReportTest, NoRepsAndNoSamples) {
  const RepairDetails d = Repair("empty.csv", "Key Number\r\n2\r\n3\r\n4\r\n5\r\n0\r\n");
  EXPECT_DOUBLE_EQ(TimeOrigin(d), 0.0);
  EXPECT_TRUE(BuildReport(d).empty());
  EXPECT_EQ(ReportText(d), dir / "empty.csv" + " -> " + dir / "emptyFIXED.csv" +
                               "\nReps closed: left 0, right 0; rep rows written: 0\n"
                               "Rep  Left source  Left recomputed    Right source  Right "
                               "recomputed\n");
}

}  // namespace
}  // namespace t310
