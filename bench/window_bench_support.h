// What the window benchmarks share: dialogs that answer nothing and remember
// any box a run would show, so a benchmark can fail on it; showing a window
// and waiting until it is on screen; timing figures.
#pragma once

#include <QApplication>
#include <QString>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

#include "dialogs.h"

namespace t310::bench {

class SilentDialogs : public Dialogs {
 public:
  std::optional<QString> ChooseDataFile(QWidget*) override { return std::nullopt; }
  void ShowWarning(QWidget*, const QString& message) override { Complain(message); }
  void ShowError(QWidget*, const QString& message) override { Complain(message); }
  void ShowAbout(QWidget*, const QString&, const QString&) override {}
  std::optional<QString> ChooseImageFile(QWidget*, const QString&) override { return std::nullopt; }
  bool complained = false;

 private:
  void Complain(const QString& message) {
    std::fprintf(stderr, "benchmark: the run said: %s\n", qPrintable(message));
    complained = true;
  }
};

using Clock = std::chrono::steady_clock;

inline double Milliseconds(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

inline void ShowAndWaitForExposure(QWidget& window) {
  window.show();
  for (int i = 0; i < 200 && !window.windowHandle()->isExposed(); ++i) {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  QApplication::processEvents();
}

}  // namespace t310::bench
