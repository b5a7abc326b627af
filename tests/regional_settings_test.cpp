/*
 * Checks that separators are derived from strftime-style formats and from the decimal point, with
 * expected values written out as literals. Formats without a usable separator must yield the
 * defaults, "/" for dates and ":" for times.
 */
#include "regional_settings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "unix_time.h"

namespace t310 {
namespace {

TEST(SplitDateFormat, FindsTheSeparator) {
  struct Case {
    const char* dFmt;
    const char* format;
    const char* separator;
  };
  // Each separator becomes "/" while blanks and a trailing one keep their place, so "%d. %m. %y"
  // gives "%d/ %m/ %y" and ".". The "-" in "%-d" is a flag and must not be taken for the
  // separator.
  const Case cases[] = {
      {"%m/%d/%y", "%m/%d/%y", "/"},
      {"%d.%m.%Y", "%d/%m/%Y", "."},
      {"%Y-%m-%d", "%Y/%m/%d", "-"},
      {"%d. %m. %y", "%d/ %m/ %y", "."},
      {"%d.%m.%Y.", "%d/%m/%Y/", "."},
      {"%-d/%-m/%y", "%-d/%-m/%y", "/"},
      {"%Od-%Om-%Oy", "%Od/%Om/%Oy", "-"},
      {"%D", "%D", "/"},
      {"%Y\xE5\xB9\xB4%m\xE6\x9C\x88%d\xE6\x97\xA5", "%Y\xE5\xB9\xB4%m\xE6\x9C\x88%d\xE6\x97\xA5",
       "/"},
  };
  for (const Case& c : cases) {
    DateFormatParts parts = SplitDateFormat(c.dFmt);
    EXPECT_EQ(parts.ShortDateFormat, c.format) << c.dFmt;
    EXPECT_EQ(parts.DateSeparator, c.separator) << c.dFmt;
  }
}

TEST(TimeSeparatorOf, ReadsTheCharacterAfterTheHour) {
  EXPECT_EQ(TimeSeparatorOf("%T", ""), ":");
  EXPECT_EQ(TimeSeparatorOf("%H.%M.%S", ""), ".");
  // "%r" shows no separator itself, so the second argument supplies the 12-hour format to read.
  EXPECT_EQ(TimeSeparatorOf("%r", "%I:%M:%S %p"), ":");
  EXPECT_EQ(TimeSeparatorOf("%Z %I:%M:%S %p", ""), ":");
  EXPECT_EQ(TimeSeparatorOf("%l.%M", ""), ".");
  EXPECT_EQ(TimeSeparatorOf("%Hh%M", ""), ":");  // a letter is no separator
  EXPECT_EQ(TimeSeparatorOf("", ""), ":");
}

TEST(ListSeparatorFor, SemicolonOnlyBesideADecimalComma) {
  EXPECT_EQ(ListSeparatorFor(","), ";");
  EXPECT_EQ(ListSeparatorFor("."), ",");
  // A multi-byte decimal point that isn't a comma leaves the comma free for lists.
  EXPECT_EQ(ListSeparatorFor("\xD9\xAB"), ",");
}

}  // namespace
}  // namespace t310
