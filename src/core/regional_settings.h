// The regional settings the program shows numbers and timestamps with, read
// from the platform's locale system. The window and the command-line tool both take
// them from CaptureRegionalSettings(); the corrected file never uses them. The
// system's decimal separator (before a timestamp's milliseconds) is read once
// at start-up, with SystemDecimalSeparator() (see CaptureTimeSettings()).
//
// Where each value comes from on Linux:
//   DecimalSeparator     the user's LC_NUMERIC locale (LC_ALL, else LC_NUMERIC,
//                        else LANG), its radix character;
//   ListSeparator        Linux has none: ";" when the decimal separator is ","
//                        and "," otherwise;
//   ShortDateFormat,     the user's LC_TIME locale (LC_ALL, else LC_TIME, else
//   DateSeparator        LANG), its d_fmt; the separator is the first
//                        punctuation character between two date fields;
//   TimeSeparator        the same locale's t_fmt (the character after the hour);
//   month and day names  the same locale;
//   system decimal       the system-wide default locale: LC_ALL, else LC_NUMERIC,
//   separator            else LANG in /etc/default/locale or /etc/locale.conf.
// A locale that is not installed counts as "C".
//
// On Windows all of them come from GetLocaleInfoEx: the user's locale for
// the decimal and list separators (LOCALE_SDECIMAL, LOCALE_SLIST), the short
// date picture and date separator (LOCALE_SSHORTDATE, LOCALE_SDATE), the time
// separator (LOCALE_STIME) and the names; the system default locale
// (GetSystemDefaultLocaleName) for the system decimal separator. Each
// separator is the setting's first character, as the settings dialog makes it
// one character anyway.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace t310 {

struct RegionalSettings {
  std::string DecimalSeparator = ".";
  std::string ListSeparator = ",";
  // strftime-style conversions (%d %e %m %y %Y %C %b %B %a %A %D %F); every
  // '/' outside a conversion stands for DateSeparator.
  std::string ShortDateFormat = "%m/%d/%y";
  std::string DateSeparator = "/";
  std::string TimeSeparator = ":";
  std::array<std::string, 12> ShortMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::array<std::string, 12> LongMonthNames{"January",   "February", "March",    "April",
                                             "May",       "June",     "July",     "August",
                                             "September", "October",  "November", "December"};
  std::array<std::string, 7> ShortDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  std::array<std::string, 7> LongDayNames{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                          "Thursday", "Friday", "Saturday"};
};

// The user's current settings from the environment and the system default
// locale from the system's configuration files. Cheap enough to call again
// whenever the settings may have changed.
RegionalSettings CaptureRegionalSettings();

// The same from named locales ("de_DE.UTF-8" on POSIX systems, "de-DE" on
// Windows). An empty numericLocale or timeLocale means the user's.
RegionalSettings RegionalSettingsFromLocales(const std::string& numericLocale,
                                             const std::string& timeLocale);

// The decimal separator of the system default locale, or of the named one.
std::string SystemDecimalSeparator(const std::string& systemLocale = "");

// What a Windows locale says, each value as GetLocaleInfoEx gives it (in
// UTF-8); an empty value is one the query could not give.
struct WindowsLocaleValues {
  std::string DecimalSeparator;                 // LOCALE_SDECIMAL
  std::string ListSeparator;                    // LOCALE_SLIST
  std::string ShortDate;                        // LOCALE_SSHORTDATE, a picture such as "d.M.yyyy"
  std::string DateSeparator;                    // LOCALE_SDATE
  std::string TimeSeparator;                    // LOCALE_STIME
  std::array<std::string, 12> ShortMonthNames;  // LOCALE_SABBREVMONTHNAME1..12
  std::array<std::string, 12> LongMonthNames;   // LOCALE_SMONTHNAME1..12
  std::array<std::string, 7> ShortDayNames;     // LOCALE_SABBREVDAYNAME1..7, Monday first
  std::array<std::string, 7> LongDayNames;      // LOCALE_SDAYNAME1..7, Monday first
};

// The settings those values make. Each separator is its value's first
// character (of the defaults when the value is empty: ".", a list separator
// that differs from the decimal one, "/" and ":"). The date picture's day,
// month and year fields (d dd ddd dddd, M MM MMM MMMM, y yy yyyy) become
// conversions of ShortDateFormat, a quoted text ('...', '' for a quote) stays
// as it stands, the era (g, gg) is dropped, and the date separator outside
// quotes becomes '/'.
RegionalSettings RegionalSettingsFromWindowsValues(const WindowsLocaleValues& values);

// The strftime conversion starting at s[i] == '%': its length (flags, an
// optional E or O modifier, the letter), its last flag ('\0' when none) and its
// letter ('\0' when the text ends inside it).
struct StrftimeConversion {
  std::size_t length;
  char flag;
  char letter;
};
StrftimeConversion ParseStrftimeConversion(std::string_view s, std::size_t i);

// Pieces of the capture, exposed for tests.
std::string WindowsDatePictureToFormat(std::string_view picture, std::string_view dateSeparator);
std::string FirstCharacter(std::string_view utf8);
std::string ListSeparatorFor(std::string_view decimalSeparator);
struct DateFormatParts {
  std::string ShortDateFormat;
  std::string DateSeparator;
};
DateFormatParts SplitDateFormat(std::string_view dFmt);
std::string TimeSeparatorOf(std::string_view tFmt, std::string_view tFmtAmPm);

}  // namespace t310
