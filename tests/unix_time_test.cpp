#include "unix_time.h"

#include <gtest/gtest.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>
#include <iomanip>
#include <limits>
#include <string>
#include <string_view>

namespace t310 {

// Found by argument-dependent lookup, so failures print dates, not bytes.
void PrintTo(const DateTime& t, std::ostream* os) {
  *os << t.Year << '-' << t.Month << '-' << t.Day << ' ' << t.Hour << ':' << t.Minute << ':'
      << t.Second << '.' << std::setw(3) << std::setfill('0') << t.Millisecond << std::setfill(' ');
}

namespace {

struct CalendarCase {
  double seconds;
  DateTime expected;
};

TEST(SecondsToDateTime, Calendar) {
  const double inf = std::numeric_limits<double>::infinity();
  const CalendarCase cases[] = {
      {0, {1970, 1, 1, 0, 0, 0, 0}},
      {59.5, {1970, 1, 1, 0, 0, 59, 500}},
      // Month ends of a common year: 1970-01-31 and 1970-02-28 (days 30 and 58).
      {30 * 86400 + 86399, {1970, 1, 31, 23, 59, 59, 0}},
      {58 * 86400, {1970, 2, 28, 0, 0, 0, 0}},
      {59 * 86400, {1970, 3, 1, 0, 0, 0, 0}},
      {364 * 86400, {1970, 12, 31, 0, 0, 0, 0}},
      // 1972 is a leap year: 730 days to its start, 790 to its 1st of March.
      {789 * 86400 + 86399, {1972, 2, 29, 23, 59, 59, 0}},
      {790 * 86400, {1972, 3, 1, 0, 0, 0, 0}},
      {1095 * 86400 + 86399, {1972, 12, 31, 23, 59, 59, 0}},
      {951782400, {2000, 2, 29, 0, 0, 0, 0}},  // 2000 is a leap year (divisible by 400)
      {951868800, {2000, 3, 1, 0, 0, 0, 0}},
      // Past 2020-12-19 (1608336000) the true date is shown.
      {1608336000.5, {2020, 12, 19, 0, 0, 0, 500}},
      {1608336000.00035, {2020, 12, 19, 0, 0, 0, 0}},
      {1718454245.75, {2024, 6, 15, 12, 24, 5, 750}},
      {2147483647, {2038, 1, 19, 3, 14, 7, 0}},
      {2147483648, {2038, 1, 19, 3, 14, 8, 0}},
      {4294967296, {2106, 2, 7, 6, 28, 16, 0}},
      // 2100 is not a leap year: 2100-02-28 is followed by 2100-03-01.
      {4107542399, {2100, 2, 28, 23, 59, 59, 0}},
      {4107542400, {2100, 3, 1, 0, 0, 0, 0}},
      {253402300799, {9999, 12, 31, 23, 59, 59, 0}},
      // Milliseconds: the exact fraction times 1000, rounded to nearest. Only
      // an odd multiple of 1/16 s is a half, which goes to even.
      {10.0625, {1970, 1, 1, 0, 0, 10, 62}},
      {10.1875, {1970, 1, 1, 0, 0, 10, 188}},
      {0.0625, {1970, 1, 1, 0, 0, 0, 62}},
      {0.5625, {1970, 1, 1, 0, 0, 0, 562}},
      {0.9375, {1970, 1, 1, 0, 0, 0, 938}},
      {0.125, {1970, 1, 1, 0, 0, 0, 125}},
      {10.0025, {1970, 1, 1, 0, 0, 10, 2}},  // 10.00249999999999950...
      {10.0035, {1970, 1, 1, 0, 0, 10, 4}},  // 10.00350000000000072...
      // Doubles within a rounding error of a half millisecond, where a product
      // in double precision lands on the half: the exact digits decide.
      {0.0005, {1970, 1, 1, 0, 0, 0, 1}},      // 0.00050000000000000001040...
      {0.0025, {1970, 1, 1, 0, 0, 0, 3}},      // 0.00250000000000000005204...
      {0.0055, {1970, 1, 1, 0, 0, 0, 5}},      // 0.00549999999999999968081...
      {0.1235, {1970, 1, 1, 0, 0, 0, 123}},    // 0.12349999999999999866773...
      {1.0645, {1970, 1, 1, 0, 0, 1, 65}},     // 1.06450000000000000177635...
      {2.1715, {1970, 1, 1, 0, 0, 2, 171}},    // 2.17149999999999998578914...
      {59.6235, {1970, 1, 1, 0, 0, 59, 623}},  // 59.62349999999999994315...
      // Under 2^-11 s (0.00048828125) the fraction is under half a millisecond.
      {0.00048828125, {1970, 1, 1, 0, 0, 0, 0}},
      {1e-300, {1970, 1, 1, 0, 0, 0, 0}},
      {5e-324, {1970, 1, 1, 0, 0, 0, 0}},
      // 1000 rounded milliseconds carry into the next second, minute, day.
      {0.9995, {1970, 1, 1, 0, 0, 1, 0}},  // 0.99950000000000005506...
      {59.9996, {1970, 1, 1, 0, 1, 0, 0}},
      {86399.9999, {1970, 1, 2, 0, 0, 0, 0}},
      {1608335999.9996, {2020, 12, 19, 0, 0, 0, 0}},
      // Out of range: the nearest end.
      {-1, {1970, 1, 1, 0, 0, 0, 0}},
      {-0.0, {1970, 1, 1, 0, 0, 0, 0}},
      {-inf, {1970, 1, 1, 0, 0, 0, 0}},
      {std::numeric_limits<double>::quiet_NaN(), {1970, 1, 1, 0, 0, 0, 0}},
      {253402300800, {9999, 12, 31, 23, 59, 59, 999}},
      {253402300799.9996, {9999, 12, 31, 23, 59, 59, 999}},
      {1e300, {9999, 12, 31, 23, 59, 59, 999}},
      {inf, {9999, 12, 31, 23, 59, 59, 999}},
  };
  for (const CalendarCase& c : cases) {
    EXPECT_EQ(SecondsToDateTime(c.seconds), c.expected) << "seconds " << c.seconds;
  }
}

// The millisecond of a count of seconds worked out from its exact decimal
// expansion, which std::to_chars writes in full (a double has at most 1074
// digits after the point); 1000 when the fraction rounds up to a whole second.
struct ExactMilliseconds {
  std::int64_t whole;
  int ms;
  bool half;  // the fraction is exactly ms - 0.5 or ms + 0.5 milliseconds
};

ExactMilliseconds FromDecimalDigits(double seconds) {
  char text[1400];
  auto [end, ec] = std::to_chars(text, text + sizeof text, seconds, std::chars_format::fixed, 1074);
  EXPECT_EQ(ec, std::errc());
  const std::string_view digits(text, end - text);
  const std::size_t point = digits.find('.');
  ExactMilliseconds r{std::stoll(std::string(digits.substr(0, point))), 0, false};
  const std::string_view fraction = digits.substr(point + 1);
  r.ms = std::stoi(std::string(fraction.substr(0, 3)));
  const std::string_view rest = fraction.substr(3);
  const bool beyondFive = rest.find_first_not_of('0', 1) != std::string_view::npos;
  r.half = rest[0] == '5' && !beyondFive;
  if (rest[0] > '5' || (rest[0] == '5' && (beyondFive || r.ms % 2 == 1))) ++r.ms;
  return r;
}

std::string Shortest(double x) {
  char text[64];
  return std::string(text, std::to_chars(text, text + sizeof text, x).ptr);
}

// Every half millisecond of a few seconds and the doubles up to four ulps on
// either side of it: small counts, whose fraction has the most bits, and large
// ones. The sweep meets the true halves and the carry into the next second.
TEST(SecondsToDateTime, MillisecondsAgreeWithTheExactDecimalExpansion) {
  // The reference itself, on expansions worked out by hand.
  EXPECT_EQ(FromDecimalDigits(0.0005).ms, 1);
  EXPECT_EQ(FromDecimalDigits(0.0055).ms, 5);
  EXPECT_EQ(FromDecimalDigits(0.0625).ms, 62);
  EXPECT_EQ(FromDecimalDigits(0.1875).ms, 188);
  EXPECT_EQ(FromDecimalDigits(0.9995).ms, 1000);

  const std::int64_t wholes[] = {0, 1, 2, 10, 59, 1592217000, 253402300798};
  int checked = 0;
  int halves = 0;
  int wrong = 0;
  for (std::int64_t whole : wholes) {
    const DateTime start = SecondsToDateTime(static_cast<double>(whole));
    const DateTime next = SecondsToDateTime(static_cast<double>(whole + 1));
    for (int k = 0; k < 1000; ++k) {
      const std::string text =
          std::to_string(whole) + "." + std::to_string(10000 + k * 10 + 5).substr(1);
      double nearest = 0;
      ASSERT_EQ(std::from_chars(text.data(), text.data() + text.size(), nearest).ec, std::errc());
      double x = nearest;
      for (int i = 0; i < 4; ++i) x = std::nextafter(x, 0.0);
      for (int ulps = -4; ulps <= 4; ++ulps, x = std::nextafter(x, 1e300)) {
        const ExactMilliseconds exact = FromDecimalDigits(x);
        ASSERT_EQ(exact.whole, whole) << Shortest(x);
        DateTime expected = exact.ms == 1000 ? next : start;
        expected.Millisecond = exact.ms % 1000;
        const DateTime got = SecondsToDateTime(x);
        if (got != expected && ++wrong <= 10) {
          ADD_FAILURE() << "seconds " << Shortest(x) << ": got " << ::testing::PrintToString(got)
                        << ", expected " << ::testing::PrintToString(expected);
        }
        halves += exact.half;
        ++checked;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(checked, 7 * 1000 * 9);
  // 1/16, 3/16, ... 15/16 of each second.
  EXPECT_EQ(halves, 7 * 8);
}

// The standard library's civil calendar is an independent route to every
// date (the C library's gmtime stops at the year 3000 on Windows).
TEST(SecondsToDateTime, AgreesWithTheStandardCalendarUpToYear9999) {
  using namespace std::chrono;
  const std::int64_t end = 253402300800;
  int checked = 0;
  for (std::int64_t s = 0; s < end; s += 86400LL * 13 + 3607) {
    const sys_seconds t{seconds{s}};
    const sys_days day = floor<days>(t);
    const year_month_day date{day};
    const hh_mm_ss<seconds> time{t - day};
    DateTime expected{static_cast<int>(date.year()),
                      static_cast<int>(static_cast<unsigned>(date.month())),
                      static_cast<int>(static_cast<unsigned>(date.day())),
                      static_cast<int>(time.hours().count()),
                      static_cast<int>(time.minutes().count()),
                      static_cast<int>(time.seconds().count()),
                      0};
    ASSERT_EQ(SecondsToDateTime(static_cast<double>(s)), expected) << "seconds " << s;
    ++checked;
  }
  EXPECT_GT(checked, 200000);
}

TEST(UnixToLocal, ShiftsByTheOffsetAndClampsAtTheEpoch) {
  EXPECT_EQ(UnixToLocal(1800, 3600), (DateTime{1970, 1, 1, 0, 0, 0, 0}));
  EXPECT_EQ(UnixToLocal(7200, 3600), (DateTime{1970, 1, 1, 1, 0, 0, 0}));
  EXPECT_EQ(UnixToLocal(3600, 3600), (DateTime{1970, 1, 1, 0, 0, 0, 0}));
  // East of Greenwich the offset is negative and local time is later.
  EXPECT_EQ(UnixToLocal(0, -7200), (DateTime{1970, 1, 1, 2, 0, 0, 0}));
  EXPECT_EQ(UnixToLocal(-5000, -3600), (DateTime{1970, 1, 1, 0, 0, 0, 0}));
  // The fallback offset shows every timestamp eight hours earlier than UTC.
  EXPECT_EQ(UnixToLocal(1560503107.123, kFallbackUtcOffsetSeconds),
            (DateTime{2019, 6, 14, 1, 5, 7, 123}));
  EXPECT_EQ(UnixToLocal(std::numeric_limits<double>::quiet_NaN(), 0),
            (DateTime{1970, 1, 1, 0, 0, 0, 0}));
}

RegionalSettings MonthDayYear() {
  RegionalSettings s;
  s.ShortDateFormat = "%m/%d/%Y";
  s.DateSeparator = "/";
  s.TimeSeparator = ":";
  return s;
}

TEST(DateTimeText, ShortDatePatterns) {
  const DateTime t{2019, 6, 14, 9, 5, 7, 123};  // a Friday
  RegionalSettings s = MonthDayYear();
  EXPECT_EQ(DateTimeText(t, s, "."), "06/14/2019 9:05:07.123");
  EXPECT_EQ(DateTimeText(t, s, ","), "06/14/2019 9:05:07,123");

  struct Case {
    const char* format;
    const char* dateSeparator;
    const char* timeSeparator;
    const char* expected;
  };
  const Case cases[] = {
      {"%d/%m/%Y", ".", ":", "14.06.2019 9:05:07.123"},
      {"%Y/%m/%d", "-", ".", "2019-06-14 9.05.07.123"},
      {"%-d/%-m/%y", "/", ":", "14/6/19 9:05:07.123"},
      {"%e/%_m/%y", "/", ":", "14/ 6/19 9:05:07.123"},
      {"%d %b, %Y", "/", ":", "14 Jun, 2019 9:05:07.123"},
      {"%A %d %B %C%y", "/", ":", "Friday 14 June 2019 9:05:07.123"},
      {"%a %D", "-", ":", "Fri 06/14/19 9:05:07.123"},  // %D keeps its own slashes
      {"%F", "/", ":", "2019-06-14 9:05:07.123"},
      {"%Od/%Om/%EY", ".", ":", "14.06.2019 9:05:07.123"},
      {"%Y\xE5\xB9\xB4%m\xE6\x9C\x88%d\xE6\x97\xA5", "/", ":",
       "2019\xE5\xB9\xB4"
       "06\xE6\x9C\x88"
       "14\xE6\x97\xA5 9:05:07.123"},
      {"%d/%m/%Y %q %", ".", ":", "14.06.2019 %q % 9:05:07.123"},  // unknown: as it stands
  };
  for (const Case& c : cases) {
    s.ShortDateFormat = c.format;
    s.DateSeparator = c.dateSeparator;
    s.TimeSeparator = c.timeSeparator;
    EXPECT_EQ(DateTimeText(t, s, "."), c.expected) << c.format;
  }
}

TEST(DateTimeText, HoursWithoutLeadingZeroAndPaddedFields) {
  RegionalSettings s = MonthDayYear();
  EXPECT_EQ(DateTimeText({1970, 1, 1, 0, 0, 0, 0}, s, "."), "01/01/1970 0:00:00.000");
  EXPECT_EQ(DateTimeText({9999, 12, 31, 23, 59, 59, 999}, s, "."), "12/31/9999 23:59:59.999");
  EXPECT_EQ(DateTimeText({2000, 2, 29, 12, 7, 9, 5}, s, "."), "02/29/2000 12:07:09.005");
}

TEST(UnixToLocalText, UsesTheGivenTimeSettings) {
  const TimeSettings eastComma{3600, ","};
  EXPECT_EQ(UnixToLocalText(1560503107.123, eastComma, MonthDayYear()), "06/14/2019 8:05:07,123");
  EXPECT_EQ(UnixToLocalText(1800, eastComma, MonthDayYear()), "01/01/1970 0:00:00,000");
  const TimeSettings utc{0, "."};
  EXPECT_EQ(UnixToLocalText(1560503107.123, utc, MonthDayYear()), "06/14/2019 9:05:07.123");
  // 0.00050000000000000001040... s: just over half a millisecond.
  EXPECT_EQ(UnixToLocalText(0.0005, utc, MonthDayYear()), "01/01/1970 0:00:00.001");
  // Unset, they are those of a time zone that cannot be found.
  EXPECT_EQ(UnixToLocalText(1560503107.123, TimeSettings{}, MonthDayYear()),
            "06/14/2019 1:05:07.123");
}

}  // namespace
}  // namespace t310
