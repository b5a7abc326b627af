#include "unix_time.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace t310 {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
// 10000-01-01 00:00:00 counted from 1970-01-01.
constexpr std::int64_t kEndOfYear9999 = 253402300800;
// Days from 1601-01-01, the start of a 400-year Gregorian cycle, to 1970-01-01.
constexpr std::int64_t kDaysFrom1601To1970 = 134774;

constexpr DateTime kEpoch{1970, 1, 1, 0, 0, 0, 0};
constexpr DateTime kLatest{9999, 12, 31, 23, 59, 59, 999};

bool IsLeapYear(std::int64_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The fraction of a finite, non-negative count of seconds, times 1000, rounded
// to the nearest integer, halves to even (1000 when it rounds up to a whole
// second). Worked out on the double's exact binary value: a product in double
// precision can round a fraction within an ulp of a half millisecond onto the
// half, or off it.
std::int64_t RoundedMilliseconds(double seconds) {
  const auto bits = std::bit_cast<std::uint64_t>(seconds);
  const int biasedExponent = static_cast<int>(bits >> 52 & 0x7FF);
  std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
  // seconds = mantissa * 2^-fractionBits
  int fractionBits = 1074;
  if (biasedExponent != 0) {
    mantissa |= std::uint64_t{1} << 52;
    fractionBits = 1075 - biasedExponent;
  }
  if (fractionBits <= 0) return 0;  // a whole number
  // From 64 fraction bits on, seconds < 2^53 / 2^64 = 2^-11: under half a
  // millisecond.
  if (fractionBits > 63) return 0;
  const std::uint64_t mask = (std::uint64_t{1} << fractionBits) - 1;
  // Under 2^53 * 1000 < 2^63: exact.
  const std::uint64_t scaled = (mantissa & mask) * 1000;
  std::int64_t ms = static_cast<std::int64_t>(scaled >> fractionBits);
  const std::uint64_t rest = scaled & mask;
  const std::uint64_t half = std::uint64_t{1} << (fractionBits - 1);
  if (rest > half || (rest == half && ms % 2 != 0)) ++ms;
  return ms;
}

// Day of the week, 0 = Sunday, of a count of days since 1970-01-01 (a Thursday).
int WeekdayOfDays(std::int64_t days) {
  return static_cast<int>((days + 4) % 7);
}

std::int64_t DaysFromCivil(int year, int month, int day) {
  std::int64_t y = year - 1601;
  std::int64_t days = y * 365 + y / 4 - y / 100 + y / 400;
  days += CumulativeDays[month - 1] + (month > 2 && IsLeapYear(year) ? 1 : 0) + day - 1;
  return days - kDaysFrom1601To1970;
}

void AppendPadded(std::string& out, std::int64_t value, int digits, char pad) {
  std::string text = std::to_string(value);
  if (static_cast<int>(text.size()) < digits) out.append(digits - text.size(), pad);
  out.append(text);
}

// One strftime-style conversion of a date; returns false for one it does not
// know, which the caller then copies as it stands.
bool AppendDateConversion(std::string& out, char conversion, char flag, const DateTime& t,
                          const RegionalSettings& s) {
  auto number = [&](std::int64_t value, int digits, char defaultPad) {
    char pad = flag == '-' ? '\0' : flag == '_' ? ' ' : flag == '0' ? '0' : defaultPad;
    AppendPadded(out, value, pad == '\0' ? 0 : digits, pad);
  };
  auto weekday = [&t] { return WeekdayOfDays(DaysFromCivil(t.Year, t.Month, t.Day)); };
  switch (conversion) {
    case 'd':
      number(t.Day, 2, '0');
      return true;
    case 'e':
      number(t.Day, 2, ' ');
      return true;
    case 'm':
      number(t.Month, 2, '0');
      return true;
    case 'y':
      number(t.Year % 100, 2, '0');
      return true;
    case 'Y':
      number(t.Year, 1, '0');
      return true;
    case 'C':
      number(t.Year / 100, 2, '0');
      return true;
    case 'b':
    case 'h':
      out.append(s.ShortMonthNames[t.Month - 1]);
      return true;
    case 'B':
      out.append(s.LongMonthNames[t.Month - 1]);
      return true;
    case 'a':
      out.append(s.ShortDayNames[weekday()]);
      return true;
    case 'A':
      out.append(s.LongDayNames[weekday()]);
      return true;
    case 'D':  // %m/%d/%y with real slashes
      AppendPadded(out, t.Month, 2, '0');
      out.push_back('/');
      AppendPadded(out, t.Day, 2, '0');
      out.push_back('/');
      AppendPadded(out, t.Year % 100, 2, '0');
      return true;
    case 'F':  // %Y-%m-%d
      AppendPadded(out, t.Year, 1, '0');
      out.push_back('-');
      AppendPadded(out, t.Month, 2, '0');
      out.push_back('-');
      AppendPadded(out, t.Day, 2, '0');
      return true;
    case 'n':
      out.push_back('\n');
      return true;
    case 't':
      out.push_back('\t');
      return true;
    case '%':
      out.push_back('%');
      return true;
    default:
      return false;
  }
}

void AppendDate(std::string& out, const DateTime& t, const RegionalSettings& s) {
  std::string_view format = s.ShortDateFormat;
  for (std::size_t i = 0; i < format.size();) {
    char c = format[i];
    if (c == '/') {
      out.append(s.DateSeparator);
      ++i;
      continue;
    }
    if (c != '%') {
      out.push_back(c);
      ++i;
      continue;
    }
    // E and O modifiers are read and ignored: no alternative eras or digits.
    StrftimeConversion conversion = ParseStrftimeConversion(format, i);
    if (conversion.letter == '\0' ||
        !AppendDateConversion(out, conversion.letter, conversion.flag, t, s)) {
      out.append(format.substr(i, conversion.length));
    }
    i += conversion.length;
  }
}

}  // namespace

