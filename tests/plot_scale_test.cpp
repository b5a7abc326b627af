/*
 * Checks the arithmetic behind a plot's axes: widening data ranges, limiting how far a view may
 * narrow, mapping values to pixels, choosing and formatting ticks, and interpolating along a
 * segment. The tests are independent of one another and mostly walk a table of cases, with a trace
 * naming the row that failed. NiceTicks reports through two channels, returning its step and
 * filling the caller's vector, so its tests check both.
 */
#include "plot_scale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace t310 {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The reversed range kInf..-kInf is what a minimum and maximum search starts from and still holds
// when it met no value.
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(PlotScale, HalfSpanNeverOverflows) {
  EXPECT_EQ(HalfSpan(0, 10), 5);
  EXPECT_EQ(HalfSpan(-4, -2), 1);
  EXPECT_EQ(HalfSpan(3, 3), 0);
  // Here hi - lo would overflow to infinity, so each end has to be halved before subtracting.
  EXPECT_EQ(HalfSpan(-DBL_MAX, DBL_MAX), DBL_MAX);
}

// The margin is a fraction of the span, added at each end: 10..30 with 0.05 grows by 20 * 0.05 = 1
// to 9..31. A range too narrow to show is widened around its centre instead, without the margin:
// 3..3 gives 2.5..3.5, not 2.45..3.55.
TEST(PlotScale, ScaleRange) {
  const struct {
    const char* name;
    double lo, hi, margin;
    double wantLo, wantHi;
  } cases[] = {
      {"no data", kInf, -kInf, 0.05, 0, 1},
      {"NaN", kNaN, kNaN, 0, 0, 1},
      {"one value: half a unit either side", 3, 3, 0.05, 2.5, 3.5},
      {"a tenth of a millionth apart", 5, 5 + 1e-7, 0, 4.50000005, 5.50000005},
      {"two millionths apart: kept", 0, 2e-6, 0, 0, 2e-6},
      {"one huge value: a billionth of it either side", 1e12, 1e12, 0, 1e12 - 1000, 1e12 + 1000},
      {"no margin", -2, 7, 0, -2, 7},
      {"5 % of 20 either side", 10, 30, 0.05, 9, 31},
      {"half of 2 either side", -4, -2, 0.5, -5, -1},
      {"the margin stops at the largest doubles", -DBL_MAX, DBL_MAX, 0.05, -DBL_MAX, DBL_MAX},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [lo, hi] = ScaleRange(c.lo, c.hi, c.margin);
    // The tolerance is relative, so an expected 0 must be met exactly.
    EXPECT_NEAR(lo, c.wantLo, std::abs(c.wantLo) * 1e-15);
    EXPECT_NEAR(hi, c.wantHi, std::abs(c.wantHi) * 1e-15);
  }
}

TEST(PlotScale, TimeRangeReachesTheOriginWhenItIsNear) {
  const struct {
    const char* name;
    double lo, hi;
    std::optional<double> origin;
    double wantLo, wantHi;
  } cases[] = {
      {"first sample 0.4 ms after the origin", 0.0004, 13.18, 0, 0, 13.18},
      {"first sample before the origin: 0 already in", -0.0004, 13.18, 0, -0.0004, 13.18},
      {"data ending just before it", -13.18, -0.0003, 0, -13.18, 0},
      {"2 ms away: not reached", 0.002, 13, 0, 0.002, 13},
      {"no origin", 0.0004, 13.18, std::nullopt, 0.0004, 13.18},
      {"a NaN origin", 0.0004, 13.18, kNaN, 0.0004, 13.18},
      {"no data", kInf, -kInf, 0, 0, 1},
      {"one point: half a second either side", 0.0004, 0.0004, 0, -0.4996, 0.5004},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [lo, hi] = TimeRange(c.lo, c.hi, c.origin);
    EXPECT_DOUBLE_EQ(lo, c.wantLo);
    EXPECT_DOUBLE_EQ(hi, c.wantHi);
  }
}

