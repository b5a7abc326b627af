// The window tests need a QApplication; they run without a display on Qt's
// offscreen platform unless another one is asked for. Its screen is set to
// 1280 x 1024, large enough for every window at its planned size;
// T310_TEST_SCREEN=WIDTHxHEIGHT asks for another size.
#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QTemporaryFile>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QByteArray screen = qgetenv("T310_TEST_SCREEN");
  if (screen.isEmpty()) screen = "1280x1024";
  const QList<QByteArray> size = screen.split('x');
  QTemporaryFile config;
  if (qgetenv("QT_QPA_PLATFORM") == "offscreen" && size.size() == 2 && config.open()) {
    config.write(
        "{\"synchronousWindowSystemEvents\": false, \"windowFrameMargins\": true,"
        " \"screens\": [{\"name\": \"test\", \"x\": 0, \"y\": 0, \"width\": " +
        size[0] + ", \"height\": " + size[1] +
        ", \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1.0}]}");
    config.flush();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config.fileName()));
  }
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("T310 Correx"));
  return RUN_ALL_TESTS();
}
