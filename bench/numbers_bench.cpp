// Number texts and field scanning over a max-size sample table (40,001 lines
// of 11 values), beside the C library's snprintf("%.4f") and strtod on the same
// values, measured in the same run; field scanning also without its shortcut
// (detail::TakeRealExact); and the corrected file's sample rows made by its
// row writer beside the same rows through their printf-style pattern. The
// "per_value" counters are time per number, "per_row" time per row.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "corrected_file.h"
#include "datadefs.h"
#include "number_format.h"
#include "strops.h"

namespace {

using t310::MaxSamples;

constexpr int kValuesPerLine = 11;

// Plausible sample values: a 10-digit timestamp at 1 kHz, then force,
// position, velocity, power for each side and both accelerations.
const std::vector<std::vector<double>>& Samples() {
  static const std::vector<std::vector<double>> samples = [] {
    std::mt19937_64 rng(310);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::vector<std::vector<double>> rows;
    rows.reserve(MaxSamples);
    for (int i = 0; i < MaxSamples; ++i) {
      double t = 1608336000.0 + i * 0.001;
      rows.push_back({t, 400 + 300 * unit(rng), 0.5 + 0.4 * unit(rng), 1.5 * unit(rng),
                      900 * unit(rng), 400 + 300 * unit(rng), 0.5 + 0.4 * unit(rng),
                      1.5 * unit(rng), 900 * unit(rng), 20 * unit(rng), 20 * unit(rng)});
    }
    return rows;
  }();
  return samples;
}

// The same values as data lines of a source file.
const std::vector<std::string>& Lines() {
  static const std::vector<std::string> lines = [] {
    std::vector<std::string> out;
    out.reserve(MaxSamples);
    char buffer[512];
    for (const std::vector<double>& v : Samples()) {
      std::snprintf(buffer, sizeof buffer, "%.4f,%.3f,%.4f,%.4f,%.1f,%.3f,%.4f,%.4f,%.1f,%.2f,%.2f",
                    v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10]);
      out.emplace_back(buffer);
    }
    return out;
  }();
  return lines;
}

void SetPerValue(benchmark::State& state) {
  state.counters["per_value"] = benchmark::Counter(
      static_cast<double>(MaxSamples) * kValuesPerLine,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void SetPerRow(benchmark::State& state) {
  state.counters["per_row"] = benchmark::Counter(
      static_cast<double>(MaxSamples),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The sample rows through the pattern "%7.4f, %4.3f, ...".
void BM_FormatSampleRows(benchmark::State& state) {
  const t310::FormatPattern pattern(
      "%7.4f, %4.3f, %2.4f, %4.4f, %3.1f, %4.3f, %2.4f, %4.4f, %3.1f, %2.2f, %2.2f");
  std::string out;
  std::vector<t310::FormatPattern::Arg> args(kValuesPerLine);
  for (auto _ : state) {
    out.clear();
    for (const std::vector<double>& v : Samples()) {
      for (int k = 0; k < kValuesPerLine; ++k) args[k] = v[k];
      pattern.AppendTo(out, args, ".");
      out.append("\r\n");
    }
    benchmark::DoNotOptimize(out.data());
  }
  SetPerValue(state);
  SetPerRow(state);
}
BENCHMARK(BM_FormatSampleRows)->Unit(benchmark::kMillisecond);

// The same rows by the corrected file's row writer, the text it writes.
void BM_AppendSampleRows(benchmark::State& state) {
  std::vector<t310::TSample> samples;
  samples.reserve(MaxSamples);
  for (const std::vector<double>& v : Samples()) {
    t310::TSample s{};
    s.DateTime = v[0];
    s.LeftForce = v[1];
    s.LeftPosition = v[2];
    s.LeftVelocity = v[3];
    s.LeftPower = v[4];
    s.RightForce = v[5];
    s.RightPosition = v[6];
    s.RightVelocity = v[7];
    s.RightPower = v[8];
    s.LeftAccel = v[9];
    s.RightAccel = v[10];
    samples.push_back(s);
  }
  std::string out;
  for (auto _ : state) {
    out.clear();
    for (const t310::TSample& s : samples) {
      t310::AppendSampleRow(out, s);
      out.append("\r\n");
    }
    benchmark::DoNotOptimize(out.data());
  }
  SetPerValue(state);
  SetPerRow(state);
}
BENCHMARK(BM_AppendSampleRows)->Unit(benchmark::kMillisecond);

void BM_SnprintfSampleRows(benchmark::State& state) {
  std::string out;
  char buffer[64];
  for (auto _ : state) {
    out.clear();
    for (const std::vector<double>& v : Samples()) {
      for (int k = 0; k < kValuesPerLine; ++k) {
        int n = std::snprintf(buffer, sizeof buffer, "%.4f", v[k]);
        out.append(buffer, static_cast<std::size_t>(n));
        out.append(", ");
      }
      out.append("\r\n");
    }
    benchmark::DoNotOptimize(out.data());
  }
  SetPerValue(state);
  SetPerRow(state);
}
BENCHMARK(BM_SnprintfSampleRows)->Unit(benchmark::kMillisecond);

void BM_TakeRealSampleLines(benchmark::State& state) {
  for (auto _ : state) {
    double sum = 0;
    for (const std::string& text : Lines()) {
      std::string_view line = text;
      for (int k = 0; k < kValuesPerLine; ++k) sum += t310::TakeReal(line);
    }
    benchmark::DoNotOptimize(sum);
  }
  SetPerValue(state);
}
BENCHMARK(BM_TakeRealSampleLines)->Unit(benchmark::kMillisecond);

// The same fields through the library's conversion alone: what the shortcut
// saves.
void BM_TakeRealExactSampleLines(benchmark::State& state) {
  for (auto _ : state) {
    double sum = 0;
    for (const std::string& text : Lines()) {
      std::string_view line = text;
      for (int k = 0; k < kValuesPerLine; ++k) sum += t310::detail::TakeRealExact(line);
    }
    benchmark::DoNotOptimize(sum);
  }
  SetPerValue(state);
}
BENCHMARK(BM_TakeRealExactSampleLines)->Unit(benchmark::kMillisecond);

void BM_StrtodSampleLines(benchmark::State& state) {
  for (auto _ : state) {
    double sum = 0;
    for (const std::string& text : Lines()) {
      const char* p = text.c_str();
      for (int k = 0; k < kValuesPerLine; ++k) {
        char* end = nullptr;
        sum += std::strtod(p, &end);
        p = *end == ',' ? end + 1 : end;
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  SetPerValue(state);
}
BENCHMARK(BM_StrtodSampleLines)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
