#include "rep_detector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "datadefs.h"

namespace t310 {
namespace {

// One sample as one side sees it. A zero record stands for the all-zero slot of
// a non-sample line.
struct Move {
  double position;
  double power;
  bool zeroRecord = false;
};

const Move kZeroRecord{0.0, 0.0, true};

// The other side's fields while one side moves: position 0 never closes a rep,
// and the high power shows up if the sides' fields are mixed up.
constexpr double kIdleForce = -1.0;
constexpr double kIdleVelocity = -2.0;
constexpr double kIdlePower = 7777.0;

// Sample i gets time 1000 + i, force 100 + i and velocity 0.5 + i on the moving
// side, so a summary shows which sample it was taken from.
TSample MovingSample(Side side, int i, const Move& m) {
  if (m.zeroRecord) return ZeroSample;
  TSample s{};
  s.DateTime = 1000.0 + i;
  s.LeftAccel = -3.0;
  s.RightAccel = -4.0;
  const bool left = side == Side::Left;
  (left ? s.LeftForce : s.RightForce) = 100.0 + i;
  (left ? s.LeftPosition : s.RightPosition) = m.position;
  (left ? s.LeftVelocity : s.RightVelocity) = 0.5 + i;
  (left ? s.LeftPower : s.RightPower) = m.power;
  (left ? s.RightForce : s.LeftForce) = kIdleForce;
  (left ? s.RightVelocity : s.LeftVelocity) = kIdleVelocity;
  (left ? s.RightPower : s.LeftPower) = kIdlePower;
  return s;
}

std::vector<TSample> MovingSamples(Side side, const std::vector<Move>& moves) {
  std::vector<TSample> samples;
  for (std::size_t i = 0; i < moves.size(); ++i) {
    samples.push_back(MovingSample(side, static_cast<int>(i), moves[i]));
  }
  return samples;
}

// Values no detection produces, different in every entry and table, so that
// any entry or field a detection must leave alone can be checked.
TRepSummary Sentinel(int table, int entry) {
  const double base = 10000.0 * (table + 1) + entry;
  return {base + 0.1, base + 0.2, base + 0.3, base + 0.4, base + 0.5, base + 0.6, base + 0.7};
}

RepTable SentinelTable(int table) {
  RepTable t;
  for (int e = 0; e < MaxReps; ++e) t[static_cast<std::size_t>(e)] = Sentinel(table, e);
  return t;
}

void ExpectSummary(const TRepSummary& actual, const TRepSummary& expected,
                   const std::string& what) {
  SCOPED_TRACE(what);
  EXPECT_DOUBLE_EQ(actual.PeakPowerTime, expected.PeakPowerTime);
  EXPECT_EQ(actual.PeakPowerForce, expected.PeakPowerForce);
  EXPECT_EQ(actual.PeakPowerPosition, expected.PeakPowerPosition);
  EXPECT_EQ(actual.PeakPowerVelocity, expected.PeakPowerVelocity);
  EXPECT_EQ(actual.PeakPower, expected.PeakPower);
  EXPECT_EQ(actual.TotalWork, expected.TotalWork);
  EXPECT_EQ(actual.ReactionTime, expected.ReactionTime);
}

void ExpectUntouched(const RepTable& t, int table, int from, const std::string& what) {
  for (int e = from; e < MaxReps; ++e) {
    ExpectSummary(t[static_cast<std::size_t>(e)], Sentinel(table, e),
                  what + " entry " + std::to_string(e));
  }
}

// A side's closed rep over a table entry that held `before`: the peak-power
// fields come from the peak sample, the rest stay.
TRepSummary Closed(const TRepSummary& before, double time, double force, double position,
                   double velocity, double power) {
  TRepSummary s = before;
  s.PeakPowerTime = time + PeakTimeOffset;
  s.PeakPowerForce = force;
  s.PeakPowerPosition = position;
  s.PeakPowerVelocity = velocity;
  s.PeakPower = power;
  return s;
}

// Peak taken from MovingSample(side, i, move); i < 0 is the zero record.
TRepSummary ClosedFromMove(const TRepSummary& before, int i, const Move& m) {
  if (i < 0 || m.zeroRecord) return Closed(before, 0.0, 0.0, 0.0, 0.0, 0.0);
  return Closed(before, 1000.0 + i, 100.0 + i, m.position, 0.5 + i, m.power);
}

TEST(RepDetector, FullRepTakesTheWholePeakSampleOfItsSide) {
  // Positions 0.0, 0.5, 0.3, 0.0 with powers 0, 900, 200, 0 on the left: the
  // rise to 0.5 opens a rep, the fall to 0.3 closes it with the 900 sample,
  // and the fall to 0.0 only moves the anchor.
  std::vector<TSample> samples(4, ZeroSample);
  const double positions[] = {0.0, 0.5, 0.3, 0.0};
  const double powers[] = {0.0, 900.0, 200.0, 0.0};
  for (int i = 0; i < 4; ++i) {
    TSample& s = samples[static_cast<std::size_t>(i)];
    s.DateTime = 1608336000.0 + 0.25 * i;
    s.LeftForce = 300.0 + i;
    s.LeftPosition = positions[i];
    s.LeftVelocity = 1.5 + i;
    s.LeftPower = powers[i];
    s.LeftAccel = 9.0;
    s.RightForce = -50.0;
    s.RightVelocity = -0.25;
    s.RightPower = 5000.0;
    s.RightAccel = 8.0;
  }
  RepTable left = SentinelTable(0);
  RepTable right = SentinelTable(1);

  RepDetector detector;
  const DetectionResult result = detector.Detect(samples, left, right);

  EXPECT_EQ(result.RowCount, 1);
  EXPECT_FALSE(result.Overflow.has_value());
  const TRepSummary before = Sentinel(0, 1);
  ExpectSummary(left[1],
                {1608336000.2501, 301.0, 0.5, 2.5, 900.0, before.TotalWork, before.ReactionTime},
                "left entry 1");
  ExpectSummary(left[0], Sentinel(0, 0), "left entry 0");
  ExpectUntouched(left, 0, 2, "left");
  ExpectUntouched(right, 1, 0, "right");

  const DetectorSideState& l = detector.State(Side::Left);
  EXPECT_EQ(l.FRepCount, 1);
  EXPECT_FALSE(l.FInRep);
  EXPECT_TRUE(l.FFalling);
  EXPECT_FALSE(l.FRising);
  EXPECT_EQ(l.FTrack.LeftPosition, 0.0);
  EXPECT_EQ(l.FTrack.DateTime, 1608336000.75);
  EXPECT_EQ(detector.State(Side::Right).FRepCount, 0);
}

struct DetectCase {
  const char* name;
  std::vector<Move> moves;
  // Sample index of each closed rep's peak in order; -1 is the zero record.
  std::vector<int> peaks;
};

// Every case runs once on each side, with the other side idle. Each trace
// names the anchor a after each sample; band = 0.039.
const std::vector<DetectCase>& DetectCases() {
  static const std::vector<DetectCase> cases{
      {"FullRep", {{0.0, 0}, {0.5, 900}, {0.3, 200}, {0.0, 0}}, {1}},
      // a stays 0 in start state; -0.3 and -0.6 are falls with no rep open.
      {"FallBeforeAnyRiseClosesNothing", {{0.02, 50}, {-0.3, 60}, {-0.6, 70}}, {}},
      // Start state: 0.03 leaves a at 0, so 0.06 is a rise and -0.1 closes.
      // Had a followed to 0.03, 0.06 would be inside the band and no rep open.
      {"StartStateKeepsTheAnchorAtZero", {{0.03, 10}, {0.06, 20}, {-0.1, 5}}, {1}},
      // 0 + band is inside the band: no rep opens, so -0.001 closes nothing
      // (had it opened, a = 0.039 and -0.001 < 0.039 - 0.039 would close).
      {"RiseToTheBandEdgeOpensNothing", {{0.0 + PositionBand, 10}, {-0.001, 5}}, {}},
      // One step past the edge opens; then a - band is one ulp above 0.
      {"RisePastTheBandEdgeOpens",
       {{std::nextafter(0.0 + PositionBand, 1.0), 10}, {-0.001, 5}},
       {0}},
      // a = 0.5 while rising; 0.5 - band is inside the band.
      {"FallToTheBandEdgeClosesNothing", {{0.5, 900}, {0.5 - PositionBand, 100}}, {}},
      {"FallPastTheBandEdgeCloses",
       {{0.5, 900}, {std::nextafter(0.5 - PositionBand, 0.0), 100}},
       {0}},
      // Falling with a = 0.1: 0.1 + band is inside the band and opens nothing,
      // so 0.099 only moves a down (had a rep opened at a = 0.139, 0.099
      // would close a second one).
      {"RiseToTheBandEdgeWhileFallingOpensNothing",
       {{0.5, 900}, {0.1, 100}, {0.1 + PositionBand, 300}, {0.099, 50}},
       {0}},
      // 0.47 is a wobble of 0.03 against the rise: no close; 0.6 rises on,
      // 0.2 closes with the 950 sample. 0.23 wobbles against the fall: no new
      // rep, so the fall to 0.1 closes nothing.
      {"WobbleOfThreeHundredthsNeitherClosesNorStarts",
       {{0.5, 900}, {0.47, 950}, {0.6, 100}, {0.2, 50}, {0.23, 60}, {0.1, 40}},
       {1}},
      // The wobble to 0.47 leaves a at 0.5, so 0.45 < 0.461 closes (from
      // a = 0.47 it would not: 0.45 > 0.431).
      {"WobbleAgainstARiseKeepsTheAnchor", {{0.5, 900}, {0.47, 10}, {0.45, 20}}, {0}},
      // Rising: a follows 0.1, 0.13, 0.16, 0.19 by less than the band each,
      // so 0.14 < 0.19 - 0.039 closes with the last (highest) power.
      {"AnchorFollowsARiseInsideTheBand",
       {{0.1, 10}, {0.13, 20}, {0.16, 30}, {0.19, 40}, {0.14, 5}},
       {3}},
      // Falling after the close at 0.14: a follows 0.12, 0.10, 0.08, so 0.125
      // > 0.08 + 0.039 opens rep 2 and 0.0 closes it. Its peak is the 50
      // sample: the highest since the close, the falling samples included.
      {"AnchorFollowsAFallInsideTheBand",
       {{0.5, 900}, {0.14, 10}, {0.12, 20}, {0.10, 30}, {0.08, 40}, {0.125, 50}, {0.0, 5}},
       {0, 5}},
      // The zero records' position 0.0 falls below a - band and closes.
      {"ZeroRecordsTakePartAndClose", {{0.5, 900}, kZeroRecord, {0.6, 100}, kZeroRecord}, {0, 2}},
      // No power above 0: the peak stays the zero record (an equal power does
      // not replace it), also after the reset at the first close.
      {"NoPositivePowerClosesWithTheZeroRecord",
       {{0.0, 0}, {0.5, 0}, {0.3, -5}, {0.6, -1}, {0.2, -2}},
       {-1, -1}},
      {"EqualPowerKeepsTheEarlierPeak", {{0.0, 0}, {0.5, 900}, {0.6, 900}, {0.2, 0}}, {1}},
      // Rep 1 closes at sample 2 (its 800 is not above 900, and the reset
      // after the close drops it). Rep 2's peak is sample 3 on the fall before
      // its rise; rep 3's is its own closing sample 7, counted before the close.
      {"PeakIsResetAtEachClose",
       {{0.0, 0}, {0.5, 900}, {0.3, 800}, {0.0, 300}, {0.5, 100}, {0.2, 50}, {0.6, 10}, {0.1, 20}},
       {1, 3, 7}},
      // The rise to 0.7 opens rep 2, which the samples never close.
      {"RepStillOpenAtTheEndIsNotWritten", {{0.5, 900}, {0.0, 10}, {0.7, 300}}, {0}},
  };
  return cases;
}

class RepDetectorCases : public ::testing::TestWithParam<std::tuple<DetectCase, Side>> {};

TEST_P(RepDetectorCases, ClosesRepsWithTheirPeaks) {
  const auto& [c, side] = GetParam();
  const int moving = static_cast<int>(side);
  const int idle = 1 - moving;
  RepTable tables[2] = {SentinelTable(0), SentinelTable(1)};

  RepDetector detector;
  const DetectionResult result =
      detector.Detect(MovingSamples(side, c.moves), tables[0], tables[1]);

  const int reps = static_cast<int>(c.peaks.size());
  EXPECT_EQ(result.RowCount, reps);
  EXPECT_FALSE(result.Overflow.has_value());
  EXPECT_EQ(detector.State(side).FRepCount, reps);
  for (int e = 1; e <= reps; ++e) {
    const int peak = c.peaks[static_cast<std::size_t>(e - 1)];
    const Move m = peak < 0 ? kZeroRecord : c.moves[static_cast<std::size_t>(peak)];
    ExpectSummary(tables[moving][static_cast<std::size_t>(e)],
                  ClosedFromMove(Sentinel(moving, e), peak, m), "entry " + std::to_string(e));
  }
  ExpectSummary(tables[moving][0], Sentinel(moving, 0), "entry 0");
  ExpectUntouched(tables[moving], moving, reps + 1, "moving side");
  ExpectUntouched(tables[idle], idle, 0, "idle side");
}

INSTANTIATE_TEST_SUITE_P(RepDetector, RepDetectorCases,
                         ::testing::Combine(::testing::ValuesIn(DetectCases()),
                                            ::testing::Values(Side::Left, Side::Right)),
                         [](const ::testing::TestParamInfo<RepDetectorCases::ParamType>& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) == Side::Left ? "_Left" : "_Right");
                         });

