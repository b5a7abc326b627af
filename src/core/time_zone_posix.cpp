// The time zone from the C library: the TZ variable, else /etc/localtime.
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>

#include "unix_time.h"

namespace t310 {
namespace {

bool FileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool TimeZoneIsKnown() {
  const char* tz = std::getenv("TZ");
  if (tz == nullptr || *tz == '\0') return true;  // the system's zone, or UTC
  std::string_view name(tz);
  if (name.front() == ':') name.remove_prefix(1);
  if (name.empty() || name == "UTC" || name == "GMT") return true;
  // A POSIX rule such as "EST5EDT,M3.2.0,M11.1.0" always names an offset.
  if (name.find_first_of("0123456789") != std::string_view::npos) return true;
  if (name.front() == '/') return FileExists(std::string(name));
  const char* dir = std::getenv("TZDIR");
  std::string base = dir != nullptr && *dir != '\0' ? dir : "/usr/share/zoneinfo";
  return FileExists(base + "/" + std::string(name));
}

}  // namespace

std::optional<TimeZoneReading> ReadTimeZone(std::time_t now) {
  if (!TimeZoneIsKnown()) return std::nullopt;
  tzset();
  struct tm local;
  if (localtime_r(&now, &local) == nullptr) return std::nullopt;
  // The C library gives the offset in force, daylight saving included.
  return TimeZoneReading{static_cast<std::int32_t>(-local.tm_gmtoff), 0, false};
}

}  // namespace t310