// The larger of the two floors counts, then the range caps it: for 0..100 a millionth is only
// 1e-4, so 1e-3 wins.
TEST(PlotScale, MinimumSpan) {
  EXPECT_DOUBLE_EQ(MinimumSpan(0, 100), 1e-3);       // a thousandth
  EXPECT_DOUBLE_EQ(MinimumSpan(0, 1e6), 1);          // a millionth of the range
  EXPECT_DOUBLE_EQ(MinimumSpan(0, 0.0004), 0.0004);  // never more than the range
}

TEST(PlotScale, LinearMap) {
  const struct {
    double lo, hi, size, v, want;
  } cases[] = {
      {0, 10, 100, 0, 0},
      {0, 10, 100, 10, 100},
      {0, 10, 100, 2.5, 25},
      {0, 10, 100, -1, -10},
      {100, 200, 50, 150, 25},
      {-DBL_MAX, DBL_MAX, 200, -DBL_MAX, 0},
      {-DBL_MAX, DBL_MAX, 200, 0, 100},
      {-DBL_MAX, DBL_MAX, 200, DBL_MAX, 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.lo) + ".." + std::to_string(c.hi) + " at " + std::to_string(c.v));
    // LinearMap returns a callable that does not clamp: -1 on 0..10 over 100 pixels lands at -10.
    EXPECT_DOUBLE_EQ(LinearMap(c.lo, c.hi, c.size)(c.v), c.want);
  }
}

