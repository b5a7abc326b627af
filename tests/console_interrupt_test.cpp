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

// What the console shows on its rows from first to the cursor's row, one
// string a row, trailing blanks left out.
std::vector<std::string> ConsoleRows(HANDLE console, SHORT first) {
  std::vector<std::string> rows;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(console, &info)) return rows;
  const SHORT width = info.dwSize.X;
  for (SHORT y = first; y <= info.dwCursorPosition.Y; ++y) {
    std::wstring row(static_cast<std::size_t>(width), L' ');
    DWORD read = 0;
    ::ReadConsoleOutputCharacterW(console, row.data(), static_cast<DWORD>(width), COORD{0, y},
                                  &read);
    row.resize(read);
    row.erase(row.find_last_not_of(L' ') + 1);
    rows.push_back(std::string(row.begin(), row.end()));  // the texts here are ASCII
  }
  return rows;
}

// t310fix.exe with its standard error on the console draws its progress
// line there and erases it: the console then shows only the warning and the
// summary. With its standard error in a file, nothing else reaches it.
TEST(ConsoleProgress, TheProgressLineIsErasedFromTheConsoleAndAbsentFromAFile) {
  const HANDLE console = ::GetStdHandle(STD_ERROR_HANDLE);
  CONSOLE_SCREEN_BUFFER_INFO before{};
  if (::GetConsoleCP() == 0 || !::GetConsoleScreenBufferInfo(console, &before)) {
    GTEST_SKIP() << "no console: run this program on a terminal (cmake/wine-console-run.sh)";
  }
  TempDir dir;
  for (const char* name : {"a.csv", "b.csv"}) WriteLongSource(dir / name);
  {
    std::ofstream plain(test::PathOf(dir / "plain.csv"), std::ios::binary);
    plain << "Key number\r\n";
  }
  const std::vector<std::string> args = {"a.csv", "plain.csv", "b.csv"};
  const std::vector<std::string> expected = {
      "t310fix: plain.csv: File format not recognized",
      "3 files: 0 repaired, 2 already correct, 1 refused, 0 failed"};

  TempDir other;
  HANDLE out = test::InheritableFile(other / "out.txt");
  HANDLE program = test::StartProgram(T310FIX_PATH, args, dir.str(), out, console, 0);
  ::CloseHandle(out);
  ASSERT_NE(program, nullptr);
  EXPECT_EQ(test::WaitForExit(program), 1u);
  const std::vector<std::string> rows = ConsoleRows(console, before.dwCursorPosition.Y);
  ASSERT_GE(rows.size(), 3u);
  // The two lines, then the row the cursor is on, empty: no trace of the
  // progress line.
  EXPECT_EQ(std::vector<std::string>(rows.end() - 3, rows.end() - 1), expected);
  EXPECT_EQ(rows.back(), "");

  for (const char* name : {"aFIXED.csv", "bFIXED.csv"})
    ::DeleteFileW(test::Wide(dir / name).c_str());
  HANDLE err = test::InheritableFile(other / "err.txt");
  out = test::InheritableFile(other / "out2.txt");
  program = test::StartProgram(T310FIX_PATH, args, dir.str(), out, err, 0);
  ::CloseHandle(out);
  ::CloseHandle(err);
  ASSERT_NE(program, nullptr);
  EXPECT_EQ(test::WaitForExit(program), 1u);
  EXPECT_EQ(test::ReadFile(other / "err.txt"), expected[0] + "\r\n" + expected[1] + "\r\n");
}

}  // namespace
}  // namespace t310