struct LogCase {
  std::string name;
  std::vector<Move> moves;
  std::vector<ClosedRep> closed;  // of the moving side
};

// Closing and peak slots traced by hand with band 0.039 (see DetectCases).
const std::vector<LogCase>& LogCases() {
  static const std::vector<LogCase> cases{
      {"FullRep", {{0.0, 0}, {0.5, 900}, {0.3, 200}, {0.0, 0}}, {{2, 1}}},
      {"ZeroRecordsClose", {{0.5, 900}, kZeroRecord, {0.6, 100}, kZeroRecord}, {{1, 0}, {3, 2}}},
      // No sample above the zero record's power: no peak slot.
      {"NoPositivePower",
       {{0.0, 0}, {0.5, 0}, {0.3, -5}, {0.6, -1}, {0.2, -2}},
       {{2, std::nullopt}, {4, std::nullopt}}},
      // The closing sample 7 is its own rep's peak.
      {"PeakIsResetAtEachClose",
       {{0.0, 0}, {0.5, 900}, {0.3, 800}, {0.0, 300}, {0.5, 100}, {0.2, 50}, {0.6, 10}, {0.1, 20}},
       {{2, 1}, {5, 3}, {7, 7}}},
  };
  return cases;
}

TEST(RepDetector, LogNamesTheClosingAndThePeakSlotAndChangesNothing) {
  for (const LogCase& c : LogCases()) {
    for (Side side : kSides) {
      SCOPED_TRACE(c.name + (side == Side::Left ? " left" : " right"));
      const int moving = static_cast<int>(side);
      const std::vector<TSample> samples = MovingSamples(side, c.moves);
      RepTable plain[2] = {SentinelTable(0), SentinelTable(1)};
      RepTable logged[2] = {SentinelTable(0), SentinelTable(1)};
      RepDetector detector;
      const DetectionResult without = detector.Detect(samples, plain[0], plain[1]);
      // A log left over from another detection is replaced.
      DetectionLog log;
      log[0].push_back({99, 98});
      log[1].push_back({97, std::nullopt});
      const DetectionResult with = detector.Detect(samples, logged[0], logged[1], &log);

      ASSERT_EQ(log[moving].size(), c.closed.size());
      for (std::size_t k = 0; k < c.closed.size(); ++k) {
        EXPECT_EQ(log[moving][k].CloseSample, c.closed[k].CloseSample) << "rep " << k + 1;
        EXPECT_EQ(log[moving][k].PeakSample, c.closed[k].PeakSample) << "rep " << k + 1;
      }
      EXPECT_TRUE(log[1 - moving].empty());
      EXPECT_EQ(with.RowCount, without.RowCount);
      for (int t = 0; t < 2; ++t) {
        for (int e = 0; e < MaxReps; ++e) {
          const auto i = static_cast<std::size_t>(e);
          ExpectSummary(logged[t][i], plain[t][i], "entry " + std::to_string(e));
        }
      }
    }
  }
}

