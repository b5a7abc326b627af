#include "number_format.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>

namespace t310 {
namespace {

struct FixedCase {
  double value;
  int width;
  int precision;
  const char* expected;
};

// Expected texts worked out by hand from the two roundings: first to 18
// significant digits of the exact double, then at the p-th decimal with halves
// away from zero.
const FixedCase kFixedCases[] = {
    // Halves at the p-th decimal go away from zero (printf would give 2.2).
    {2.25, 3, 1, "2.3"},
    {-2.25, 3, 1, "-2.3"},
    {0.125, 4, 2, "0.13"},
    {0.375, 1, 2, "0.38"},
    {2.5, 0, 0, "3"},
    {0.5, 0, 0, "1"},
    {-0.5, 0, 0, "-1"},
    // 2.675 is 2.67499999999999982236..., 18 digits 2.67499999999999982.
    {2.675, 1, 2, "2.67"},
    // 1.005 is 1.00499999999999989341...
    {1.005, 1, 2, "1.00"},
    // -0.05 is -0.05000000000000000277...: a first dropped digit of 5.
    {-0.05, 3, 1, "-0.1"},
    // Double rounding: 1608336000.000349998474... has the 18 digits
    // 1608336000.00035000, whose 4th-decimal rounding goes up.
    {1608336000.00035, 7, 4, "1608336000.0004"},
    // 0.15 is 0.1499999999999999944..., 18 digits 0.149999999999999994.
    {0.15, 3, 1, "0.1"},
    // Carries through every digit.
    {9.99996, 1, 4, "10.0000"},
    {-999.96, 4, 1, "-1000.0"},
    {0.00005, 1, 4, "0.0001"},  // 5.00000000000000024e-5
    {0.0000499, 1, 4, "0.0000"},
    {0.000005, 1, 4, "0.0000"},  // first dropped digit is 0
    // No sign when nothing non-zero remains.
    {-0.04, 3, 1, "0.0"},
    {-0.0, 3, 1, "0.0"},
    {-0.00004, 6, 4, "0.0000"},
    {-0.4, 0, 0, "0"},
    {-1e-300, 1, 2, "0.00"},
    // Widths are minimums, never cuts.
    {0.0, 7, 4, " 0.0000"},
    {5.0, 7, 3, "  5.000"},
    {-5.0, 7, 3, " -5.000"},
    {12345.678, 4, 3, "12345.678"},
    {1608336000.5, 7, 4, "1608336000.5000"},
    // Digits beyond the 18th significant one are written as 0.
    {1234567890.123456789, 0, 10, "1234567890.1234567200"},  // ...12345671653...
    {123456789012345678.0, 0, 1, "123456789012345680.0"},    // the double is ...680
    // 0.1 is 0.1000000000000000055511...: 18 digits 0.100000000000000006.
    {0.1, 0, 20, "0.10000000000000000600"},
    // From 1e18 up: mantissa, E, exponent of at least p digits.
    {1.5e18, 0, 4, "1.5E0018"},
    {-1.5e18, 0, 4, "-1.5E0018"},
    {1e18, 0, 4, "1E0018"},
    {1e18, 0, 1, "1E18"},
    {1e18, 0, 0, "1E18"},
    {999999999999999999.0, 0, 2, "1E18"},  // that field reads as exactly 1e18
    {1.25e19, 9, 1, "  1.25E19"},
    {1.25e19, 12, 4, "   1.25E0019"},
    // 1e300 is 1.00000000000000005250...e300: the mantissa shows 18 digits.
    {1e300, 0, 2, "1.00000000000000005E300"},
    {999999999999999872.0, 0, 1, "999999999999999872.0"},  // the largest double below 1e18
    // Not numbers.
    {std::numeric_limits<double>::infinity(), 0, 1, "INF"},
    {-std::numeric_limits<double>::infinity(), 6, 1, "  -INF"},
    {std::numeric_limits<double>::quiet_NaN(), 4, 1, " NAN"},
};

TEST(FormatFixed, HandWorkedTable) {
  for (const FixedCase& c : kFixedCases) {
    EXPECT_EQ(FormatFixed(c.value, c.width, c.precision, "."), c.expected)
        << "value " << c.value << " %" << c.width << "." << c.precision << "f";
  }
}

TEST(FormatFixed, UsesTheGivenDecimalSeparator) {
  EXPECT_EQ(FormatFixed(2.25, 4, 1, ","), " 2,3");
  EXPECT_EQ(FormatFixed(-1608336000.00035, 7, 4, ","), "-1608336000,0004");
  EXPECT_EQ(FormatFixed(1.5e18, 0, 4, ","), "1,5E0018");
  EXPECT_EQ(FormatFixed(3.0, 0, 0, ","), "3");  // no decimals, no separator
  // A separator of several bytes (U+066B, Arabic decimal separator).
  EXPECT_EQ(FormatFixed(-0.25, 0, 1, "\xD9\xAB"),
            "-0\xD9\xAB"
            "3");
}

TEST(FormatFixed, ExtremeArgumentsStayBounded) {
  EXPECT_EQ(FormatFixed(1.0, -5, -3, "."), "1");
  EXPECT_EQ(FormatFixed(1.0, 0, 1 << 30, ".").size(), 1002u);  // precision capped at 1000
  EXPECT_EQ(FormatFixed(std::numeric_limits<double>::denorm_min(), 0, 4, "."), "0.0000");
  EXPECT_EQ(FormatFixed(std::numeric_limits<double>::max(), 0, 4, "."), "1.79769313486231571E0308");
}

// Several thousand values, from a second implementation of the rules on exact
// decimal arithmetic (tests/data/make_fixed_vectors.py).
TEST(FormatFixed, MatchesIndependentReference) {
  std::ifstream file(T310_TEST_DATA_DIR "/fixed_vectors.txt");
  ASSERT_TRUE(file) << "missing fixed_vectors.txt";
  std::string line;
  int checked = 0;
  while (std::getline(file, line)) {
    std::istringstream in(line);
    std::string hex;
    int width = 0, precision = 0;
    in >> hex >> width >> precision;
    std::size_t open = line.find('"');
    std::string expected = line.substr(open + 1, line.rfind('"') - open - 1);
    double value = std::bit_cast<double>(std::stoull(hex, nullptr, 16));
    EXPECT_EQ(FormatFixed(value, width, precision, "."), expected)
        << "bits " << hex << " %" << width << "." << precision << "f";
    // The digit-string path alone, for the values the fast path takes.
    std::string byDigits;
    detail::AppendFixedByDigits(byDigits, value, width, precision, ".");
    EXPECT_EQ(byDigits, expected) << "bits " << hex;
    ++checked;
  }
  EXPECT_GT(checked, 3000);
}

// Wherever the fast path takes a value, it must give the digit-string path's
// text. Values next to a half at the cut are where the two roundings part
// from a single rounding, so most of the values are built there.
TEST(FormatFixed, FastPathAgreesWithTheDigitStrings) {
  std::mt19937_64 random(310);
  int taken = 0, declined = 0;
  auto check = [&](double value, int precision) {
    std::string fast, slow;
    if (!detail::AppendFixedFast(fast, value, 7, precision, ".")) {
      ++declined;
      EXPECT_TRUE(fast.empty());
      return;
    }
    ++taken;
    detail::AppendFixedByDigits(slow, value, 7, precision, ".");
    ASSERT_EQ(fast, slow) << std::hexfloat << value << " p=" << precision;
  };
  const double powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
  for (int i = 0; i < 200000; ++i) {
    const int precision = static_cast<int>(random() % 10);
    // Any magnitude from 1e-12 to 1e16, either sign.
    double value = std::pow(10.0, std::uniform_real_distribution<double>(-12, 16)(random));
    if (random() & 1) value = -value;
    check(value, precision);
    // A half at the cut, and its neighbours a few ulps and about 1e-17 away.
    const double units = std::floor(std::uniform_real_distribution<double>(0, 1e15)(random) /
                                    std::pow(10.0, static_cast<double>(random() % 16)));
    const double half = (units + 0.5) / powers[precision];
    check(half, precision);
    double up = half, down = half;
    for (int k = 0; k < 3; ++k) {
      up = std::nextafter(up, INFINITY);
      down = std::nextafter(down, 0.0);
      check(up, precision);
      check(-down, precision);
    }
    check(half * (1 + 1e-17), precision);
    check(half * (1 - 3e-17), precision);
  }
  EXPECT_GT(taken, 100000);
  EXPECT_GT(declined, 100000);
  // The common values of a corrected file do take the fast path.
  std::string out;
  EXPECT_TRUE(detail::AppendFixedFast(out, 1608336000.0123, 7, 4, "."));
  EXPECT_TRUE(detail::AppendFixedFast(out, -0.4123, 2, 4, "."));
  EXPECT_TRUE(detail::AppendFixedFast(out, 659.8, 3, 1, "."));
  EXPECT_EQ(out, "1608336000.0123-0.4123659.8");
}

// The quick writer's digit counts, the switch from 32-bit to 64-bit digit
// pairs, a large value it still decides, and its blanks; every text is the
// plain decimal value.
TEST(FormatFixed, QuickWriterDigitCountsAndBounds) {
  const FixedCase cases[] = {
      {0.0, 1, 0, "0"},
      {9.0, 1, 0, "9"},
      {10.0, 1, 0, "10"},
      {99.0, 1, 0, "99"},
      {100.0, 1, 0, "100"},
      {-1000.0, 1, 0, "-1000"},
      {4294967295.0, 1, 1, "4294967295.0"},
      {4294967296.0, 1, 1, "4294967296.0"},
      {-4294967296.7, 1, 1, "-4294967296.7"},
      {281474976710655.0, 1, 0, "281474976710655"},  // 2^48 - 1: the margin near 2^50 is 1
      {0.000000001, 1, 9, "0.000000001"},
      {-0.987654321, 1, 9, "-0.987654321"},
      {7.0, 8, 3, "   7.000"},
      {-7.0, 8, 3, "  -7.000"},
      {-0.0001, 8, 3, "   0.000"},
  };
  for (const FixedCase& c : cases) {
    std::string out = "<";
    EXPECT_TRUE(detail::AppendFixedFast(out, c.value, c.width, c.precision, ".")) << c.expected;
    EXPECT_EQ(out, std::string("<") + c.expected);
  }
}

TEST(FormatPattern, CorrectedFileRowsOfZeroRecords) {
  FormatPattern sample(
      "%7.4f, %4.3f, %2.4f, %4.4f, %3.1f, %4.3f, %2.4f, %4.4f, %3.1f, %2.2f, %2.2f");
  std::vector<FormatPattern::Arg> zeros(11, 0.0);
  std::string row;
  sample.AppendTo(row, zeros, ".");
  EXPECT_EQ(row, " 0.0000, 0.000, 0.0000, 0.0000, 0.0, 0.000, 0.0000, 0.0000, 0.0, 0.00, 0.00");

  FormatPattern rep(
      "%d, %4.1f, %4.1f, %1.4f, %1.4f, %1.4f, %1.4f, %4.3f, %4.3f, %7.3f, %7.3f, %4.1f, %4.1f, "
      "%1.4f, %1.4f, %1.4f, %1.4f, %4.3f, %4.3f, %7.3f, %7.3f, %6.1f, %6.1f, %3.2f, %3.2f");
  std::vector<FormatPattern::Arg> args(25, 0.0);
  args[0] = std::int64_t{1};
  row.clear();
  rep.AppendTo(row, args, ".");
  EXPECT_EQ(row,
            "1,  0.0,  0.0, 0.0000, 0.0000, 0.0000, 0.0000, 0.000, 0.000,   0.000,   0.000,  0.0,  "
            "0.0, 0.0000, 0.0000, 0.0000, 0.0000, 0.000, 0.000,   0.000,   0.000,    0.0,    0.0, "
            "0.00, 0.00");
}

TEST(FormatPattern, IntegersTextsAndLiterals) {
  EXPECT_EQ(Format("Rep Lines Read = %d", {std::int64_t{-12}}, "."), "Rep Lines Read = -12");
  EXPECT_EQ(Format("%d|%d", {std::int64_t{0}, std::int64_t{2147483648}}, "."), "0|2147483648");
  EXPECT_EQ(Format("Cannot open %s, IOResult = %d", {"/tmp/a.csv", std::int64_t{2}}, "."),
            "Cannot open /tmp/a.csv, IOResult = 2");
  EXPECT_EQ(Format("%5d|%3s|100%%", {std::int64_t{42}, "ab"}, "."), "   42| ab|100%");
  EXPECT_EQ(Format("%s", {"%d stays as it is"}, "."), "%d stays as it is");
  EXPECT_EQ(Format("%f %.1f %6f", {1.005, 2.25, 3.0}, ","), "1,00 2,3   3,00");
  EXPECT_EQ(Format("no conversions", {}, "."), "no conversions");
}

TEST(FormatPattern, RejectsMisuse) {
  for (const char* bad : {"%", "%5", "%x", "%5.2d", "%.1s", "%e"}) {
    EXPECT_THROW(FormatPattern{bad}, std::invalid_argument) << bad;
  }
  FormatPattern p("%d and %4.1f");
  EXPECT_EQ(p.ArgCount(), 2u);
  EXPECT_THROW(p.Format({std::int64_t{1}}, "."), std::invalid_argument);
  EXPECT_THROW(p.Format({1.0, 1.0}, "."), std::invalid_argument);
  EXPECT_THROW(p.Format({std::int64_t{1}, "x"}, "."), std::invalid_argument);
}

}  // namespace
}  // namespace t310
