#include "window_progress.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>

#include "caption_label.h"
#include "dialogs.h"
#include "env.h"
#include "messages.h"

namespace t310 {

QString ScreenText(std::string_view bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  if (!utf8.hasError()) return text;
  return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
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

WindowProgress::WindowProgress(const Widgets& widgets, std::chrono::milliseconds interval,
                               Clock clock)
    : widgets_(widgets), interval_(interval), clock_(std::move(clock)), lastFlush_(clock_()) {}

WindowProgress::~WindowProgress() {
  Flush();
}

QLabel* WindowProgress::LabelOf(ProgressLabel label) const {
  switch (label) {
    case ProgressLabel::NameLabel:
      return widgets_.nameLabel;
    case ProgressLabel::RepLinesLabel:
      return widgets_.repLinesLabel;
    case ProgressLabel::DataLinesLabel:
      return widgets_.dataLinesLabel;
  }
  return nullptr;
}

void WindowProgress::SetLabel(ProgressLabel label, std::string_view caption) {
  const int i = static_cast<int>(label);
  pendingCaptions_[i] = ScreenText(caption);
  captionPending_[i] = true;
  FlushIfDue();
}

void WindowProgress::AppendLine(std::string_view line) {
  if (pendingLineCount_ > 0) pendingLines_ += QLatin1Char('\n');
  pendingLines_ += ScreenText(line);
  ++pendingLineCount_;
  FlushIfDue();
}

void WindowProgress::Warn(std::string_view message) {
  Flush();
  widgets_.dialogs->ShowWarning(widgets_.window, ScreenText(message));
}

void WindowProgress::ReportIoError(int code) {
  Flush();
  widgets_.dialogs->ShowError(widgets_.window, QString::fromStdString(IoErrorText(code)) + '.');
}

void WindowProgress::FlushIfDue() {
  if (interval_.count() == 0 || clock_() - lastFlush_ >= interval_) Flush();
}

void WindowProgress::Flush() {
  lastFlush_ = clock_();
  const bool anyCaption = captionPending_[0] || captionPending_[1] || captionPending_[2];
  if (pendingLineCount_ == 0 && !anyCaption) return;
  ++flushes_;
  for (int i = 0; i < 3; ++i) {
    if (!captionPending_[i]) continue;
    QLabel* label = LabelOf(static_cast<ProgressLabel>(i));
    if (auto* caption = qobject_cast<CaptionLabel*>(label)) {
      caption->SetCaption(pendingCaptions_[i]);
    } else {
      label->setText(pendingCaptions_[i]);
      label->adjustSize();  // labels size themselves to their captions
    }
    label->repaint();
    captionPending_[i] = false;
  }
  if (pendingLineCount_ > 0) {
    TextBoxAppender appender(widgets_.summaryData);
    appender.Append(pendingLines_);
    appender.ShowNewest();
    pendingLines_.clear();
    pendingLineCount_ = 0;
    widgets_.summaryData->viewport()->repaint();
  }
}

}  // namespace t310
