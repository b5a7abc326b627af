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
#include <set>
#include <string>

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

TEST(ConsoleInterrupt, CtrlCRemovesTheTemporaryFileAndEndsWithTheInterruptStatus) {
  if (::GetConsoleCP() == 0) {
    GTEST_SKIP() << "no console: run this program on a terminal (cmake/wine-console-run.sh)";
  }
  TempDir dir;
  TempDir other;
  WriteLongSource(dir / "run.csv");
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE pipeRead = nullptr;
  HANDLE pipeWrite = nullptr;
  ASSERT_TRUE(::CreatePipe(&pipeRead, &pipeWrite, &inherit, 0));
  ::SetHandleInformation(pipeRead, HANDLE_FLAG_INHERIT, 0);
  HANDLE err = test::InheritableFile(other / "stderr.txt");
  // On the same console, in the same process group: Ctrl+C reaches both.
  HANDLE program =
      test::StartProgram(T310FIX_PATH, {"--echo", "run.csv"}, dir.str(), pipeWrite, err, 0);
  ::CloseHandle(pipeWrite);
  ::CloseHandle(err);
  ASSERT_NE(program, nullptr);
  bool running = true;
  while (running && !HasTemporaryFile(dir)) {
    running = ::WaitForSingleObject(program, 10) == WAIT_TIMEOUT;
  }
  ASSERT_TRUE(running) << "t310fix ended before it created its temporary file: "
                       << test::ReadFile(other / "stderr.txt");

  // This program lets Ctrl+C pass; the event goes to every program on the
  // console.
  ::SetConsoleCtrlHandler(nullptr, TRUE);
  const BOOL sent = ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
  const DWORD error = ::GetLastError();
  const DWORD code = test::WaitForExit(program);
  ::SetConsoleCtrlHandler(nullptr, FALSE);
  ::CloseHandle(pipeRead);

  ASSERT_TRUE(sent) << "GenerateConsoleCtrlEvent failed with " << error;
  EXPECT_EQ(code, static_cast<DWORD>(STATUS_CONTROL_C_EXIT));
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
  TempDir other;
  WriteLongSource(dir / "a.csv");
  WriteLongSource(dir / "b.csv");
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE pipeRead = nullptr;
  HANDLE pipeWrite = nullptr;
  ASSERT_TRUE(::CreatePipe(&pipeRead, &pipeWrite, &inherit, 0));
  ::SetHandleInformation(pipeRead, HANDLE_FLAG_INHERIT, 0);
  HANDLE err = test::InheritableFile(other / "stderr.txt");
  HANDLE program = test::StartProgram(T310FIX_PATH, {"-j", "2", "--echo", "a.csv", "b.csv"},
                                      dir.str(), pipeWrite, err, 0);
  ::CloseHandle(pipeWrite);
  ::CloseHandle(err);
  ASSERT_NE(program, nullptr);
  bool running = true;
  while (running && !(TemporaryFiles(dir) == 1 && dir.Names().count("bFIXED.csv") == 1)) {
    running = ::WaitForSingleObject(program, 10) == WAIT_TIMEOUT;
  }
  ASSERT_TRUE(running) << "t310fix ended before the second file was repaired: "
                       << test::ReadFile(other / "stderr.txt");

  ::SetConsoleCtrlHandler(nullptr, TRUE);
  const BOOL sent = ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
  const DWORD error = ::GetLastError();
  const DWORD code = test::WaitForExit(program);
  ::SetConsoleCtrlHandler(nullptr, FALSE);
  ::CloseHandle(pipeRead);

  ASSERT_TRUE(sent) << "GenerateConsoleCtrlEvent failed with " << error;
  EXPECT_EQ(code, static_cast<DWORD>(STATUS_CONTROL_C_EXIT));
  EXPECT_EQ(dir.Names(), (std::set<std::string>{"a.csv", "b.csv", "bFIXED.csv"}));
}

}  // namespace
}  // namespace t310
