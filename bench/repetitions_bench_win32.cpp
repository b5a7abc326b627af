// The Win32 repetitions window on a max-size run (2 x 40,001 points, 99 reps
// a side): the wall time from View > Repetitions… to both plots and the
// table painted, and of one pan step (an arrow key) with the plots painted
// again. The first opening makes the window; a later one shows it again with
// a new run's details, as after a second run. Best and median of a few runs.
//
// Usage: t310_repetitions_bench [--runs N]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "form_dialogs.h"
#include "main_form_win32.h"
#include "max_size_source.h"
#include "repetitions_window_win32.h"
#include "unix_time.h"
#include "window_run_support.h"

namespace {

namespace fs = std::filesystem;
using t310::bench::Clock;
using t310::bench::Median;
using t310::bench::Milliseconds;
using SilentDialogs = t310::bench::SilentDialogsOf<t310::FormDialogs>;

void Pump() {
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
}

// Paints whatever of the window is waiting to be painted, now.
void PaintNow(HWND hwnd) {
  ::RedrawWindow(hwnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  ::GdiFlush();
}

double Best(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: t310_repetitions_bench [--runs N]\n");
      return 2;
    }
  }
  // As the window program reads them at start.
  const t310::TimeSettings timeSettings = t310::CaptureTimeSettings();
  t310::win32::UsePerMonitorDpi();

  std::error_code ec;
  const fs::path dir = fs::temp_directory_path(ec) /
                       ("t310-repetitions-bench-" + std::to_string(::GetCurrentProcessId()));
  fs::create_directories(dir, ec);
  const std::string source = (dir / "max_run.csv").string();
  int status = 0;
  auto fail = [&](const char* what) {
    std::fprintf(stderr, "t310_repetitions_bench: %s\n", what);
    status = 1;
  };
  if (!t310::bench::WriteMaxSizeSource(source)) fail("cannot write the source file");

  SilentDialogs dialogs;
  std::vector<double> firstMs, againMs, panMs;
  for (int run = 0; run < runs && status == 0; ++run) {
    t310::win32::FormOptions options;
    options.quitOnDestroy = false;
    t310::win32::TMainForm form(dialogs, timeSettings, options);
    form.Show();
    Pump();
    for (std::vector<double>* times : {&firstMs, &againMs}) {
      form.Controller().ProcessFile(source);
      Pump();
      if (form.Controller().LastResult().Outcome != t310::RunOutcome::Done) {
        fail("the run failed");
        break;
      }
      const Clock::time_point start = Clock::now();
      ::SendMessageW(form.Handle(), WM_COMMAND, t310::win32::kRepetitionsCommand, 0);
      t310::win32::TRepetitionsWindow* window = form.Repetitions();
      if (window == nullptr) {
        fail("the window did not open");
        break;
      }
      PaintNow(window->Handle());
      times->push_back(Milliseconds(Clock::now() - start));
      if (::SendMessageW(window->Table(), LVM_GETITEMCOUNT, 0, 0) != t310::bench::kMaxSizeReps) {
        fail("the table lacks rows");
      }
      ::ShowWindow(window->Handle(), SW_HIDE);
      Pump();
    }
    if (status != 0) break;
    t310::win32::TRepetitionsWindow* window = form.Repetitions();
    ::ShowWindow(window->Handle(), SW_SHOW);
    PaintNow(window->Handle());
    // Zoomed in to about a tenth first (0.8^10), so that a pan has room to
    // move either way.
    for (int notch = 0; notch < 10; ++notch) {
      ::SendMessageW(window->PlotArea(), WM_CHAR, L'+', 0);
    }
    PaintNow(window->Handle());
    for (int step = 0; step < 6; ++step) {
      const auto before = window->ViewSpan();
      const Clock::time_point start = Clock::now();
      ::SendMessageW(window->PlotArea(), WM_KEYDOWN, step % 2 ? VK_LEFT : VK_RIGHT, 0);
      PaintNow(window->PlotArea());
      panMs.push_back(Milliseconds(Clock::now() - start));
      if (window->ViewSpan() == before) fail("the pan did not move the view");
    }
  }
  if (dialogs.complained) status = 1;

  if (status == 0) {
    std::printf("repetitions window on a max-size run (%d reps a side), %d runs: best / median\n",
                t310::bench::kMaxSizeReps, runs);
    std::printf("  View > Repetitions... to painted, new window:  %7.1f / %7.1f ms (goal <= 50)\n",
                Best(firstMs), Median(firstMs));
    std::printf("  shown again after a second run:               %7.1f / %7.1f ms (goal <= 50)\n",
                Best(againMs), Median(againMs));
    std::printf("  one pan step (an arrow key) to painted:        %7.1f / %7.1f ms (goal <= 10)\n",
                Best(panMs), Median(panMs));
  }
  fs::remove_all(dir, ec);
  return status;
}