TEST(RepDetector, OpenRepAtTheEndStaysInTheState) {
  RepTable left = SentinelTable(0);
  RepTable right = SentinelTable(1);
  RepDetector detector;
  detector.Detect(MovingSamples(Side::Left, {{0.5, 900}}), left, right);
  const DetectorSideState& l = detector.State(Side::Left);
  EXPECT_TRUE(l.FInRep);
  EXPECT_TRUE(l.FRising);
  EXPECT_EQ(l.FRepCount, 0);
  EXPECT_EQ(l.FPeak.LeftPower, 900.0);
}

TEST(RepDetector, EachDetectionStartsFromTheStartState) {
  RepTable left = SentinelTable(0);
  RepTable right = SentinelTable(1);
  RepDetector detector;
  // Leaves the left side rising with a rep open at a = 0.5.
  detector.Detect(MovingSamples(Side::Left, {{0.5, 900}}), left, right);
  // From the start state -0.03 is inside the band around 0; carried over,
  // it would close the open rep.
  const DetectionResult result =
      detector.Detect(MovingSamples(Side::Left, {{-0.03, 10}}), left, right);
  EXPECT_EQ(result.RowCount, 0);
  ExpectUntouched(left, 0, 0, "left");
  const DetectorSideState& l = detector.State(Side::Left);
  EXPECT_FALSE(l.FInRep);
  EXPECT_FALSE(l.FRising);
  EXPECT_FALSE(l.FFalling);
  EXPECT_EQ(l.FPeak.LeftPower, 10.0);
}

