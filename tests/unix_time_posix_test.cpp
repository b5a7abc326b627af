// The time module on a POSIX system: the offset follows the TZ variable and
// the C library's zone files.
#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <string>

#include "scoped_env.h"
#include "unix_time.h"

namespace t310 {
namespace {

using ::t310::test::ScopedEnv;

// Fixed patterns and separators keep the expected date text independent of the machine's own
// locale.
RegionalSettings MonthDayYear() {
  RegionalSettings s;
  s.ShortDateFormat = "%m/%d/%Y";
  s.DateSeparator = "/";
  s.TimeSeparator = ":";
  return s;
}

// Offsets count seconds west of Greenwich, so zones east of it are negative: Berlin in January is
// -3600, in July -7200.
TEST(QueryUtcOffsetSeconds, FollowsTheTimeZoneAndItsDaylightSaving) {
  const std::time_t january = 1610668800;  // 2021-01-15 00:00 UTC
  const std::time_t july = 1626307200;     // 2021-07-15 00:00 UTC
  struct Case {
    const char* tz;
    std::time_t when;
    std::int32_t expected;
  };
  // The EST5EDT entries spell out their daylight rule in TZ itself, while the named zones need
  // zone files. New York gives 5 * 3600 = 18000 in winter and 4 * 3600 = 14400 in summer.
  const Case cases[] = {
      {"UTC", january, 0},
      {":UTC", july, 0},
      {"EST5EDT,M3.2.0,M11.1.0", january, 18000},
      {"EST5EDT,M3.2.0,M11.1.0", july, 14400},
      {"America/New_York", january, 18000},
      {"America/New_York", july, 14400},
      {"Europe/Berlin", january, -3600},
      {"Europe/Berlin", july, -7200},
      {"Asia/Kolkata", july, -19800},
  };
  for (const Case& c : cases) {
    ScopedEnv env;
    env.Set("TZ", c.tz);
    // Comparing whole optionals makes a missing offset fail even where 0 is expected.
    EXPECT_EQ(QueryUtcOffsetSeconds(c.when), std::optional<std::int32_t>(c.expected)) << c.tz;
  }
}

// An unknown zone must give no value, not 0, which would look like UTC.
TEST(QueryUtcOffsetSeconds, UnknownZoneIsNotFound) {
  ScopedEnv env;
  env.Set("TZ", "Nowhere/Atlantis");
  EXPECT_EQ(QueryUtcOffsetSeconds(1610668800), std::nullopt);
  env.Set("TZ", "/no/such/zone/file");
  EXPECT_EQ(QueryUtcOffsetSeconds(1610668800), std::nullopt);
}

TEST(CaptureTimeSettings, CapturesOffsetAndFallsBackToEightHours) {
  ScopedEnv env;
  env.Set("LC_ALL", "C.UTF-8").Set("TZ", "UTC");
  EXPECT_EQ(CaptureTimeSettings().UtcOffsetSeconds, 0);

  env.Set("TZ", "Nowhere/Atlantis");
  // The unknown zone's empty offset becomes 28800 here, turning 9:05:07 UTC into 1:05:07.
  const TimeSettings fallback = CaptureTimeSettings();
  EXPECT_EQ(fallback.UtcOffsetSeconds, 28800);
  // Every timestamp is then shown eight hours earlier than UTC.
  EXPECT_EQ(UnixToLocalText(1560503107.123, fallback, MonthDayYear()).substr(0, 22),
            "06/14/2019 1:05:07" + fallback.SysDecimalSeparator + "123");
}

}  // namespace
}  // namespace t310
