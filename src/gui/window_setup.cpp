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

#include <xcb/xcb.h>

#include <cstring>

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

void ReleaseHeldInput(const QWidget* window) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || x11->connection() == nullptr ||
      !window->testAttribute(Qt::WA_WState_Created)) {
    return;
  }
  // A property notice about the window's class, which Qt passes over; sent
  // with no event mask, it goes to the window's own client. Events on the
  // wire are 32 bytes.
  xcb_property_notify_event_t notice{};
  notice.response_type = XCB_PROPERTY_NOTIFY;
  notice.window = static_cast<xcb_window_t>(window->winId());
  notice.atom = XCB_ATOM_WM_CLASS;
  notice.time = XCB_CURRENT_TIME;
  notice.state = XCB_PROPERTY_NEW_VALUE;
  char wire[32] = {};
  static_assert(sizeof notice <= sizeof wire);
  std::memcpy(wire, &notice, sizeof notice);
  xcb_send_event(x11->connection(), 0, notice.window, XCB_EVENT_MASK_NO_EVENT, wire);
  xcb_flush(x11->connection());
}

}  // namespace t310
