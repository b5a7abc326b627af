// The time zone from Windows' own time-zone state.
#include <windows.h>

#include "unix_time.h"

namespace t310 {

std::optional<TimeZoneReading> ReadTimeZone(std::time_t) {
  TIME_ZONE_INFORMATION tz;
  const DWORD id = ::GetTimeZoneInformation(&tz);
  if (id == TIME_ZONE_ID_INVALID) return std::nullopt;
  // TIME_ZONE_ID_UNKNOWN: the zone has no daylight-saving rules.
  return TimeZoneReading{static_cast<std::int32_t>(tz.Bias) * 60,
                         static_cast<std::int32_t>(tz.DaylightBias) * 60,
                         id == TIME_ZONE_ID_DAYLIGHT};
}

}  // namespace t310