TimeSettings CaptureTimeSettings() {
  return TimeSettingsFrom(PlatformTimeSources());
}

TimeSettings TimeSettingsFrom(const TimeSources& sources) {
  TimeSettings settings;
  settings.UtcOffsetSeconds = UtcOffsetSecondsOf(sources.TimeZone());
  settings.SysDecimalSeparator = sources.SystemDecimalSeparator();
  return settings;
}

std::optional<std::int32_t> QueryUtcOffsetSeconds(std::time_t now) {
  const std::optional<TimeZoneReading> reading = ReadTimeZone(now);
  if (!reading) return std::nullopt;
  return UtcOffsetSecondsOf(reading);
}

std::int32_t UtcOffsetSecondsOf(const std::optional<TimeZoneReading>& reading) {
  if (!reading) return kFallbackUtcOffsetSeconds;
  return reading->DaylightInEffect ? reading->BiasSeconds + reading->DaylightBiasSeconds
                                   : reading->BiasSeconds;
}

TimeSources PlatformTimeSources() {
  return TimeSources{[] { return ReadTimeZone(std::time(nullptr)); },
                     [] { return SystemDecimalSeparator(); }};
}

DateTime SecondsToDateTime(double seconds) {
  if (std::isnan(seconds) || seconds < 0) return kEpoch;
  if (seconds >= static_cast<double>(kEndOfYear9999)) return kLatest;

  std::int64_t s = static_cast<std::int64_t>(seconds);
  std::int64_t ms = RoundedMilliseconds(seconds);
  if (ms == 1000) {
    ++s;
    ms = 0;
  }
  if (s >= kEndOfYear9999) return kLatest;

  std::int64_t days = s / kSecondsPerDay;
  std::int64_t secondOfDay = s % kSecondsPerDay;

  // Whole 400-, 100-, 4- and 1-year spans since 1601-01-01; the last span of a
  // kind can be one day longer, hence the caps at 3.
  std::int64_t d = days + kDaysFrom1601To1970;
  std::int64_t cycles400 = d / 146097;
  d %= 146097;
  std::int64_t centuries = std::min<std::int64_t>(d / 36524, 3);
  d -= centuries * 36524;
  std::int64_t cycles4 = d / 1461;
  d %= 1461;
  std::int64_t years = std::min<std::int64_t>(d / 365, 3);
  d -= years * 365;
  std::int64_t year = 1601 + cycles400 * 400 + centuries * 100 + cycles4 * 4 + years;
  int dayOfYear = static_cast<int>(d);

  int leap = IsLeapYear(year) ? 1 : 0;
  int month = 12;
  while (month > 1 && CumulativeDays[month - 1] + (month > 2 ? leap : 0) > dayOfYear) --month;
  int day = dayOfYear - (CumulativeDays[month - 1] + (month > 2 ? leap : 0)) + 1;

  return DateTime{static_cast<int>(year),
                  month,
                  day,
                  static_cast<int>(secondOfDay / 3600),
                  static_cast<int>(secondOfDay / 60 % 60),
                  static_cast<int>(secondOfDay % 60),
                  static_cast<int>(ms)};
}

DateTime UnixToLocal(double utcSeconds, std::int32_t utcOffsetSeconds) {
  if (utcOffsetSeconds > utcSeconds) return SecondsToDateTime(0);
  return SecondsToDateTime(utcSeconds - utcOffsetSeconds);
}

std::string DateTimeText(const DateTime& t, const RegionalSettings& settings,
                         std::string_view sysDecimalSeparator) {
  std::string out;
  AppendDate(out, t, settings);
  out.push_back(' ');
  AppendPadded(out, t.Hour, 1, '0');
  out.append(settings.TimeSeparator);
  AppendPadded(out, t.Minute, 2, '0');
  out.append(settings.TimeSeparator);
  AppendPadded(out, t.Second, 2, '0');
  out.append(sysDecimalSeparator);
  AppendPadded(out, t.Millisecond, 3, '0');
  return out;
}

std::string UnixToLocalText(double utcSeconds, const TimeSettings& time,
                            const RegionalSettings& settings) {
  return DateTimeText(UnixToLocal(utcSeconds, time.UtcOffsetSeconds), settings,
                      time.SysDecimalSeparator);
}

}  // namespace t310
