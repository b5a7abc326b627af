#include "window_progress.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include "screen_text.h"

namespace t310 {

QString ScreenText(std::string_view bytes) {
  return QString::fromStdString(ScreenUtf8(bytes));
}

void TextBoxAppender::Append(const QString& lines) {
  // The box keeps a marker of whether anything was appended, as an empty
  // document cannot tell "nothing" from "one empty line".
  const bool first = !box_->property("t310HasLines").toBool();
  // The user's selection: text inserted where it ends would move its end
  // along and so join it.
  const QTextCursor user = box_->textCursor();
  const bool selection = user.hasSelection();
  const int anchor = user.anchor();
  const int position = user.position();
  QTextCursor cursor(box_->document());
  cursor.movePosition(QTextCursor::End);
  cursor.beginEditBlock();
  if (!first) cursor.insertBlock();
  cursor.insertText(lines);
  cursor.endEditBlock();
  if (first) box_->setProperty("t310HasLines", true);
  if (selection &&
      (box_->textCursor().anchor() != anchor || box_->textCursor().position() != position)) {
    QTextCursor kept(box_->document());
    kept.setPosition(anchor);
    kept.setPosition(position, QTextCursor::KeepAnchor);
    box_->setTextCursor(kept);
  }
}

void TextBoxAppender::ShowNewest() {
  QScrollBar* bar = box_->verticalScrollBar();
  bar->setValue(bar->maximum());
}

}  // namespace t310
