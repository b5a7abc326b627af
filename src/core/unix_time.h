// Epoch timestamps of the data files as local calendar date-times and their
// on-screen text.
//
// What a timestamp text depends on besides the user's regional settings is
// fixed once at program start: each main() reads TimeSettings with
// CaptureTimeSettings() and hands them to the runs. The offset of local time
// from UTC in force at that moment serves every later conversion, whatever
// the date of the timestamp.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>

#include "regional_settings.h"

namespace t310 {

// A local calendar date-time with millisecond resolution.
struct DateTime {
  int Year;
  int Month;  // 1..12
  int Day;    // 1..31
  int Hour;
  int Minute;
  int Second;
  int Millisecond;
  bool operator==(const DateTime&) const = default;
};

// Days of a common year before month 1..12, and the year's length; entry
// m - 1 belongs to month m.
inline constexpr std::uint16_t CumulativeDays[13] = {0,   31,  59,  90,  120, 151, 181,
                                                     212, 243, 273, 304, 334, 365};

// The offset used when the time zone cannot be found: eight hours west.
inline constexpr std::int32_t kFallbackUtcOffsetSeconds = 28800;

// Unset, the values of a time zone that cannot be found.
struct TimeSettings {
  // Seconds to subtract from a UTC timestamp to get local time (positive west
  // of Greenwich).
  std::int32_t UtcOffsetSeconds = kFallbackUtcOffsetSeconds;
  // Decimal separator of the system default locale, put before the
  // milliseconds of every timestamp text.
  std::string SysDecimalSeparator = ".";
};

// The time zone as the system states it now: the bias (seconds to add to
// local time to get UTC) and, while daylight saving is in effect, the seconds
// added to it then.
struct TimeZoneReading {
  std::int32_t BiasSeconds = 0;
  std::int32_t DaylightBiasSeconds = 0;
  bool DaylightInEffect = false;
};

// The platform's reading at the given moment: GetTimeZoneInformation on
// Windows; on POSIX systems the offset in force as the TZ variable or
// /etc/localtime define it (with no separate daylight part). nullopt when the
// query fails or TZ names a zone that cannot be found.
std::optional<TimeZoneReading> ReadTimeZone(std::time_t now);

// The module's offset from a reading: the bias, plus the daylight bias while
// daylight saving is in effect; kFallbackUtcOffsetSeconds without a reading.
std::int32_t UtcOffsetSecondsOf(const std::optional<TimeZoneReading>& reading);

// Where CaptureTimeSettings() takes the time zone and the system decimal
// separator from; tests put in fixed ones.
struct TimeSources {
  std::function<std::optional<TimeZoneReading>()> TimeZone;
  std::function<std::string()> SystemDecimalSeparator;
};
TimeSources PlatformTimeSources();  // ReadTimeZone(now) and SystemDecimalSeparator()

// The settings as the system gives them now: the current UTC offset
// (daylight saving included; kFallbackUtcOffsetSeconds when the time zone
// cannot be found) and the system default locale's decimal separator.
TimeSettings CaptureTimeSettings();
TimeSettings TimeSettingsFrom(const TimeSources& sources);

// The offset of local time from UTC at the given moment, positive west of
// Greenwich, from ReadTimeZone(now); nullopt when that has no reading.
std::optional<std::int32_t> QueryUtcOffsetSeconds(std::time_t now);

// Seconds since 1970-01-01 00:00 as a calendar date-time. Milliseconds are the
// exact value of the fraction times 1000, rounded to nearest, halves to even
// (only a fraction that is an odd multiple of 1/16 s is a half); 1000 of them
// carry into the next second. A NaN or negative count gives 1970-01-01
// 00:00:00.000, a count past the end of year 9999 (or +infinity) gives
// 9999-12-31 23:59:59.999.
DateTime SecondsToDateTime(double seconds);

// A UTC epoch timestamp as local date-time, shifted by the offset; a timestamp
// earlier than the offset gives SecondsToDateTime(0).
DateTime UnixToLocal(double utcSeconds, std::int32_t utcOffsetSeconds);

// "<short date> h:nn:ss<sys decimal separator>zzz": the date in the settings'
// short date format, the hour without leading zero, the settings' time
// separator, two-digit minutes and seconds, three-digit milliseconds. t must
// be a valid date-time, as SecondsToDateTime() gives.
std::string DateTimeText(const DateTime& t, const RegionalSettings& settings,
                         std::string_view sysDecimalSeparator);
// UnixToLocal(utcSeconds) with time's offset, as text with time's decimal
// separator.
std::string UnixToLocalText(double utcSeconds, const TimeSettings& time,
                            const RegionalSettings& settings);

}  // namespace t310
