// A max-size run (40,001 data lines, 99 rep lines) through the window, driven
// offscreen: the wall time from choosing the file to the window having shown
// the whole echo and "Done", beside the same run through the engine alone
// with an echo that costs nothing. Also a second run into the same window
// (its text box then holds both echoes) and, once, the same run updating the
// window on every line, as a reference for what the batching saves.
//
// Usage: t310_bench_window [--runs N] [--no-per-line]
#include <stdlib.h>

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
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

// One run through the window, timed until the window has nothing left to do.
bool TimedWindowRun(t310::TMainForm& form, const QString& path, double* ms) {
  const Clock::time_point start = Clock::now();
  form.ProcessFile(path);
  QApplication::processEvents();
  *ms = Milliseconds(Clock::now() - start);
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
  // As the window program reads them at start.
  const t310::TimeSettings timeSettings = t310::CaptureTimeSettings();
  const t310::EchoSettings echo{.Time = timeSettings};
  t310::bench::SilentDialogs dialogs;
  std::vector<double> engineMs, windowMs, secondMs;
  std::vector<int> flushes;
  for (int run = 0; run < runs && status == 0; ++run) {
    {
      t310::RepairEngine engine;
      CountingProgress progress;
      const Clock::time_point start = Clock::now();
      const t310::RunResult r = engine.ProcessFile(source, echo, progress);
      engineMs.push_back(Milliseconds(Clock::now() - start));
      if (r.Outcome != t310::RunOutcome::Done || progress.failed) fail("the engine run failed");
    }
    t310::TMainForm form(timeSettings, &dialogs);
    ShowAndWaitForExposure(form);
    double first = 0, second = 0;
    if (!TimedWindowRun(form, path, &first)) fail("the window run failed");
    if (form.SummaryData->blockCount() != kEchoLines) fail("the text box lacks lines");
    if (!TimedWindowRun(form, path, &second)) fail("the second window run failed");
    if (form.SummaryData->blockCount() != 2 * kEchoLines) fail("the text box lacks lines");
    windowMs.push_back(first);
    secondMs.push_back(second);
  }

  double perLineMs = 0;
  if (perLine && status == 0) {
    t310::TMainForm form(timeSettings, &dialogs);
    form.SetUpdateInterval(std::chrono::milliseconds(0));
    ShowAndWaitForExposure(form);
    if (!TimedWindowRun(form, path, &perLineMs)) fail("the per-line window run failed");
  }
  if (dialogs.complained) status = 1;

  if (status == 0) {
    std::printf("max-size run: %d echo lines, %ju bytes, %d runs each (medians)\n", kEchoLines,
                static_cast<std::uintmax_t>(fs::file_size(source)), runs);
    std::printf("  engine alone, echo counted:        %8.1f ms\n", Median(engineMs));
    std::printf("  window, whole echo shown:          %8.1f ms   (goal <= 500 ms)\n",
                Median(windowMs));
    std::printf("  window, second run (2x the text):  %8.1f ms\n", Median(secondMs));
    if (perLine) {
      std::printf("  window updated on every line:      %8.1f ms   (one run)\n", perLineMs);
    }
  }
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  return status;
}
