/*
 * Fits a label's text to the room before a right-hand limit. A new caption, a new limit and a font
 * change all end in Fit(), which starts from the full caption each time, so a shortened text grows
 * back when there is room again.
 */
#include "caption_label.h"

#include <QEvent>
#include <QFontMetrics>

#include "caption_shortening.h"

namespace t310 {

QString ElidedCaption(const QFontMetrics& metrics, const QString& caption, int width) {
  const TextWidth textWidth = [&metrics](std::string_view text) {
    return metrics.horizontalAdvance(
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  };
  return QString::fromStdString(ShortenedCaption(caption.toStdString(), width, textWidth));
}

CaptionLabel::CaptionLabel(const QString& caption, QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  SetCaption(caption);
}

void CaptionLabel::SetCaption(const QString& caption) {
  caption_ = caption;
  Fit();
}

void CaptionLabel::SetRightLimit(int x) {
  rightLimit_ = x;
  Fit();
}

void CaptionLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::FontChange) Fit();
}

void CaptionLabel::Fit() {
  setText(caption_);
  const int room = rightLimit_ == INT_MAX ? INT_MAX : rightLimit_ - x();
  // What the label takes up beyond its text, measured while the full caption is set; the shortened
  // text must leave this much free.
  const int overhead = sizeHint().width() - fontMetrics().horizontalAdvance(caption_);
  if (sizeHint().width() > room) {
    setText(ElidedCaption(fontMetrics(), caption_, room - overhead));
    setToolTip(caption_);
  } else {
    setToolTip(QString());
  }
  adjustSize();
}

}  // namespace t310
