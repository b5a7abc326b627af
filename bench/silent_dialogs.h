// Dialogs for the window benchmarks: nothing to choose, and any box a run
// would show is printed and remembered, so a benchmark can fail on it.
#pragma once

#include <QString>
#include <cstdio>
#include <optional>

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

}  // namespace t310::bench
