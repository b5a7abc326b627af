// What the window benchmarks share: dialogs that answer nothing and remember
// any box a run would show, so a benchmark can fail on it; showing a window
// and waiting until it is on screen; timing figures.
#pragma once

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dialogs.h"

namespace t310::bench {

class SilentDialogs : public Dialogs {
 public:
  std::optional<std::string> ChooseDataFile() override { return std::nullopt; }
  void ShowWarning(std::string_view message) override { Complain(message); }
  void ShowError(std::string_view message) override { Complain(message); }
  void ShowAbout(std::string_view, std::string_view) override {}
  std::optional<QString> ChooseImageFile(QWidget*, const QString&) override { return std::nullopt; }
  void ReportError(QWidget*, const QString& message) override { Complain(message.toStdString()); }
  bool complained = false;

 private:
  void Complain(std::string_view message) {
    std::fprintf(stderr, "benchmark: the run said: %.*s\n", static_cast<int>(message.size()),
                 message.data());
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

// Qt's offscreen platform unless another is asked for, on a 1280 x 1024
// screen (its default of 800 x 800 is narrower than the main window). Call
// before the application object exists.
inline void UseOffscreenUnlessAsked() {
  if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return;
  const QString config = QDir::temp().filePath(
      QStringLiteral("t310-bench-screen-%1.json").arg(QCoreApplication::applicationPid()));
  QFile file(config);
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
      file.write("{\"synchronousWindowSystemEvents\": false, \"windowFrameMargins\": true, "
                 "\"screens\": [{\"name\": \"bench\", \"x\": 0, \"y\": 0, \"width\": 1280, "
                 "\"height\": 1024, \"logicalDpi\": 96, \"logicalBaseDpi\": 96, "
                 "\"dpr\": 1.0}]}") > 0) {
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
  } else {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
}

// Removes what UseOffscreenUnlessAsked wrote; call once the application
// object exists.
inline void ForgetOffscreenScreen() {
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  const QByteArray prefix = "offscreen:configfile=";
  if (platform.startsWith(prefix)) QFile::remove(QFile::decodeName(platform.mid(prefix.size())));
}

inline void ShowAndWaitForExposure(QWidget& window) {
  window.show();
  for (int i = 0; i < 200 && !window.windowHandle()->isExposed(); ++i) {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  QApplication::processEvents();
}

}  // namespace t310::bench
