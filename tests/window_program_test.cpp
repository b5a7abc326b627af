// The window program as started from a shell or a desktop: its command line,
// checked on the parser and on the built program.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "command_line.h"
#include "held_creation.h"
#include "process_runner_posix.h"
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

// An X display of its own (Xvfb), gone with the object. number() is "" when
// Xvfb cannot be started.
class OwnDisplay {
 public:
  OwnDisplay() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    std::fflush(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      // Xvfb writes the display's number to descriptor 9 once it is ready.
      ::dup2(fds[1], 9);
      if (fds[0] != 9) ::close(fds[0]);
      if (fds[1] != 9) ::close(fds[1]);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::execlp("Xvfb", "Xvfb", "-displayfd", "9", "-screen", "0", "1024x768x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    char c;
    while (pid_ > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number_ += c;
    ::close(fds[0]);
  }
  OwnDisplay(const OwnDisplay&) = delete;
  OwnDisplay& operator=(const OwnDisplay&) = delete;
  ~OwnDisplay() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  const std::string& number() const { return number_; }

 private:
  pid_t pid_ = -1;
  std::string number_;
};

// Stopped while its call that creates the temporary file has made the file
// but not yet returned. On an X display the toolkit has threads of its own
// beside the one that repairs (the X event reader, the session bus), and the
// kernel gives them the signal, as the repairing thread holds it: the signal
// still waits until the file is registered, and then removes it. Offscreen
// there is the one thread.
TEST(WindowProgram, ASignalWhileTheTemporaryFileIsCreated) {
  for (bool onDisplay : {false, true}) {
    SCOPED_TRACE(onDisplay ? "on an X display" : "offscreen");
    std::optional<OwnDisplay> display;
    test::Environment environment{{"QT_QPA_PLATFORM", "offscreen"}};
    if (onDisplay) {
      display.emplace();
      if (display->number().empty()) GTEST_SKIP() << "Xvfb cannot be started";
      environment = {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":" + display->number()}};
    }
    TempDir dir;
    WriteFile(dir / "run.csv", test::kSource);

    const test::HeldRun run =
        test::StopWhileCreating(dir.str(), T310CORREX_PATH, {"run.csv"}, environment, SIGTERM);

    ASSERT_TRUE(run.reachedCreation) << "status " << run.status << ": " << run.err;
    ASSERT_TRUE(WIFSIGNALED(run.status)) << "status " << run.status;
    EXPECT_EQ(WTERMSIG(run.status), SIGTERM);
    EXPECT_EQ(dir.Names(), std::set<std::string>{"run.csv"});
  }
}

}  // namespace
}  // namespace t310
