#include "window_progress.h"

#include <QScrollBar>
#include <QTextCursor>

#include "screen_text.h"

namespace t310 {

QString ScreenText(std::string_view bytes) {
  return QString::fromStdString(ScreenUtf8(bytes));
}

EchoBox::EchoBox(QWidget* parent) : QPlainTextEdit(parent) {
  QScrollBar* bar = verticalScrollBar();
  connect(bar, &QScrollBar::valueChanged, this, [this, bar] {
    if (!movingItself_) follower_.UserScrolled(bar->value() == bar->maximum());
  });
}

void EchoBox::AppendLines(const QString& lines) {
  // The user's selection: text inserted where it ends would move its end
  // along and so join it.
  const QTextCursor user = textCursor();
  const bool selection = user.hasSelection();
  const int anchor = user.anchor();
  const int position = user.position();
  movingItself_ = true;
  QTextCursor cursor(document());
  cursor.movePosition(QTextCursor::End);
  cursor.beginEditBlock();
  // An empty document cannot tell "nothing" from "one empty line".
  if (hasLines_) cursor.insertBlock();
  cursor.insertText(lines);
  cursor.endEditBlock();
  hasLines_ = true;
  if (selection && (textCursor().anchor() != anchor || textCursor().position() != position)) {
    QTextCursor kept(document());
    kept.setPosition(anchor);
    kept.setPosition(position, QTextCursor::KeepAnchor);
    setTextCursor(kept);
  }
  movingItself_ = false;
  ShowNewest();
}

void EchoBox::ShowNewest() {
  QScrollBar* bar = verticalScrollBar();
  movingItself_ = true;
  bar->setValue(bar->maximum());
  movingItself_ = false;
  shownValue_ = bar->value();
  follower_.ShowedNewest();
}

void EchoBox::resizeEvent(QResizeEvent* event) {
  // Some ways of scrolling (a page up) move the view without a signal: the
  // view has moved if it is neither where it was put nor at the end.
  const QScrollBar* bar = verticalScrollBar();
  if (bar->value() != shownValue_ && bar->value() != bar->maximum()) {
    follower_.UserScrolled(false);
  }
  // The lines wrap anew and the box keeps its first line in view, which
  // would push the newest line out of it.
  const bool follow = follower_.FollowsNewest();
  movingItself_ = true;
  QPlainTextEdit::resizeEvent(event);
  movingItself_ = false;
  if (follow) ShowNewest();
}

}  // namespace t310
