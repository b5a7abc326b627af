// The command-line tool on a POSIX system, where the locale variables choose
// the regional settings.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "regex_matchers.h"
#include "robust_fixtures.h"
#include "scoped_env.h"
#include "test_files.h"

namespace t310 {
namespace {

using test::ContainsRegex;
using test::ProgramRun;
using test::TempDir;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

TEST(CliPosix, BinaryRepairsWithTheEnvironmentsSettings) {
  TempDir dir;
  test::WriteFile(dir / "run.csv", test::kSmallSource);

  const ProgramRun run = test::RunProgram(dir.str(), {{"LC_ALL", "C"}, {"TZ", "UTC"}}, T310FIX_PATH,
                                          {"--echo", "run.csv"});

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  // The timestamps' milliseconds follow the system's default locale, which
  // the environment does not set; the rest of the echo is fixed. 1600000000
  // is 2020-09-13 12:26:40 UTC.
  EXPECT_THAT(run.out, StartsWith("Key Number,12,Name,Fault\nTest Date,01/02/2020\n"));
  EXPECT_THAT(run.out, ContainsRegex("\n1, 100\\.0, 200\\.0, 0\\.5000, 0\\.6000, 1\\.000, "
                                     "1\\.100, 300\\.00, 310\\.00, 09/13/20 12:26:40"));
  EXPECT_THAT(run.out, EndsWith(", -48.0, -0.50, -0.25\nDone\n"));
  EXPECT_EQ(test::ReadFile(dir / "runFIXED.csv"), test::kSmallCorrected);
}

TEST(CliPosix, BinaryTakesTheListSeparatorFromTheLocale) {
  if (!test::LocaleInstalled("de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
  TempDir dir;
  test::WriteFile(dir / "run.csv", test::kSmallSource);

  const ProgramRun run = test::RunProgram(dir.str(), {{"LC_ALL", "de_DE.UTF-8"}, {"TZ", "UTC"}},
                                          T310FIX_PATH, {"--echo", "run.csv"});

  EXPECT_EQ(run.status, 0);
  // "," as decimal separator brings ";" as list separator (rep line 1 with
  // %5.1f, %1.4f, %2.3f and %4.2f pairs).
  EXPECT_THAT(run.out,
              HasSubstr("\n1; 100,0; 200,0; 0,5000; 0,6000; 1,000; 1,100; 300,00; 310,00; "));
}

}  // namespace
}  // namespace t310