// Steps are 1, 2 or 5 times a power of ten, rounded up from width / maxCount, and ticks are
// multiples of the step. For -362.83..482.63 over 4 gaps, 211.4 rounds up to 500, which leaves
// only the tick 0, so the step drops to 200 and gives four.
TEST(PlotScale, NiceTicks) {
  const struct {
    const char* name;
    double lo, hi;
    int maxCount;
    double step;
    std::vector<double> ticks;
  } cases[] = {
      {"about 5 over 10: step 2", 0, 10, 5, 2, {0, 2, 4, 6, 8, 10}},
      {"about 10 over 10: step 1", 0, 10, 10, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {"10 / 3 rounds up to 5", 0, 10, 3, 5, {0, 5, 10}},
      // Steps of 5 and 10 would leave a single tick; a smaller one still
      // gives no more than maxCount + 1.
      {"ends between ticks", 0.3, 9.7, 4, 2, {2, 4, 6, 8}},
      {"a power scale", -362.83, 482.63, 4, 200, {-200, 0, 200, 400}},
      {"one gap asked for", 0.3, 0.7, 1, 0.2, {0.4, 0.6}},
      {"tenths", 0, 1, 5, 0.2, {0, 0.2, 0.4, 0.6, 0.8, 1}},
      {"-7..7 over 2: step 5", -7, 7, 2, 5, {-5, 0, 5}},
      {"thousands", 1200, 4800, 4, 1000, {2000, 3000, 4000}},
      {"no width", 1234, 1234, 5, 1, {}},
      {"an infinite end", 0, kInf, 5, 1, {}},
      {"a NaN end", kNaN, 1, 5, 1, {}},
      {"more than 201 ticks", 0, 1000, 1000, 1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> ticks{42};  // replaced
    EXPECT_DOUBLE_EQ(NiceTicks(c.lo, c.hi, c.maxCount, ticks), c.step);
    // Fatal, because the loop below indexes both vectors by the size of one.
    ASSERT_EQ(ticks.size(), c.ticks.size());
    for (std::size_t i = 0; i < ticks.size(); ++i) EXPECT_NEAR(ticks[i], c.ticks[i], 1e-12) << i;
  }
}

// Whatever the range, the ticks lie in it (to within rounding), each larger
// than the one before.
TEST(PlotScale, NiceTicksOfHostileRanges) {
  // Near 1e17 neighbouring doubles are 16 apart, so ticks at a finer step would round to equal
  // values and fail the strict increase checked below.
  const std::pair<double, double> ranges[] = {
      {-DBL_MAX, DBL_MAX}, {1e300, std::nextafter(1e300, kInf)},
      {1e17, 1e17 + 64},   {-1e-300, 1e-300},
      {0, DBL_MIN},
  };
  for (const auto& [lo, hi] : ranges) {
    for (int count : {0, 1, 5, 1000}) {
      SCOPED_TRACE(std::to_string(lo) + ".." + std::to_string(hi) + ", " + std::to_string(count));
      std::vector<double> ticks;
      const double step = NiceTicks(lo, hi, count, ticks);
      EXPECT_TRUE(step > 0 && std::isfinite(step));
      EXPECT_LE(ticks.size(), 201u);
      const double rounding = std::max(std::abs(lo), std::abs(hi)) * 1e-15;
      for (std::size_t i = 0; i < ticks.size(); ++i) {
        EXPECT_GE(ticks[i], lo - rounding);
        EXPECT_LE(ticks[i], hi + rounding);
        if (i > 0) {
          EXPECT_GT(ticks[i], ticks[i - 1]);
        }
      }
    }
  }
}

// Digits follows the step, not the value, so 0.6000000000000001 by 0.2 needs one decimal. It
// counts decimals while General is false and significant digits when it is true.
TEST(PlotScale, TickFormat) {
  const struct {
    double v, step;
    TickFormat format;
  } cases[] = {
      {2.5, 0.5, {2.5, false, 1}},
      {0.6000000000000001, 0.2, {0.6000000000000001, false, 1}},  // 3 * 0.2
      {0.05, 0.05, {0.05, false, 2}},
      {0.003, 0.001, {0.003, false, 3}},
      {2e-9, 1e-9, {2e-9, false, 9}},  // at most nine decimals
      {10, 2, {10, false, 0}},
      {-3000, 1000, {-3000, false, 0}},
      {999999999999999, 1, {999999999999999, false, 0}},
      {-1e-17, 0.1, {0, false, 1}},  // rounding noise around zero is no "-0"
      {-0.0, 5, {0, false, 0}},
      // Six significant digits from 1e15 and for steps under 1e-9.
      {1e15, 1e14, {1e15, true, 6}},
      {-2.5e15, 5e14, {-2.5e15, true, 6}},
      {3e-10, 1e-10, {3e-10, true, 6}},
  };
  for (const auto& c : cases) {
    // Streamed, since the six fixed decimals of std::to_string would show 3e-10 as 0.000000.
    SCOPED_TRACE(::testing::Message() << c.v << " by " << c.step);
    const TickFormat f = TickFormatOf(c.v, c.step);
    EXPECT_EQ(f.Value, c.format.Value);
    // -0.0 compares equal to 0, so only the sign bit reveals a zero that would print as "-0".
    EXPECT_FALSE(std::signbit(f.Value) && f.Value == 0);
    EXPECT_EQ(f.General, c.format.General);
    EXPECT_EQ(f.Digits, c.format.Digits);
  }
}

// The arguments are the segment's two points, then x. From (0, 10) to (4, 2) the slope is -2,
// giving 8 at x = 1. Beyond either end the nearer point's y holds.
TEST(PlotScale, LineYAt) {
  EXPECT_DOUBLE_EQ(LineYAt(0, 0, 10, 100, 2.5), 25);
  EXPECT_DOUBLE_EQ(LineYAt(0, 10, 4, 2, 1), 8);
  EXPECT_DOUBLE_EQ(LineYAt(0, 0, 10, 100, -5), 0);    // x before the segment
  EXPECT_DOUBLE_EQ(LineYAt(0, 0, 10, 100, 20), 100);  // x after it
  EXPECT_DOUBLE_EQ(LineYAt(3, 7, 3, 9, 3), 8);        // no width: halfway
}

}  // namespace
}  // namespace t310