TEST(RepDetector, NoSamplesCloseNothing) {
  RepTable left = SentinelTable(0);
  RepTable right = SentinelTable(1);
  RepDetector detector;
  const DetectionResult result = detector.Detect({}, left, right);
  EXPECT_EQ(result.RowCount, 0);
  EXPECT_FALSE(result.Overflow.has_value());
  ExpectUntouched(left, 0, 0, "left");
  ExpectUntouched(right, 1, 0, "right");
}

TEST(RepDetector, SidesCloseDifferentCountsIndependently) {
  // Left: 0.5 rise, 0.0 close (peak s0), 0.6 rise, 0.0 close (peak s2).
  // Right: 0.4 rise, then 0.0 closes once (peak s1, its highest power); the
  // later zeros are falls with no rep open.
  const double leftPos[] = {0.5, 0.0, 0.6, 0.0};
  const double leftPow[] = {900, 10, 300, 20};
  const double rightPos[] = {0.4, 0.0, 0.0, 0.0};
  const double rightPow[] = {50, 70, 90, 95};
  std::vector<TSample> samples;
  for (int i = 0; i < 4; ++i) {
    TSample s{};
    s.DateTime = 2000.0 + i;
    s.LeftForce = 10.0 + i;
    s.LeftPosition = leftPos[i];
    s.LeftVelocity = 20.0 + i;
    s.LeftPower = leftPow[i];
    s.RightForce = 30.0 + i;
    s.RightPosition = rightPos[i];
    s.RightVelocity = 40.0 + i;
    s.RightPower = rightPow[i];
    samples.push_back(s);
  }
  RepTable left = SentinelTable(0);
  RepTable right = SentinelTable(1);
  RepDetector detector;
  const DetectionResult result = detector.Detect(samples, left, right);

  EXPECT_EQ(result.RowCount, 2);
  EXPECT_EQ(detector.State(Side::Left).FRepCount, 2);
  EXPECT_EQ(detector.State(Side::Right).FRepCount, 1);
  ExpectSummary(left[1], Closed(Sentinel(0, 1), 2000.0, 10.0, 0.5, 20.0, 900), "left 1");
  ExpectSummary(left[2], Closed(Sentinel(0, 2), 2002.0, 12.0, 0.6, 22.0, 300), "left 2");
  ExpectUntouched(left, 0, 3, "left");
  ExpectSummary(right[1], Closed(Sentinel(1, 1), 2001.0, 31.0, 0.0, 41.0, 70), "right 1");
  // Entry 2 of the right side keeps what the source put there.
  ExpectUntouched(right, 1, 2, "right");
}

