// What every window of the program shares: its icon, the menu key, the fit
// on small screens, and no settings kept behind the user's back.
#pragma once

#include <QIcon>
#include <QSize>

class QMainWindow;
class QWidget;

namespace t310 {

// The program's icon, built into the program, so that it shows whether or
// not the program is installed.
QIcon ApplicationIcon();

// The toolkit's file dialogs keep their history and last folder in the
// user's settings; this program keeps no settings, so the toolkit's are sent
// where nothing can be written or read. Safe to call more than once.
void KeepNoToolkitSettings();

// F10 opens the first menu of whichever main window of the program is
// active, as on the Linux desktops; owner carries the key.
void AddMenuKey(QMainWindow* owner);

// The window's menus keep their captions as they read: the letters of their
// mnemonics (Alt+F, ...) are not underlined, as on Windows until Alt is
// held. Call once the menus exist.
void KeepMenuCaptionsPlain(QMainWindow* window);

// The room a window has on the screen it is on (or would be shown on): the
// screen's available area less what a window manager's frame takes.
QSize RoomOnScreen(const QWidget* window);

// Hands on the user's input that the event loop held back while a run
// answered its other events. On X11 Qt hands held input on only when the
// next event from the X server comes, which may be never (a close asked for
// during the run would wait for the next mouse move): window, shown, sends
// itself an event that Qt does not act on. Does nothing on other platforms.
void ReleaseHeldInput(const QWidget* window);

}  // namespace t310
