// A label that sizes itself to its caption, as the window's labels do, but
// never runs past a right-hand limit: a caption too long for the room loses
// whole folders from the middle of its path (ShortenedCaption), so that its
// words and the file name stay in view, and the whole caption shows in the
// label's tooltip.
#pragma once

#include <QLabel>
#include <climits>

namespace t310 {

class CaptionLabel : public QLabel {
  Q_OBJECT

 public:
  CaptionLabel(const QString& caption, QWidget* parent);

  void SetCaption(const QString& caption);
  // The caption as given, whatever the label shows of it.
  const QString& Caption() const { return caption_; }
  // The x, in the parent's coordinates, that the label must not reach.
  void SetRightLimit(int x);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void Fit();

  QString caption_;
  int rightLimit_ = INT_MAX;
};

// caption shortened to at most width pixels in metrics' font, as
// ShortenedCaption() does it.
QString ElidedCaption(const QFontMetrics& metrics, const QString& caption, int width);

}  // namespace t310
