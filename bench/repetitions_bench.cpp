// The repetitions window on a max-size file (2 x 40,001 points per side, 99
// reps closed on each side), driven offscreen: the time from opening the
// window to both plots and the table being painted, and the time of one pan
// step (both plots moved and repainted) zoomed in to a tenth and of a repaint
// at the full view.
//
// Usage: t310_bench_repetitions [--runs N]
#include <stdlib.h>

#include <QApplication>
#include <QTableWidget>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "main_form.h"
#include "max_size_source.h"
#include "repetitions_window.h"
#include "unix_time.h"
#include "window_bench_support.h"

namespace {

namespace fs = std::filesystem;
using t310::bench::Clock;
using t310::bench::Median;
using t310::bench::Milliseconds;
using t310::bench::ShowAndWaitForExposure;

void ShowAndPaint(QWidget& window) {
  ShowAndWaitForExposure(window);
  window.repaint();  // whatever the expose left to paint, now
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 7;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: t310_bench_repetitions [--runs N]\n");
      return 2;
    }
  }
  t310::bench::UseOffscreenUnlessAsked();
  QApplication app(argc, argv);
  t310::bench::ForgetOffscreenScreen();

  std::string dir = (fs::temp_directory_path() / "t310-reps-bench-XXXXXX").string();
  if (mkdtemp(dir.data()) == nullptr || dir.find("FIXED") != std::string::npos) {
    std::fprintf(stderr, "t310_bench_repetitions: cannot make a temporary folder\n");
    return 1;
  }
  int status = 0;
  auto fail = [&](const char* what) {
    std::fprintf(stderr, "t310_bench_repetitions: %s\n", what);
    status = 1;
  };
  const std::string source = dir + "/max_run.csv";
  if (!t310::bench::WriteMaxSizeSource(source)) fail("cannot write the source file");

  t310::bench::SilentDialogs dialogs;
  t310::TMainForm form(t310::CaptureTimeSettings(), &dialogs);
  form.show();
  form.ProcessFile(QString::fromStdString(source));
  if (!form.LastRepair()) fail("the run failed");

  std::vector<double> openMs, panMs, fullMs;
  std::size_t points = 0, rows = 0, marks = 0;
  for (int run = 0; run < runs && status == 0; ++run) {
    // What "View" > "Repetitions..." does the first time.
    const Clock::time_point start = Clock::now();
    t310::RepetitionsWindow window(&dialogs, &form);
    window.ShowDetails(form.LastRepair());
    ShowAndPaint(window);
    openMs.push_back(Milliseconds(Clock::now() - start));

    points = 0;
    marks = 0;
    for (t310::TimePlot* plot : {window.LeftPlot, window.RightPlot}) {
      for (const auto& curve : plot->Curves()) points += curve.X.size();
      marks += plot->Marks().size();
    }
    rows = static_cast<std::size_t>(window.RepTable->rowCount());

    // Zoomed in to a tenth, in the middle; each step moves both plots.
    t310::TimePlot* left = window.LeftPlot;
    const double span = left->FullMaxX() - left->FullMinX();
    left->SetViewX(left->FullMinX() + 0.45 * span, left->FullMinX() + 0.55 * span);
    for (int step = 0; step < 40; ++step) {
      const Clock::time_point s = Clock::now();
      left->PanX(step < 20 ? 0.02 : -0.02);
      window.LeftPlot->repaint();
      window.RightPlot->repaint();
      panMs.push_back(Milliseconds(Clock::now() - s));
    }
    window.ResetZoomClick();
    for (int step = 0; step < 10; ++step) {
      const Clock::time_point s = Clock::now();
      window.LeftPlot->repaint();
      window.RightPlot->repaint();
      fullMs.push_back(Milliseconds(Clock::now() - s));
    }
  }
  if (points != 4u * t310::MaxSamples) fail("the plots lack points");
  if (dialogs.complained) status = 1;

  if (status == 0) {
    std::printf(
        "repetitions window, max-size file: %zu points, %zu marks, %zu table rows, "
        "%d runs (medians)\n",
        points, marks, rows, runs);
    std::printf("  open: created, filled, shown, painted: %8.1f ms   (goal <= 300 ms)\n",
                Median(openMs));
    std::printf("  pan step at 10 %% zoom, both plots:     %8.2f ms   (max %.2f ms)\n",
                Median(panMs), *std::max_element(panMs.begin(), panMs.end()));
    std::printf("  repaint at full view, both plots:      %8.2f ms\n", Median(fullMs));
  }
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  return status;
}
