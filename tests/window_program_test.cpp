// The window program as started from a shell or a desktop: its command line,
// checked on the parser and on the built program.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "command_line.h"
#include "run_fixture.h"
#include "test_files.h"

namespace t310 {
namespace {

using test::ProgramRun;
using test::ReadFile;
using test::RunInFolder;
using test::TempDir;
using test::WriteFile;

TEST(WindowCommandLine, ToolkitOptions) {
  const struct {
    const char* arg;
    bool toolkit;
  } cases[] = {
      {"-platform", true},   {"--platform", true},  {"-style=fusion", true},
      {"-stylesheet", true}, {"-reverse", true},    {"-qwindowgeometry", true},
      {"--display", true},   {"--bogus", false},    {"-x", false},
      {"platform", false},   {"-", false},          {"--", false},
      {"--help", false},     {"-platformx", false}, {"---platform", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsToolkitOption(c.arg), c.toolkit) << c.arg;

  // Before the toolkit has taken its options out, they are passed over (a
  // value counts as a file) and a wrong option is still found.
  using A = WindowCommandLine::Action;
  const std::vector<std::string> args{"-platform", "offscreen", "--bogus", "a.csv"};
  EXPECT_EQ(ParseWindowCommandLine(args).What, A::UsageError);
  EXPECT_EQ(ParseWindowCommandLine(args).Option, "-platform");
  const WindowCommandLine skipped = ParseWindowCommandLine(args, true);
  EXPECT_EQ(skipped.What, A::UsageError);
  EXPECT_EQ(skipped.Option, "--bogus");
  EXPECT_EQ(ParseWindowCommandLine(std::vector<std::string>{"-style=x", "a.csv"}, true).Files,
            std::vector<std::string>{"a.csv"});
}

TEST(WindowCommandLine, AbsolutePathsKeepTheirBytes) {
  char* cwd = ::getcwd(nullptr, 0);
  ASSERT_NE(cwd, nullptr);
  const std::string here(cwd);
  std::free(cwd);
  EXPECT_EQ(AbsolutePath("/x/M\xfcller.csv"), "/x/M\xfcller.csv");
  EXPECT_EQ(AbsolutePath("M\xfcller.csv"), here + "/M\xfcller.csv");
  EXPECT_EQ(AbsolutePath("././/d/a.csv"), here + "/d/a.csv");
  EXPECT_EQ(AbsolutePath("../a.csv"), here + "/../a.csv");
}

// Runs the built window program in folder with args, without a display (no
// DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM) unless environment sets one.
ProgramRun RunWindowProgram(const TempDir& folder, const std::string& environment,
                            const std::string& args) {
  return RunInFolder(folder.str(), "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " +
                                       environment + " '" T310CORREX_PATH "' " + args);
}

// A wrong option is a usage error whether or not there is a display, and
// also after the toolkit's own options.
TEST(WindowProgram, AWrongOptionIsAUsageErrorWithoutADisplay) {
  TempDir dir;
  const std::string usage = "Usage: t310correx [--] [FILE...]\n";
  const struct {
    const char* args;
    int status;
    std::string out, err;
  } cases[] = {
      {"--bogus", 2, "", "t310correx: unknown option '--bogus'\n" + usage},
      {"a.csv -x", 2, "", "t310correx: unknown option '-x'\n" + usage},
      {"-platform offscreen --bogus", 2, "", "t310correx: unknown option '--bogus'\n" + usage},
      {"-style=fusion --version", 0, "t310correx ", ""},
      {"--help", 0, usage, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const ProgramRun run = RunWindowProgram(dir, "", c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_THAT(run.out, ::testing::StartsWith(c.out));
    EXPECT_EQ(run.err, c.err);
  }
}

// A file named on the command line with a name that is not valid UTF-8
// (Latin-1 "ü") reaches the engine as its bytes: the window repairs it.
TEST(WindowProgram, RepairsAFileWhoseNameIsNotUtf8) {
  TempDir dir;
  WriteFile(dir / "M\xfcller_crlf.csv", test::kSource);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::chdir(dir.str().c_str()) != 0) ::_exit(127);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::execl(T310CORREX_PATH, "t310correx", "M\xfcller_crlf.csv", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  const std::string fixed = dir / "M\xfcller_crlfFIXED.csv";
  bool done = false;
  for (int i = 0; i < 300 && !done; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    done = ReadFile(fixed) == test::kExpectedCorrected;
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_TRUE(done);
}

}  // namespace
}  // namespace t310
