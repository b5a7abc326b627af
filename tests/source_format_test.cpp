/*
 * Pins down how a source path becomes the corrected file's path, which lines count as samples, and
 * how sample and rep lines are split into fields. Most tests walk a table and print the input of a
 * failing case. The parsers are expected to give zeros for values a line lacks, not to report an
 * error.
 */
#include "source_format.h"

#include <gtest/gtest.h>

#include <string>

namespace t310 {
namespace {

// "/data/run.csv.bak" is cut at ".csv", so ".bak" is lost too. Without ".csv" the whole name goes:
// "run.txt" and "run" in one folder share one corrected path.
TEST(CorrectedFilePath, NameUpToTheFirstCsvThenFixed) {
  const struct {
    std::string source;
    std::string corrected;
  } cases[] = {
      {"/data/Run.CSV", "/data/RunFIXED.csv"},
      {"/data/run.csv.bak", "/data/runFIXED.csv"},
      {"/data/run.txt", "/data/FIXED.csv"},
      {"/data/run", "/data/FIXED.csv"},
      {"/data/a.cSv.b.csv", "/data/aFIXED.csv"},     // the first ".csv" counts
      {"/data.csv/run.txt", "/data.csv/FIXED.csv"},  // folders are not searched
      {"/data/.csv", "/data/FIXED.csv"},
      {"run.csv", "runFIXED.csv"},  // no folder
      {"/data/R\xc3\xa9sum\xc3\xa9.CSV",
       "/data/R\xc3\xa9sum\xc3\xa9"
       "FIXED.csv"},
      {"/data/run.\xc3\x87SV", "/data/FIXED.csv"},  // only A to Z are folded
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CorrectedFilePath(c.source), c.corrected) << c.source;
  }
}

// Characters count from 1, so at least seven must stand before the point.
TEST(IsSampleLine, FirstPointAtCharacterEightOrLater) {
  const struct {
    std::string line;
    bool sample;
  } cases[] = {
      {"1608336000.25, 1, 2", true},
      {"1234567.5", true},             // '.' is character 8
      {"123456.7, 1", false},          // '.' is character 7
      {"12.5, 1608336000.25", false},  // only the first '.' counts
      {"", false},
      {"1608336000, 5, 6", false},  // no '.' at all
      {"abcdefgh.", true},          // the test looks at nothing but the '.'
  };
  for (const auto& c : cases) EXPECT_EQ(IsSampleLine(c.line), c.sample) << c.line;
}

TEST(ParseSampleLine, LineOrderPutsTheAccelerationsLast) {
  // Each field gets a different number, so a swap cannot pass unseen.
  TSample s = ParseSampleLine("1608336000.25, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10");
  EXPECT_EQ(s.DateTime, 1608336000.25);
  EXPECT_EQ(s.LeftForce, 1);
  EXPECT_EQ(s.LeftPosition, 2);
  EXPECT_EQ(s.LeftVelocity, 3);
  EXPECT_EQ(s.LeftPower, 4);
  EXPECT_EQ(s.RightForce, 5);
  EXPECT_EQ(s.RightPosition, 6);
  EXPECT_EQ(s.RightVelocity, 7);
  EXPECT_EQ(s.RightPower, 8);
  EXPECT_EQ(s.LeftAccel, 9);
  EXPECT_EQ(s.RightAccel, 10);
}

// In ", x7" the skip passes the letter, 7 becomes the left value and nothing remains for the
// right.
TEST(ParseSampleLine, AccelerationsOnlyWhenSomethingIsLeft) {
  const struct {
    std::string tail;  // after nine values
    double leftAccel;
    double rightAccel;
  } cases[] = {
      {"", 0, 0},
      {", ", 0, 0},
      {",,, ;", 0, 0},
      {", abc", 0, 0},  // letters are skipped as well
      {", -1.5, 2.5", -1.5, 2.5},
      {", x7", 7, 0},
      {", 3", 3, 0},
      {", 1, 2, 3", 1, 2},
  };
  for (const auto& c : cases) {
    TSample s = ParseSampleLine("1608336000.5, 1, 2, 3, 4, 5, 6, 7, 8" + c.tail);
    // The tail directly follows the 8, so this shows it leaves the ninth value alone.
    EXPECT_EQ(s.RightPower, 8) << c.tail;
    EXPECT_EQ(s.LeftAccel, c.leftAccel) << c.tail;
    EXPECT_EQ(s.RightAccel, c.rightAccel) << c.tail;
  }
}

TEST(ParseRepLine, ValuesGoToTheirFieldsAndPeakVelocityIsDropped) {
  // After the rep number each value equals its position. Values 11 to 20 belong to neither summary
  // but must still be consumed, or 21 would not reach the left TotalWork.
  RepLine rep = ParseRepLine(
      "12, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24");
  EXPECT_EQ(rep.Number, 12);
  // These initialisers depend on the order in which TRepSummary declares its fields.
  const TRepSummary left{9, 7, 3, 5, 1, 21, 23};
  const TRepSummary right{10, 8, 4, 6, 2, 22, 24};
  // Field order: time, force, position, velocity, power, total work, reaction.
  auto fields = [](const TRepSummary& r) {
    return std::vector<double>{r.PeakPowerTime,     r.PeakPowerForce, r.PeakPowerPosition,
                               r.PeakPowerVelocity, r.PeakPower,      r.TotalWork,
                               r.ReactionTime};
  };
  EXPECT_EQ(fields(rep.Left), fields(left));
  EXPECT_EQ(fields(rep.Right), fields(right));
}

TEST(ParseRepLine, MissingValuesAreZero) {
  RepLine only = ParseRepLine("7");
  EXPECT_EQ(only.Number, 7);
  EXPECT_EQ(only.Left.PeakPower, 0);
  EXPECT_EQ(only.Right.ReactionTime, 0);

  // A run of separators makes no empty field: 0.5 is the third value after the number.
  RepLine three = ParseRepLine("3;;  450.5 ,, 440.25,0.5");
  EXPECT_EQ(three.Number, 3);
  EXPECT_EQ(three.Left.PeakPower, 450.5);
  EXPECT_EQ(three.Right.PeakPower, 440.25);
  EXPECT_EQ(three.Left.PeakPowerPosition, 0.5);
  EXPECT_EQ(three.Right.PeakPowerPosition, 0);
  EXPECT_EQ(three.Left.TotalWork, 0);

  // Number 0 does not tell an empty line or a heading from a written zero.
  for (const char* end : {"", "Rep data", "0, 5, 5", "  , 0"}) {
    EXPECT_EQ(ParseRepLine(end).Number, 0) << end;
  }
}

}  // namespace
}  // namespace t310
