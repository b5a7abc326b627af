#include "caption_label.h"

#include <QEvent>
#include <QFontMetrics>

namespace t310 {

QString ElidedCaption(const QFontMetrics& metrics, const QString& caption, int width) {
  if (metrics.horizontalAdvance(caption) <= width) return caption;
  const qsizetype slash = caption.lastIndexOf(QLatin1Char('/'));
  if (slash >= 0) {
    const QString head = caption.left(slash + 1);
    const QString tail = caption.mid(slash + 1);
    const int room = width - metrics.horizontalAdvance(tail);
    if (room > metrics.horizontalAdvance(QStringLiteral("…/…"))) {
      const QString shown = metrics.elidedText(head, Qt::ElideMiddle, room) + tail;
      if (metrics.horizontalAdvance(shown) <= width) return shown;
    }
  }
  return metrics.elidedText(caption, Qt::ElideMiddle, std::max(0, width));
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
