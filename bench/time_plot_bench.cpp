// Drawing one side of a full-size run offscreen: position and power, 40,001
// samples each (400 s at 100 Hz), with a rep-close and a peak-power mark for
// each of 99 reps, in a 1200 x 400 plot. Measures taking the curves and
// drawing them the first time, drawing the whole run again, and drawing a
// tenth of it while it pans by 1 % per frame (the cost of one frame of a
// drag). Figures are wall time in milliseconds per frame.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "datadefs.h"
#include "time_plot.h"

namespace {

using t310::TimePlot;

constexpr int kWidth = 1200;
constexpr int kHeight = 400;
constexpr double kPeriod = 2.5;  // seconds per rep
constexpr int kReps = 99;

struct Run {
  std::vector<double> time, position, power;
};

// Position a slow sine between 0 and 0.6 m; power a burst on each way up
// with noise and rare sharp spikes, 0 to 2000 W.
const Run& FullRun() {
  static const Run run = [] {
    Run r;
    std::mt19937_64 rng(310);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < t310::MaxSamples; ++i) {
      const double t = i * 0.01;
      const double phase = 2 * std::numbers::pi * t / kPeriod;
      const double rise = std::max(0.0, std::sin(phase));
      double watts = 1500 * std::pow(rise, 6) + 40 * unit(rng);
      if (unit(rng) < 0.002) watts += 1500 * unit(rng);
      r.time.push_back(t);
      r.position.push_back(0.3 - 0.3 * std::cos(phase));
      r.power.push_back(std::min(2000.0, watts));
    }
    return r;
  }();
  return run;
}

std::vector<TimePlot::Curve> Curves() {
  const Run& run = FullRun();
  std::vector<TimePlot::Curve> curves;
  curves.push_back({"Position (m)", t310::Rgb{0, 90, 200}, 0, run.time, run.position});
  curves.push_back({"Power (W)", t310::Rgb{200, 40, 40}, 1, run.time, run.power});
  return curves;
}

std::vector<TimePlot::Mark> Marks() {
  const Run& run = FullRun();
  std::vector<TimePlot::Mark> marks;
  for (int rep = 1; rep <= kReps; ++rep) {
    const int peak = static_cast<int>(std::lround(((rep - 1) * kPeriod + kPeriod / 4) / 0.01));
    marks.push_back({TimePlot::MarkKind::PeakPower, 1, run.time[peak], run.power[peak], {}});
    marks.push_back({TimePlot::MarkKind::RepClose, 0, rep * kPeriod + 0.1, 0, std::to_string(rep)});
  }
  return marks;
}

QImage Frame() {
  return QImage(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
}

void BM_SetCurvesAndFirstRender(benchmark::State& state) {
  QImage image = Frame();
  for (auto _ : state) {
    state.PauseTiming();
    auto plot = std::make_unique<TimePlot>();
    plot->resize(kWidth, kHeight);
    std::vector<TimePlot::Curve> curves = Curves();
    std::vector<TimePlot::Mark> marks = Marks();
    state.ResumeTiming();
    plot->SetCurves(std::move(curves));
    plot->SetMarks(std::move(marks));
    plot->render(&image);
    state.PauseTiming();
    plot.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SetCurvesAndFirstRender)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RepaintFullView(benchmark::State& state) {
  QImage image = Frame();
  TimePlot plot;
  plot.resize(kWidth, kHeight);
  plot.SetCurves(Curves());
  plot.SetMarks(Marks());
  plot.render(&image);
  for (auto _ : state) {
    plot.render(&image);
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_RepaintFullView)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RepaintZoomedWhilePanning(benchmark::State& state) {
  QImage image = Frame();
  TimePlot plot;
  plot.resize(kWidth, kHeight);
  plot.SetCurves(Curves());
  plot.SetMarks(Marks());
  const double span = plot.FullMaxX() - plot.FullMinX();
  plot.SetViewX(plot.FullMinX(), plot.FullMinX() + span / 10);
  plot.render(&image);
  double step = 0.01;
  for (auto _ : state) {
    // Back and forth between the ends of the run.
    if ((step > 0 && plot.ViewMaxX() >= plot.FullMaxX()) ||
        (step < 0 && plot.ViewMinX() <= plot.FullMinX())) {
      step = -step;
    }
    plot.PanX(step);
    plot.render(&image);
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_RepaintZoomedWhilePanning)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
