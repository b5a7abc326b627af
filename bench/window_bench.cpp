// A max-size run (40,001 data lines, 99 rep lines) through the window, driven
// offscreen: the wall time from choosing the file to the window having shown
// the whole echo and "Done", beside the same run through the engine alone
// with an echo that costs nothing. Also a second run into the same window
// (its text box then holds both echoes) and, once, the same run updating the
// window on every line, as a reference for what the batching saves.
//
// Usage: t310_bench_window [--runs N] [--no-per-line]
#include <stdlib.h>
#include <time.h>

#include <QApplication>
#include <QLabel>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "datadefs.h"
#include "dialogs.h"
#include "main_form.h"
#include "max_size_source.h"
#include "progress.h"
#include "repair_run.h"
#include "unix_time.h"
#include "window_bench_support.h"

namespace {

namespace fs = std::filesystem;
using t310::bench::Clock;
using t310::bench::Median;
using t310::bench::Milliseconds;
using t310::bench::ShowAndWaitForExposure;

using t310::bench::CountingProgress;
// Every line of a max-size run's echo.
constexpr int kEchoLines = t310::bench::kMaxSizeEchoLines;

// The processor time this thread has taken, in ms: on a busy machine the
// wall time also counts the other programs' turns.
double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// One run through the window, timed until the window has nothing left to do.
bool TimedWindowRun(t310::TMainForm& form, const QString& path, double* ms, double* cpuMs) {
  const Clock::time_point start = Clock::now();
  const double cpuStart = ThreadCpuMs();
  form.ProcessFile(path);
  QApplication::processEvents();
  *ms = Milliseconds(Clock::now() - start);
  *cpuMs = ThreadCpuMs() - cpuStart;
  return form.LastResult().Outcome == t310::RunOutcome::Done;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 7;
  bool perLine = true;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--no-per-line") == 0) {
      perLine = false;
    } else {
      std::fprintf(stderr, "usage: t310_bench_window [--runs N] [--no-per-line]\n");
      return 2;
    }
  }
  t310::bench::UseOffscreenUnlessAsked();
  t310::InitializeTimeModule();
  QApplication app(argc, argv);
  t310::bench::ForgetOffscreenScreen();

  std::string dir = (fs::temp_directory_path() / "t310-window-bench-XXXXXX").string();
  if (mkdtemp(dir.data()) == nullptr || dir.find("FIXED") != std::string::npos) {
    std::fprintf(stderr, "t310_bench_window: cannot make a temporary folder\n");
    return 1;
  }
  const std::string source = dir + "/max_run.csv";
  int status = 0;
  auto fail = [&](const char* what) {
    std::fprintf(stderr, "t310_bench_window: %s\n", what);
    status = 1;
  };

  if (!t310::bench::WriteMaxSizeSource(source)) fail("cannot write the source file");
  const QString path = QString::fromStdString(source);
  const t310::EchoSettings echo;
  t310::bench::SilentDialogs dialogs;
  std::vector<double> engineMs, windowMs, secondMs, engineCpuMs, windowCpuMs;
  std::vector<int> flushes;
  std::size_t echoBytes = 0, echoMemory = 0;
  for (int run = 0; run < runs && status == 0; ++run) {
    {
      t310::RepairEngine engine;
      CountingProgress progress;
      const Clock::time_point start = Clock::now();
      const double cpuStart = ThreadCpuMs();
      const t310::RunResult r = engine.ProcessFile(source, echo, progress);
      engineMs.push_back(Milliseconds(Clock::now() - start));
      engineCpuMs.push_back(ThreadCpuMs() - cpuStart);
      if (r.Outcome != t310::RunOutcome::Done || progress.failed) fail("the engine run failed");
    }
    t310::TMainForm form(&dialogs);
    ShowAndWaitForExposure(form);
    double first = 0, second = 0, firstCpu = 0, secondCpu = 0;
    if (!TimedWindowRun(form, path, &first, &firstCpu)) fail("the window run failed");
    if (static_cast<int>(form.SummaryData->LineCount()) != kEchoLines)
      fail("the text box lacks lines");
    echoBytes = form.SummaryData->Model().EchoBytes();
    echoMemory = form.SummaryData->Model().MemoryBytes();
    if (!TimedWindowRun(form, path, &second, &secondCpu)) fail("the second window run failed");
    if (static_cast<int>(form.SummaryData->LineCount()) != 2 * kEchoLines)
      fail("the text box lacks lines");
    windowMs.push_back(first);
    windowCpuMs.push_back(firstCpu);
    secondMs.push_back(second);
  }

  double perLineMs = 0;
  if (perLine && status == 0) {
    t310::TMainForm form(&dialogs);
    form.SetUpdateInterval(std::chrono::milliseconds(0));
    ShowAndWaitForExposure(form);
    double perLineCpuMs = 0;
    if (!TimedWindowRun(form, path, &perLineMs, &perLineCpuMs)) {
      fail("the per-line window run failed");
    }
  }
  if (dialogs.complained) status = 1;

  if (status == 0) {
    std::printf("max-size run: %d echo lines, %ju bytes, %d runs each (medians)\n", kEchoLines,
                static_cast<std::uintmax_t>(fs::file_size(source)), runs);
    std::printf("  engine alone, echo counted:        %8.1f ms\n", Median(engineMs));
    std::printf("  window, whole echo shown:          %8.1f ms   (goal <= engine + 30 ms)\n",
                Median(windowMs));
    std::printf("  window, second run (2x the text):  %8.1f ms\n", Median(secondMs));
    std::printf("  processor time: engine %.1f ms, window %.1f ms (window - engine %.1f ms)\n",
                Median(engineCpuMs), Median(windowCpuMs),
                Median(windowCpuMs) - Median(engineCpuMs));
    std::printf(
        "  echo in memory:                    %8.2f MB for %.2f MB of echo (%.2fx, goal "
        "<= 2x)\n",
        echoMemory / 1e6, echoBytes / 1e6,
        echoBytes > 0 ? static_cast<double>(echoMemory) / echoBytes : 0.0);
    if (perLine) {
      std::printf("  window updated on every line:      %8.1f ms   (one run)\n", perLineMs);
    }
  }
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  return status;
}
