// Ctrl+C in the console of t310fix.exe while it writes its corrected file:
// the temporary file goes, and the program ends with the status Windows' own
// handler gives an interrupted program, never with a status a caller could
// take for success. Wine gives a program a console only on a terminal, so
// this program runs under one (cmake/wine-console-run.sh), and it can send
// only Ctrl+C: Ctrl+Break, the console's close and the end of the session
// reach the same handler, and are left to reading.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "process_runner_win32.h"
#include "test_files.h"

namespace t310 {
namespace {

using test::TempDir;

// How many temporary files of runs are in dir.
int TemporaryFiles(const TempDir& dir) {
  int count = 0;
  for (const std::string& name : dir.Names()) {
    if (name.rfind(".t310correx-", 0) == 0) ++count;
  }
  return count;
}

bool HasTemporaryFile(const TempDir& dir) {
  return TemporaryFiles(dir) > 0;
}

// 40,000 samples: their echo is more than a pipe holds, so that the run
// waits, with its temporary file, for a reader that never comes.
void WriteLongSource(const std::string& path) {
  std::ofstream source(test::PathOf(path), std::ios::binary);
  source << "Key Number,1\r\n2\r\n3\r\n4\r\n5\r\n0\r\nDateTime\r\n";
  for (int i = 0; i < 40000; ++i) source << "1600000000.0000, 1, 0.5, 1, 1, 1, 0.5, 1, 1\r\n";
}

struct Interrupted {
  bool reached = false;  // ready() held while t310fix still ran
  std::string err;       // what t310fix wrote to its standard error
  BOOL sent = FALSE;
  DWORD error = 0;  // of GenerateConsoleCtrlEvent()
  DWORD code = 0;   // t310fix's exit code
};

// Starts t310fix with args in dir, its standard output a pipe nobody reads,
// on the same console and in the same process group as this program, and
// sends Ctrl+C once ready() holds.
Interrupted InterruptWhen(const TempDir& dir, const std::vector<std::string>& args,
                          const std::function<bool()>& ready) {
  Interrupted run;
  TempDir other;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE pipeRead = nullptr;
  HANDLE pipeWrite = nullptr;
  if (!::CreatePipe(&pipeRead, &pipeWrite, &inherit, 0)) return run;
  ::SetHandleInformation(pipeRead, HANDLE_FLAG_INHERIT, 0);
  HANDLE err = test::InheritableFile(other / "stderr.txt");
  HANDLE program = test::StartProgram(T310FIX_PATH, args, dir.str(), pipeWrite, err, 0);
  ::CloseHandle(pipeWrite);
  ::CloseHandle(err);
  if (program == nullptr) {
    ::CloseHandle(pipeRead);
    return run;
  }
  bool running = true;
  while (running && !ready()) running = ::WaitForSingleObject(program, 10) == WAIT_TIMEOUT;
  run.reached = running;
  if (running) {
    // This program lets Ctrl+C pass; the event goes to every program on the
    // console.
    ::SetConsoleCtrlHandler(nullptr, TRUE);
    run.sent = ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    run.error = ::GetLastError();
  }
  run.code = test::WaitForExit(program);
  ::SetConsoleCtrlHandler(nullptr, FALSE);
  ::CloseHandle(pipeRead);
  run.err = test::ReadFile(other / "stderr.txt");
  return run;
}

TEST(ConsoleInterrupt, CtrlCRemovesTheTemporaryFileAndEndsWithTheInterruptStatus) {
  if (::GetConsoleCP() == 0) {
    GTEST_SKIP() << "no console: run this program on a terminal (cmake/wine-console-run.sh)";
  }
  TempDir dir;
  WriteLongSource(dir / "run.csv");

  const Interrupted run =
      InterruptWhen(dir, {"--echo", "run.csv"}, [&] { return HasTemporaryFile(dir); });

  ASSERT_TRUE(run.reached) << "t310fix ended before it created its temporary file: " << run.err;
  ASSERT_TRUE(run.sent) << "GenerateConsoleCtrlEvent failed with " << run.error;
  EXPECT_EQ(run.code, static_cast<DWORD>(STATUS_CONTROL_C_EXIT));
  EXPECT_EQ(dir.Names(), std::set<std::string>{"run.csv"});
}

// The same with two files at once: the first one's echo fills the pipe and
// waits there with its temporary file, the second one is repaired meanwhile
// (its echo kept to follow the first's). Ctrl+C removes the first one's
// temporary file and leaves the second one's repair.
TEST(ConsoleInterrupt, CtrlCDuringTwoJobsRemovesTheTemporaryFile) {
  if (::GetConsoleCP() == 0) {
    GTEST_SKIP() << "no console: run this program on a terminal (cmake/wine-console-run.sh)";
  }
  TempDir dir;
  WriteLongSource(dir / "a.csv");
  WriteLongSource(dir / "b.csv");

  const Interrupted run = InterruptWhen(dir, {"-j", "2", "--echo", "a.csv", "b.csv"}, [&] {
    return TemporaryFiles(dir) == 1 && dir.Names().count("bFIXED.csv") == 1;
  });

  ASSERT_TRUE(run.reached) << "t310fix ended before the second file was repaired: " << run.err;
  ASSERT_TRUE(run.sent) << "GenerateConsoleCtrlEvent failed with " << run.error;
  EXPECT_EQ(run.code, static_cast<DWORD>(STATUS_CONTROL_C_EXIT));
  EXPECT_EQ(dir.Names(), (std::set<std::string>{"a.csv", "b.csv", "bFIXED.csv"}));
}

}  // namespace
}  // namespace t310
