#include "strops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace t310 {
namespace {

struct IntegerCase {
  std::string line;
  std::int32_t expected;
  std::string rest;
};

TEST(TakeInteger, Table) {
  const IntegerCase cases[] = {
      {"  12, 3.5", 12, ", 3.5"},
      {"-12", 12, ""},  // no sign: the '-' is skipped
      {", -1.25, 7", 1, ".25, 7"},
      {"abc 12", 0, "abc 12"},  // a letter stops the skip
      {"12abc", 12, "abc"},
      {"", 0, ""},
      {"  , ", 0, ""},
      {"0", 0, ""},
      {"0000000000000000000042,", 42, ","},
      {"2147483647 x", 2147483647, " x"},
      {"2147483648 x", 0, " x"},
      {"99999999999", 0, ""},
      {std::string(400, '9') + ",5", 0, ",5"},
      {"\x01\x1f\t 7", 7, ""},
      {"\x80 12", 0, "\x80 12"},  // bytes above 0x7F stop the skip too
      {std::string("\0\0"
                   "5",
                   3),
       5, ""},
      {":12", 0, ":12"},  // ':' is above '9': not skipped, not a digit
  };
  for (const IntegerCase& c : cases) {
    std::string_view line = c.line;
    EXPECT_EQ(TakeInteger(line), c.expected) << '"' << c.line << '"';
    EXPECT_EQ(line, c.rest) << '"' << c.line << '"';
  }
}

struct RealCase {
  std::string line;
  double expected;
  std::string rest;
};

TEST(TakeReal, Table) {
  const double inf = std::numeric_limits<double>::infinity();
  const RealCase cases[] = {
      {", -1.25, 7", -1.25, ", 7"},
      {"abc 12", 12.0, ""},
      {".5", 5.0, ""},  // the point in front is skipped
      {"1.2.3,4", 0.0, ",4"},
      {"12-3", 0.0, ""},
      {" , ,, ", 0.0, ""},
      {"", 0.0, ""},
      {"5.", 5.0, ""},
      {"-.5", -0.5, ""},
      {"--5", 0.0, ""},
      {"-", 0.0, ""},
      {"007.250x", 7.25, "x"},
      {"1608336000.00035, 1", 1608336000.00035, ", 1"},
      {"0.1", 0.1, ""},
      // Correct rounding: 2^53 + 1 lies halfway between two doubles.
      {"9007199254740993", 9007199254740992.0, ""},
      {"\xff\xfe"
       "12.5\xff",
       12.5, "\xff"},
      {std::string("\0"
                   "3.5",
                   4),
       3.5, ""},
      {std::string(400, '9'), inf, ""},
      {"-" + std::string(400, '9') + ".5", -inf, ""},
      {"0." + std::string(400, '0') + "1", 0.0, ""},
      {"0." + std::string(330, '0') + "1", 0.0, ""},
      {"1" + std::string(300, '0'), 1e300, ""},
      // Subnormals keep their value.
      {"0." + std::string(310, '0') + "1", 1e-311, ""},
      {"0." + std::string(320, '0') + "1", 1e-321, ""},
  };
  for (const RealCase& c : cases) {
    std::string_view line = c.line;
    double value = TakeReal(line);
    EXPECT_EQ(value, c.expected) << '"' << c.line.substr(0, 40) << '"';
    EXPECT_FALSE(std::signbit(value) != std::signbit(c.expected)) << c.line.substr(0, 40);
    EXPECT_EQ(line, c.rest) << '"' << c.line.substr(0, 40) << '"';
  }
}

// Fields at the edges of the exact shortcut (a mantissa of at most 2^53 and at
// most 22 decimals, at most 19 digits read into it) and just past them. The
// expected values are the compiler's own correctly rounded literals.
TEST(TakeReal, AtTheEdgesOfTheShortcut) {
  const RealCase cases[] = {
      {"9007199254740992", 9007199254740992.0, ""},  // 2^53
      {"9007199254740993", 9007199254740993.0, ""},  // 2^53 + 1: a tie, to even
      {"9007199254740995", 9007199254740995.0, ""},
      {"-0.009007199254740995", -0.009007199254740995, ""},
      {"0.009007199254740993", 0.009007199254740993, ""},
      {"18014398509481983", 18014398509481983.0, ""},  // 2^54 - 1
      {"0.0000000000000000000009007199254740991", 0.0000000000000000000009007199254740991, ""},
      {"0.00000000000000000000009007199254740991", 0.00000000000000000000009007199254740991, ""},
      {"0.000000009007199254740990", 0.000000009007199254740990, ""},  // 23 decimals after the zero
      {"0.0000000000000000000001", 0.0000000000000000000001, ""},      // 1e-22
      {"0.00000000000000000000001", 0.00000000000000000000001, ""},    // 1e-23
      {"9999999999999999999", 9999999999999999999.0, ""},              // 19 digits
      {"-.55343616696267972296", -.55343616696267972296, ""},          // 20 digits
      {"18446744073709551617", 18446744073709551617.0, ""},            // 2^64 + 1
      {"000000000000000000000000123.5", 123.5, ""},
      {"1608336000.12340000000000000000", 1608336000.1234, ""},
      {"1.00000000000000000000000000000000000000001", 1.0, ""},
  };
  for (const RealCase& c : cases) {
    std::string_view line = c.line;
    const double value = TakeReal(line);
    EXPECT_EQ(value, c.expected) << '"' << c.line << '"';
    EXPECT_EQ(std::signbit(value), std::signbit(c.expected)) << c.line;
    EXPECT_EQ(line, c.rest) << '"' << c.line << '"';
    std::string_view exactLine = c.line;
    EXPECT_EQ(detail::TakeRealExact(exactLine), c.expected) << '"' << c.line << '"';
  }
}

TEST(TakeReal, MinusBeforeZeroGivesNegativeZero) {
  for (const char* text : {"-0", "-0.000", "-.", "-0.", "-0000,5"}) {
    std::string_view line = text;
    double value = TakeReal(line);
    EXPECT_EQ(value, 0.0) << text;
    EXPECT_TRUE(std::signbit(value)) << text;
  }
  std::string_view line = "-";  // a lone '-' is no number at all
  EXPECT_FALSE(std::signbit(TakeReal(line)));
}

TEST(TakeReal, WalksAlongADataLine) {
  std::string_view line = "1608336000.1234, 12.5,-0.0300,, 1.25 ,300.0 ; 7";
  EXPECT_EQ(TakeReal(line), 1608336000.1234);
  EXPECT_EQ(TakeReal(line), 12.5);
  EXPECT_EQ(TakeReal(line), -0.03);
  EXPECT_EQ(TakeReal(line), 1.25);
  EXPECT_EQ(TakeReal(line), 300.0);
  EXPECT_EQ(TakeReal(line), 7.0);
  EXPECT_TRUE(line.empty());
  EXPECT_EQ(TakeReal(line), 0.0);  // past the end: zeros, nothing breaks
}

}  // namespace
}  // namespace t310
