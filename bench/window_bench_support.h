// What the Qt window benchmarks share besides window_run_support.h: the Qt
// dialogs' silent answers, showing a window and waiting until it is on
// screen.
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
#include "window_run_support.h"

namespace t310::bench {

class SilentDialogs : public SilentDialogsOf<Dialogs> {
 public:
  std::optional<QString> ChooseImageFile(QWidget*, const QString&) override { return std::nullopt; }
  void ReportError(QWidget*, const QString& message) override { Complain(message.toStdString()); }
};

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
