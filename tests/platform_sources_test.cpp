// What the platform layers hand the engine, given by hand instead of read
// from the machine: Windows locale values, time-zone readings and path
// delimiters. These run on every platform.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "env.h"
#include "regional_settings.h"
#include "source_format.h"
#include "unix_time.h"

namespace t310 {
namespace {

// 2020-06-15 10:30:00.960 UTC, a Monday: 18428 days after 1970-01-01 and
// 37800 s into the day.
constexpr double kMondayMorning = 1592217000.96;
const DateTime kMondayMorningTime{2020, 6, 15, 10, 30, 0, 960};

TEST(WindowsDatePicture, FieldsQuotesAndSeparator) {
  struct Case {
    const char* picture;
    const char* separator;
    const char* expected;
  } cases[] = {
      {"d.M.yyyy", ".", "%-d/%-m/%Y"},
      {"dd.MM.yyyy", ".", "%d/%m/%Y"},
      {"M/d/yyyy", "/", "%-m/%-d/%Y"},
      {"yyyy-MM-dd", "-", "%Y/%m/%d"},
      {"dd/MM/yy", "/", "%d/%m/%y"},
      {"y", "/", "%-y"},
      {"ddd, MMM d yyyy", "/", "%a, %b %-d %Y"},
      {"dddd d MMMM", "/", "%A %-d %B"},
      {"yyyy'年'M'月'd'日'", "/", "%Y年%-m月%-d日"},
      {"d 'de' MMMM 'de' yyyy", "/", "%-d de %B de %Y"},
      {"'It''s' d", "/", "It's %-d"},
      {"dd''MM", "/", "%d'%m"},
      {"gg yyyy", "/", " %Y"},            // the era is dropped
      {"d%M", "/", "%-d%%%-m"},           // a per cent sign stays one
      {"dd'.'MM.yyyy", ".", "%d.%m/%Y"},  // a quoted separator is text
      {"dd.MM.yyyy", "", "%d.%m.%Y"},     // no separator given
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WindowsDatePictureToFormat(c.picture, c.separator), c.expected) << c.picture;
  }
}

TEST(WindowsLocaleValues, TimestampTextsOfWholeLocales) {
  WindowsLocaleValues german;
  german.DecimalSeparator = ",";
  german.ListSeparator = ";";
  german.ShortDate = "dd.MM.yyyy";
  german.DateSeparator = ".";
  german.TimeSeparator = ":";
  WindowsLocaleValues english;
  english.DecimalSeparator = ".";
  english.ListSeparator = ",";
  english.ShortDate = "M/d/yyyy";
  english.DateSeparator = "/";
  english.TimeSeparator = ":";
  WindowsLocaleValues finnish;  // a time separator of its own
  finnish.DecimalSeparator = ",";
  finnish.ListSeparator = ";";
  finnish.ShortDate = "d.M.yyyy";
  finnish.DateSeparator = ".";
  finnish.TimeSeparator = ".";
  struct Case {
    const char* name;
    WindowsLocaleValues values;
    const char* sysDecimal;
    const char* decimal;
    const char* list;
    const char* text;
  } cases[] = {
      {"de-DE", german, ",", ",", ";", "15.06.2020 10:30:00,960"},
      {"en-US", english, ".", ".", ",", "6/15/2020 10:30:00.960"},
      {"fi-FI", finnish, ",", ",", ";", "15.6.2020 10.30.00,960"},
      // Nothing could be read: the neutral settings.
      {"empty", WindowsLocaleValues{}, ".", ".", ",", "06/15/20 10:30:00.960"},
  };
  for (const Case& c : cases) {
    const RegionalSettings s = RegionalSettingsFromWindowsValues(c.values);
    EXPECT_EQ(s.DecimalSeparator, c.decimal) << c.name;
    EXPECT_EQ(s.ListSeparator, c.list) << c.name;
    EXPECT_EQ(DateTimeText(kMondayMorningTime, s, c.sysDecimal), c.text) << c.name;
  }
}

TEST(WindowsLocaleValues, EachSeparatorIsItsFirstCharacter) {
  WindowsLocaleValues v;
  v.DecimalSeparator = "\xD9\xAB";  // U+066B, the Arabic decimal separator
  v.ListSeparator = ";x";
  v.ShortDate = "dd-MM-yyyy";  // no LOCALE_SDATE: the picture's own
  v.TimeSeparator = "::";
  const RegionalSettings s = RegionalSettingsFromWindowsValues(v);
  EXPECT_EQ(s.DecimalSeparator, "\xD9\xAB");
  EXPECT_EQ(s.ListSeparator, ";");
  EXPECT_EQ(s.ShortDateFormat, "%d/%m/%Y");
  EXPECT_EQ(s.DateSeparator, "-");
  EXPECT_EQ(s.TimeSeparator, ":");

  // Without a list separator, one that differs from the decimal one.
  WindowsLocaleValues comma;
  comma.DecimalSeparator = ",";
  EXPECT_EQ(RegionalSettingsFromWindowsValues(comma).ListSeparator, ";");

  EXPECT_EQ(FirstCharacter(""), "");
  EXPECT_EQ(FirstCharacter("\xE2\x80\xAF"
                           "x"),
            "\xE2\x80\xAF");                      // U+202F
  EXPECT_EQ(FirstCharacter("\xE2\x80"), "\xE2");  // cut short
  EXPECT_EQ(FirstCharacter("\xC3"
                           "A"),
            "\xC3");  // not a continuation
}

TEST(WindowsLocaleValues, NamesAndTheWeekStartingOnMonday) {
  WindowsLocaleValues v;
  v.ShortDate = "dddd, d. MMMM yyyy (ddd, MMM)";
  v.DateSeparator = "/";
  const char* days[] = {"Montag",  "Dienstag", "Mittwoch", "Donnerstag",
                        "Freitag", "Samstag",  "Sonntag"};
  const char* shortDays[] = {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"};
  for (int i = 0; i < 7; ++i) {
    v.LongDayNames[i] = days[i];
    v.ShortDayNames[i] = shortDays[i];
  }
  v.LongMonthNames[5] = "Juni";
  v.ShortMonthNames[5] = "Jun.";
  const RegionalSettings s = RegionalSettingsFromWindowsValues(v);
  EXPECT_EQ(s.LongDayNames[0], "Sonntag");
  EXPECT_EQ(s.LongDayNames[1], "Montag");
  EXPECT_EQ(DateTimeText(kMondayMorningTime, s, ","),
            "Montag, 15. Juni 2020 (Mo, Jun.) 10:30:00,960");
  // A name the query could not give keeps the English one.
  EXPECT_EQ(s.LongMonthNames[6], "July");
}

TEST(TimeZoneReading, OffsetAsTheModuleTakesIt) {
  struct Case {
    const char* name;
    std::optional<TimeZoneReading> reading;
    std::int32_t expected;
  } cases[] = {
      {"query failed", std::nullopt, 28800},
      {"Berlin, winter", TimeZoneReading{-3600, -3600, false}, -3600},
      {"Berlin, summer", TimeZoneReading{-3600, -3600, true}, -7200},
      {"Los Angeles, summer", TimeZoneReading{28800, -3600, true}, 25200},
      {"no daylight rules", TimeZoneReading{-19800, 0, false}, -19800},
      {"UTC", TimeZoneReading{}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(UtcOffsetSecondsOf(c.reading), c.expected) << c.name;
}

TEST(TimeZoneReading, SettingsFromInjectedSources) {
  RegionalSettings german = RegionalSettingsFromWindowsValues([] {
    WindowsLocaleValues v;
    v.DecimalSeparator = ",";
    v.ShortDate = "dd.MM.yyyy";
    v.DateSeparator = ".";
    return v;
  }());

  // The query failed: every timestamp eight hours behind UTC.
  const TimeSettings failed = TimeSettingsFrom(
      {[] { return std::optional<TimeZoneReading>(); }, [] { return std::string(","); }});
  EXPECT_EQ(failed.UtcOffsetSeconds, 28800);
  EXPECT_EQ(failed.SysDecimalSeparator, ",");
  EXPECT_EQ(UnixToLocalText(kMondayMorning, failed, german), "15.06.2020 2:30:00,960");

  // Summer time in Berlin: two hours ahead.
  const TimeSettings berlin =
      TimeSettingsFrom({[] {
                          return std::optional<TimeZoneReading>({-3600, -3600, true});
                        },
                        [] { return std::string("."); }});
  EXPECT_EQ(UnixToLocalText(kMondayMorning, berlin, german), "15.06.2020 12:30:00.960");
}

TEST(PathDelimiters, CorrectedNameOnWindowsAndPosix) {
  struct Case {
    const char* delimiters;
    const char* source;
    const char* corrected;
    const char* folder;
  } cases[] = {
      {"\\/:", "C:\\data\\run.csv", "C:\\data\\runFIXED.csv", "C:\\data\\"},
      {"\\/:", "C:run.csv", "C:runFIXED.csv", "C:"},
      {"\\/:", "C:\\data.csv\\Run.CSV", "C:\\data.csv\\RunFIXED.csv", "C:\\data.csv\\"},
      {"\\/:", "\\\\server\\share\\a.csv", "\\\\server\\share\\aFIXED.csv", "\\\\server\\share\\"},
      {"\\/:", "d:/x/y.csv", "d:/x/yFIXED.csv", "d:/x/"},
      {"\\/:", "run.csv", "runFIXED.csv", ""},
      // A colon past the drive names a stream, not a folder: the corrected
      // file is a file of its own, never a stream of the source.
      {"\\/:", "C:\\d\\run.csv:s", "C:\\d\\runFIXED.csv", "C:\\d\\"},
      {"\\/:", "run.csv:s", "runFIXED.csv", ""},
      {"\\/:", "z:run.csv", "z:runFIXED.csv", "z:"},
      // On POSIX systems a backslash or colon is part of the name.
      {"/", "/d/a\\b.csv", "/d/a\\bFIXED.csv", "/d/"},
      {"/", "c:run.csv", "c:runFIXED.csv", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CorrectedFilePath(c.source, c.delimiters), c.corrected) << c.source;
    EXPECT_EQ(FolderOf(c.source, c.delimiters), c.folder) << c.source;
  }
}

}  // namespace
}  // namespace t310
