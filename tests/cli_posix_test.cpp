// The command-line tool on a POSIX system, where the locale variables choose
// the regional settings.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli.h"
#include "env.h"
#include "process_setup.h"

#include "process_runner_posix.h"
#include "regex_matchers.h"
#include "robust_fixtures.h"
#include "scoped_env.h"
#include "terminal_screen.h"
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

// The program itself over many files at once: each file's lines in the
// order of the files, on both streams, a refused and a missing file among
// them stopping nothing.
TEST(CliPosix, BinaryRunsManyFilesAtOnceInTheirOrder) {
  TempDir dir;
  std::vector<std::string> args = {"-j", "2"};
  std::string out;
  std::string err;
  for (int i = 0; i < 30; ++i) {
    const std::string name = "f" + std::to_string(i) + ".csv";
    args.push_back(name);
    if (i % 10 == 3) {
      test::WriteFile(dir / name, "Notes\r\n");
      err += "t310fix: " + name + ": File format not recognized\n";
    } else if (i % 10 == 7) {
      err += "t310fix: Cannot open " + name + ", IOResult = 2\n";
    } else {
      test::WriteFile(dir / name, test::kSmallSource);
      out += test::SmallSummary(name, "f" + std::to_string(i) + "FIXED.csv");
    }
  }
  err += "30 files: 24 repaired, 0 already correct, 6 refused, 0 failed\n";

  const ProgramRun run =
      test::RunProgram(dir.str(), {{"LC_ALL", "C"}, {"TZ", "UTC"}}, T310FIX_PATH, args);

  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, out);
  EXPECT_EQ(run.err, err);
}

// Lets the first temporary file's creation return only once a second one has
// been made, and then sends sig: two runs have their unfinished files at
// that moment.
class SignalWithTwoTemporaryFiles final : public EnvWrapper {
 public:
  explicit SignalWithTwoTemporaryFiles(int sig) : EnvWrapper(Env::Default()), sig_(sig) {}

  IoStatus CreateTemporary(Folder& folder, const std::string& finalName, unsigned permissions,
                           std::string* tempName, std::unique_ptr<WritableFile>* file) override {
    const IoStatus s = EnvWrapper::CreateTemporary(folder, finalName, permissions, tempName, file);
    std::unique_lock lock(mutex_);
    if (++created_ == 2) ::raise(sig_);
    made_.wait(lock, [this] { return created_ >= 2; });
    return s;
  }

 private:
  int sig_;
  std::mutex mutex_;
  std::condition_variable made_;
  int created_ = 0;
};

// Ctrl+C (or another terminating signal) during a run of several files at
// once leaves none of their temporary files behind, and ends the process by
// that signal.
TEST(CliPosix, ASignalDuringManyJobsLeavesNoTemporaryFile) {
  for (const int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(sig));
    TempDir dir;
    std::vector<std::string> args = {"-j", "2"};
    std::set<std::string> sources;
    for (int i = 0; i < 12; ++i) {
      const std::string name = "run" + std::to_string(i) + ".csv";
      test::WriteFile(dir / name, test::kSmallSource);
      args.push_back(dir / name);
      sources.insert(name);
    }

    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      SetUpProcess();
      SignalWithTwoTemporaryFiles env(sig);
      std::ostringstream out;
      std::ostringstream err;
      RunT310Fix(args, out, err, EchoSettings{}, &env);
      ::_exit(0);  // not reached
    }
    int status = -1;
    ::waitpid(pid, &status, 0);

    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_EQ(dir.Names(), sources);
  }
}

}  // namespace
}  // namespace t310

namespace t310 {
namespace {

// t310fix with its standard error on a pseudo-terminal of 60 columns and its
// standard output in a file, in folder: what the terminal got.
std::string ErrOnAPseudoTerminal(const std::string& folder, const std::vector<std::string>& args,
                                 const std::string& outFile) {
  int master = -1;
  int slave = -1;
  winsize size{};
  size.ws_row = 24;
  size.ws_col = 60;
  if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) return "(no pseudo-terminal)";
  const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv{const_cast<char*>(T310FIX_PATH)};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(slave, STDERR_FILENO);
    ::dup2(out, STDOUT_FILENO);
    ::close(master);
    if (::chdir(folder.c_str()) != 0) ::_exit(126);
    ::execv(T310FIX_PATH, argv.data());
    ::_exit(127);
  }
  ::close(slave);
  ::close(out);
  std::string got;
  char buffer[4096];
  // Read until the terminal's last writer has gone (EIO on Linux).
  for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;) got.append(buffer, n);
  ::close(master);
  int status = 0;
  ::waitpid(child, &status, 0);
  return got;
}

// On a terminal, t310fix shows how far its batch is on a line it draws and
// erases in place: the terminal then shows only what it prints anyway.
// With its standard error in a file, nothing but that reaches the file.
TEST(CliPosix, TheProgressLineOnATerminalAndNotInAFile) {
  TempDir dir;
  for (const char* name : {"a.csv", "b.csv", "c.csv"}) {
    test::WriteFile(dir / name, test::kSmallSource);
  }
  test::WriteFile(dir / "plain.csv", "Key number\r\n");
  const std::vector<std::string> args = {"a.csv", "plain.csv", "b.csv", "c.csv"};
  const std::string expected =
      "t310fix: plain.csv: File format not recognized\n"
      "4 files: 3 repaired, 0 already correct, 1 refused, 0 failed\n";

  const std::string terminal = ErrOnAPseudoTerminal(dir.str(), args, dir / "out.txt");
  EXPECT_THAT(terminal, HasSubstr("\r0 of 4 files done, 0:00 elapsed"));
  // The terminal ends each line with CR LF.
  EXPECT_EQ(test::OnTerminal(terminal), expected);
  EXPECT_THAT(test::ReadFile(dir / "out.txt"), StartsWith("a.csv -> aFIXED.csv: "));

  for (const char* name : {"aFIXED.csv", "bFIXED.csv", "cFIXED.csv"}) {
    std::filesystem::remove(test::PathOf(dir / name));
  }
  const ProgramRun run = test::RunProgram(dir.str(), {{"LC_ALL", "C"}}, T310FIX_PATH, args);
  EXPECT_EQ(run.err, expected);
  EXPECT_EQ(run.err.find('\r'), std::string::npos);
}

}  // namespace
}  // namespace t310
