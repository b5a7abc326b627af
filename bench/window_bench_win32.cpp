// A max-size run (40,001 data lines, 99 rep lines) through the Win32 window,
// shown: the wall time from the start of the run to the corrected file being
// in place and to the window having shown the whole echo and "Done", beside
// the same run through the engine alone with an echo that costs nothing.
// Best of a few runs each, and how many times the window was painted in a
// run.
//
// Usage: t310_window_bench [--runs N]
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "batched_progress.h"
#include "datadefs.h"
#include "env.h"
#include "form_dialogs.h"
#include "main_form_win32.h"
#include "max_size_source.h"
#include "progress.h"
#include "repair_run.h"
#include "unix_time.h"
#include "window_run_support.h"

namespace {

namespace fs = std::filesystem;
using t310::bench::Clock;
using t310::bench::CountingProgress;
using t310::bench::Milliseconds;
using SilentDialogs = t310::bench::SilentDialogsOf<t310::FormDialogs>;
// Every line of a max-size run's echo.
constexpr int kEchoLines = t310::bench::kMaxSizeEchoLines;

void Pump() {
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
}

int BoxLines(t310::win32::TMainForm& form) {
  return static_cast<int>(form.Echo().Model().LineCount());
}

// The real file system, noting when a corrected file was put in place.
class CommitClockEnv : public t310::EnvWrapper {
 public:
  CommitClockEnv() : EnvWrapper(t310::Env::Default()) {}
  t310::IoStatus MoveOver(t310::Folder& folder, const std::string& from,
                             const std::string& to) override {
    const t310::IoStatus s = EnvWrapper::MoveOver(folder, from, to);
    committed = Clock::now();
    return s;
  }
  Clock::time_point committed;
};

// The processor time this thread has had, in milliseconds: on a busy
// machine the wall times grow with the other programs' load, this less so.
double ThreadCpuMs() {
  FILETIME created, exited, kernel, user;
  if (!::GetThreadTimes(::GetCurrentThread(), &created, &exited, &kernel, &user)) return 0;
  const auto ticks = [](const FILETIME& t) {
    return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  return static_cast<double>(ticks(kernel) + ticks(user)) / 1e4;
}

double Best(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 3;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: t310_window_bench [--runs N]\n");
      return 2;
    }
  }

  std::error_code ec;
  const fs::path dir = fs::temp_directory_path(ec) /
                       ("t310-window-bench-" + std::to_string(::GetCurrentProcessId()));
  fs::create_directories(dir, ec);
  const std::string source = (dir / "max_run.csv").string();
  int status = 0;
  auto fail = [&](const char* what) {
    std::fprintf(stderr, "t310_window_bench: %s\n", what);
    status = 1;
  };
  if (!t310::bench::WriteMaxSizeSource(source)) fail("cannot write the source file");

  // As the window program reads them at start.
  const t310::TimeSettings timeSettings = t310::CaptureTimeSettings();
  const t310::EchoSettings echo{.Time = timeSettings};
  SilentDialogs dialogs;
  CommitClockEnv env;
  std::vector<double> engineMs, windowMs, secondMs, directMs, writtenMs, engineCpuMs, windowCpuMs;
  int flushes = 0;
  for (int run = 0; run < runs && status == 0; ++run) {
    {
      t310::RepairEngine engine;
      CountingProgress progress;
      const Clock::time_point start = Clock::now();
      const double cpu = ThreadCpuMs();
      const t310::RunResult r = engine.ProcessFile(source, echo, progress);
      engineMs.push_back(Milliseconds(Clock::now() - start));
      engineCpuMs.push_back(ThreadCpuMs() - cpu);
      if (r.Outcome != t310::RunOutcome::Done || progress.failed) fail("the engine run failed");
    }
    {
      t310::win32::TMainForm form(dialogs, timeSettings,
                                  t310::win32::FormOptions{0, false, &env});
      form.Show();
      Pump();
      for (std::vector<double>* times : {&windowMs, &secondMs}) {
        const Clock::time_point start = Clock::now();
        const double cpu = ThreadCpuMs();
        form.Controller().ProcessFile(source);
        Pump();
        times->push_back(Milliseconds(Clock::now() - start));
        if (times == &windowMs) windowCpuMs.push_back(ThreadCpuMs() - cpu);
        if (times == &windowMs) writtenMs.push_back(Milliseconds(env.committed - start));
        if (form.Controller().LastResult().Outcome != t310::RunOutcome::Done) {
          fail("the window run failed");
        }
      }
      if (BoxLines(form) != 2 * kEchoLines) fail("the text box lacks lines");
    }
    {
      // The same through a display of its own, to count its paints.
      t310::win32::TMainForm form(dialogs, timeSettings,
                                  t310::win32::FormOptions{0, false, nullptr});
      form.Show();
      Pump();
      t310::RepairEngine engine;
      const Clock::time_point start = Clock::now();
      {
        t310::BatchedProgress progress(form, dialogs);
        engine.ProcessFile(source, echo, progress);
        progress.Flush();
        flushes = progress.Flushes();
      }
      Pump();
      directMs.push_back(Milliseconds(Clock::now() - start));
      if (BoxLines(form) != kEchoLines) fail("the text box lacks lines");
    }
  }
  if (dialogs.complained) status = 1;

  if (status == 0) {
    std::printf("max-size run: %d echo lines, %ju bytes, best of %d runs\n", kEchoLines,
                static_cast<std::uintmax_t>(fs::file_size(source, ec)), runs);
    std::printf("  engine alone, echo counted:         %8.1f ms\n", Best(engineMs));
    std::printf("  window, corrected file in place:    %8.1f ms   (goal <= 200 ms)\n",
                Best(writtenMs));
    std::printf("  window, whole echo shown:           %8.1f ms   (%+.1f ms; goal <= 500 ms)\n",
                Best(windowMs), Best(windowMs) - Best(engineMs));
    std::printf("  window, second run (2x the text):   %8.1f ms\n", Best(secondMs));
    std::printf("  processor time, engine / window:    %8.1f / %.1f ms\n", Best(engineCpuMs),
                Best(windowCpuMs));
    std::printf("  engine + batched display directly:  %8.1f ms, %d flushes every %lld ms\n",
                Best(directMs), flushes, static_cast<long long>(t310::kEchoPaintInterval.count()));
  }
  fs::remove_all(dir, ec);
  return status;
}