// A rep table between guard entries, to see that nothing is written past it.
struct GuardedTable {
  std::array<TRepSummary, 4> before;
  RepTable table;
  std::array<TRepSummary, 4> after;
};

GuardedTable Guarded(int table) {
  GuardedTable g;
  g.table = SentinelTable(table);
  for (int i = 0; i < 4; ++i) {
    g.before[static_cast<std::size_t>(i)] = Sentinel(table + 2, i);
    g.after[static_cast<std::size_t>(i)] = Sentinel(table + 4, i);
  }
  return g;
}

void ExpectGuardsIntact(const GuardedTable& g, int table) {
  for (int i = 0; i < 4; ++i) {
    ExpectSummary(g.before[static_cast<std::size_t>(i)], Sentinel(table + 2, i), "guard before");
    ExpectSummary(g.after[static_cast<std::size_t>(i)], Sentinel(table + 4, i), "guard after");
  }
}

// `reps` up-and-down reps on the chosen sides: rep k rises at sample 2k - 2
// (power 1000, its peak) and closes at sample 2k - 1 (power 1). An idle side
// stays at position 0.
std::vector<TSample> Alternating(int reps, bool leftMoves, bool rightMoves) {
  std::vector<TSample> samples;
  for (int i = 0; i < 2 * reps; ++i) {
    const bool up = i % 2 == 0;
    TSample s{};
    s.DateTime = 1000.0 + i;
    s.LeftForce = 100.0 + i;
    s.RightForce = 200.0 + i;
    s.LeftPower = s.RightPower = up ? 1000.0 : 1.0;
    if (leftMoves) s.LeftPosition = up ? 0.5 : 0.0;
    if (rightMoves) s.RightPosition = up ? 0.5 : 0.0;
    samples.push_back(s);
  }
  return samples;
}

