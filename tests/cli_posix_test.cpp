// The command-line tool on a POSIX system, where the locale variables choose
// the regional settings.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <set>
#include <string>

#include "process_runner_posix.h"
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

// The standard output appended to the source, or to what a link names: the
// run would read its own echo back and grow the source without end. Refused
// before anything is written, the source unchanged.
TEST(CliPosix, ASourceThatIsTheStandardOutputIsRefused) {
  const struct {
    std::string name;
    std::string args;
    std::string refused;
  } cases[] = {
      {"echo appended to the source", "--echo run.csv >> run.csv", "run.csv"},
      {"summary appended to the source", "run.csv >> run.csv", "run.csv"},
      {"through a link", "--echo link.csv >> run.csv", "link.csv"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    test::WriteFile(dir / "run.csv", test::kSmallSource);
    ASSERT_EQ(::symlink("run.csv", (dir / "link.csv").c_str()), 0);

    const ProgramRun run = test::RunInFolder(
        dir.str(), "LC_ALL=C TZ=UTC " + test::ShellQuoted(T310FIX_PATH) + " " + c.args);

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "t310fix: Cannot process " + c.refused + ", it is the standard output\n");
    EXPECT_EQ(test::ReadFile(dir / "run.csv"), test::kSmallSource);
    EXPECT_EQ(dir.Names(), (std::set<std::string>{"link.csv", "run.csv", "stderr.txt"}));
  }
}

// A byte 0x9b in a name that is no part of valid UTF-8 is the one-byte CSI
// of 8-bit terminals: in the summary and in warnings it shows escaped.
TEST(CliPosix, ASingleC1ByteInANameIsEscaped) {
  TempDir dir;
  test::WriteFile(dir /
                      "c1\x9b"
                      "2J.csv",
                  test::kSmallSource);
  test::WriteFile(dir /
                      "x\x9b"
                      "2J.csv",
                  "Notes\r\n");

  const ProgramRun run = test::RunProgram(dir.str(), {{"LC_ALL", "C"}, {"TZ", "UTC"}}, T310FIX_PATH,
                                          {"c1\x9b"
                                           "2J.csv",
                                           "x\x9b"
                                           "2J.csv"});

  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, test::SmallSummary("c1\\x9b2J.csv", "c1\\x9b2JFIXED.csv"));
  EXPECT_EQ(run.err,
            "t310fix: x\\x9b2J.csv: File format not recognized\n"
            "2 files: 1 repaired, 0 already correct, 1 refused, 0 failed\n");
}

}  // namespace
}  // namespace t310
