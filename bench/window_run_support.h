// What the window benchmarks of every toolkit share: timing, the echo a
// max-size run gives, a progress that only counts it, and dialogs that answer
// nothing and remember any box a run would show, so that a benchmark can
// fail on it.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "datadefs.h"
#include "form_dialogs.h"
#include "max_size_source.h"
#include "progress.h"

namespace t310::bench {

using Clock = std::chrono::steady_clock;

inline double Milliseconds(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Every line of a max-size run's echo: lines 1 to 4, the rep lines, the data
// lines and "Done".
inline constexpr int kMaxSizeEchoLines = 4 + kMaxSizeReps + MaxSamples + 1;

// The engine's progress with an echo that costs nothing but counting it.
class CountingProgress final : public Progress {
 public:
  void SetLabel(ProgressLabel, std::string_view caption) override { bytes += caption.size(); }
  void AppendLine(std::string_view line) override { bytes += line.size(); }
  void Warn(const RunWarning&) override { failed = true; }
  void ReportIoError(int) override { failed = true; }
  std::size_t bytes = 0;
  bool failed = false;
};

// Base is FormDialogs or a toolkit's extension of it.
template <class Base>
class SilentDialogsOf : public Base {
 public:
  std::vector<std::string> ChooseDataFiles() override { return {}; }
  std::vector<std::string> ChooseFilesToCheck() override { return {}; }
  std::optional<std::string> ChooseFolderToCheck() override { return std::nullopt; }
  std::optional<std::string> ChooseTableFile(std::string_view) override { return std::nullopt; }
  void ShowWarning(std::string_view message) override { Complain(message); }
  void ShowError(std::string_view message) override { Complain(message); }
  void ShowAbout(std::string_view, std::string_view) override {}
  bool complained = false;

 protected:
  void Complain(std::string_view message) {
    std::fprintf(stderr, "benchmark: the run said: %.*s\n", static_cast<int>(message.size()),
                 message.data());
    complained = true;
  }
};

}  // namespace t310::bench