void ExpectAlternatingReps(const RepTable& t, int table, int reps, bool left) {
  for (int k = 1; k <= reps; ++k) {
    const int i = 2 * k - 2;
    ExpectSummary(
        t[static_cast<std::size_t>(k)],
        Closed(Sentinel(table, k), 1000.0 + i, (left ? 100.0 : 200.0) + i, 0.5, 0.0, 1000.0),
        "entry " + std::to_string(k));
  }
}

TEST(RepDetector, NinetyNineRepsFillTheTable) {
  GuardedTable left = Guarded(0);
  GuardedTable right = Guarded(1);
  RepDetector detector;
  const DetectionResult result =
      detector.Detect(Alternating(MaxReps - 1, true, false), left.table, right.table);
  EXPECT_EQ(result.RowCount, 99);
  EXPECT_FALSE(result.Overflow.has_value());
  ExpectAlternatingReps(left.table, 0, 99, true);
  ExpectGuardsIntact(left, 0);
}

TEST(RepDetector, HundredthRepOverflowsWithoutWritingPastTheTable) {
  for (Side side : kSides) {
    SCOPED_TRACE(side == Side::Left ? "left" : "right");
    const bool left = side == Side::Left;
    GuardedTable tables[2] = {Guarded(0), Guarded(1)};
    RepDetector detector;
    const DetectionResult result =
        detector.Detect(Alternating(MaxReps, left, !left), tables[0].table, tables[1].table);
    ASSERT_TRUE(result.Overflow.has_value());
    EXPECT_EQ(*result.Overflow, side);
    EXPECT_EQ(detector.State(side).FRepCount, 99);
    const int moving = static_cast<int>(side);
    ExpectAlternatingReps(tables[moving].table, moving, 99, left);
    ExpectGuardsIntact(tables[0], 0);
    ExpectGuardsIntact(tables[1], 1);
    ExpectUntouched(tables[1 - moving].table, 1 - moving, 0, "idle side");
  }
}

TEST(RepDetector, LeftIsProcessedBeforeRightOnEachSample) {
  // Both sides would close their 100th rep on the last sample. The left side
  // is processed first and overflows, so the detection stops before the
  // right side sees that sample.
  GuardedTable left = Guarded(0);
  GuardedTable right = Guarded(1);
  RepDetector detector;
  const DetectionResult result =
      detector.Detect(Alternating(MaxReps, true, true), left.table, right.table);
  ASSERT_TRUE(result.Overflow.has_value());
  EXPECT_EQ(*result.Overflow, Side::Left);
  ExpectAlternatingReps(left.table, 0, 99, true);
  ExpectAlternatingReps(right.table, 1, 99, false);
  ExpectGuardsIntact(left, 0);
  ExpectGuardsIntact(right, 1);
}

}  // namespace
}  // namespace t310
