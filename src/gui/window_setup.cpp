#include "window_setup.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>
#include <QScreen>
#include <QSettings>
#include <QStyle>

namespace t310 {

QIcon ApplicationIcon() {
  // One folder per size ("16x16", ...), as the build drew them.
  QIcon icon;
  for (const QString& size : QDir(QStringLiteral(":/icons")).entryList(QDir::Dirs)) {
    icon.addFile(QStringLiteral(":/icons/%1/t310correx.png").arg(size));
  }
  return icon;
}

void KeepNoToolkitSettings() {
  // /dev/null is no folder, so nothing can be made below it, even by root.
  const QString nowhere = QStringLiteral("/dev/null/t310correx keeps no settings");
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, nowhere);
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, nowhere);
}

void AddMenuKey(QMainWindow* owner) {
  // One key for every window of the program: two window shortcuts on F10
  // would take each other's key when one window is the other's child.
  auto* key = new QAction(owner);
  key->setObjectName(QStringLiteral("MenuKey"));
  key->setShortcut(QKeySequence(Qt::Key_F10));
  key->setShortcutContext(Qt::ApplicationShortcut);
  QObject::connect(key, &QAction::triggered, owner, [] {
    auto* window = qobject_cast<QMainWindow*>(QApplication::activeWindow());
    if (window == nullptr) return;
    QMenuBar* bar = window->menuBar();
    if (!bar->actions().isEmpty()) bar->setActiveAction(bar->actions().first());
  });
  owner->addAction(key);
}

namespace {

class PlainCaptionsStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == SH_UnderlineShortcut) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

}  // namespace

void KeepMenuCaptionsPlain(QMainWindow* window) {
  // A proxy of the application's style, owned by the window.
  auto* style = new PlainCaptionsStyle(QApplication::style()->name());
  style->setParent(window);
  window->menuBar()->setStyle(style);
  for (QAction* action : window->menuBar()->actions()) {
    if (QMenu* menu = action->menu()) menu->setStyle(style);
  }
}

QSize RoomOnScreen(const QWidget* window) {
  const QScreen* screen = window->screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  // A frame is only known once shown; until then allow for a usual one.
  QSize frame = window->frameGeometry().size() - window->geometry().size();
  if (!window->isVisible()) frame = frame.expandedTo(QSize(8, 40));
  return (screen->availableGeometry().size() - frame).expandedTo(QSize(1, 1));
}

}  // namespace t310
