// The Qt painter of the toolkit-free plots (plot_scene.h): a TextMeasure of
// a QFont, and the calls that draw a plot's scene and a key on a QPainter.
#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QPolygon>

#include "plot_key.h"
#include "plot_scene.h"

class QPainter;

namespace t310 {

inline QColor ToQColor(Rgb c) {
  return QColor(c.R, c.G, c.B);
}

// Measures with a font and its bold form, as the painter draws them.
class QtTextMeasure : public TextMeasure {
 public:
  explicit QtTextMeasure(const QFont& font);
  int Advance(std::string_view text, TextWeight weight) const override;
  int Height() const override;
  int Ascent(TextWeight weight) const override;
  int Descent() const override;

 private:
  QFontMetrics normal_;
  QFontMetrics bold_;
};

// Draws scene with painter's font (made bold where a text is); window is
// the colour behind everything, text the colour of texts that have none.
// The painter's state is left as it was.
void PaintPlotScene(QPainter& painter, const PlotScene& scene, const QColor& window,
                    const QColor& text);
void PaintKeyScene(QPainter& painter, const KeyScene& key, const QColor& text);

}  // namespace t310
