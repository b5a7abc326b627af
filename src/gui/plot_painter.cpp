/*
 * Paints prepared plots and keys with a QPainter and measures text with the fonts it draws in.
 * Positions come ready from the scene, and the order of the calls decides what lies on top. The
 * Draw helpers set a pen for each item but share the painter's font, brush and hints, so a helper
 * that changes one of those puts it back for the next.
 */
#include "plot_painter.h"

#include <QPainter>
#include <QPen>
#include <QPoint>
#include <QString>
#include <algorithm>
#include <cmath>
#include <vector>

namespace t310 {

namespace {

// Points per drawPolyline call, so that a long curve is drawn in pieces the
// raster engine handles fast; each piece starts at the last one's end.
constexpr std::size_t kBatch = 4096;

QFont Bold(QFont font) {
  font.setBold(true);
  return font;
}

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QPen ToQPen(const Pen& pen) {
  return QPen(ToQColor(pen.Color), pen.Width, pen.Dashed ? Qt::DashLine : Qt::SolidLine);
}

void DrawLines(QPainter& painter, const std::vector<SceneLine>& lines) {
  for (const SceneLine& line : lines) {
    painter.setPen(ToQPen(line.Stroke));
    painter.drawLine(line.From.X, line.From.Y, line.To.X, line.To.Y);
  }
}

void DrawTexts(QPainter& painter, const std::vector<SceneText>& texts, const QColor& fallback) {
  const QFont normal = painter.font();
  const QFont bold = Bold(normal);
  for (const SceneText& text : texts) {
    painter.setPen(text.Color ? ToQColor(*text.Color) : fallback);
    painter.setFont(text.Weight == TextWeight::Bold ? bold : normal);
    if (text.Rotation == 0) {
      painter.drawText(text.Baseline.X, text.Baseline.Y, FromUtf8(text.Text));
    } else {
      // Moving the origin to the baseline point first makes the text turn about that point; the
      // angle is in degrees, clockwise.
      painter.save();
      painter.translate(text.Baseline.X, text.Baseline.Y);
      painter.rotate(text.Rotation);
      painter.drawText(0, 0, FromUtf8(text.Text));
      painter.restore();
    }
  }
  // Both fonts derive from the one found on entry, so a bold font left behind would make the next
  // DrawTexts call all bold.
  painter.setFont(normal);
}

void DrawDots(QPainter& painter, const std::vector<SceneDot>& dots) {
  if (dots.empty()) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  for (const SceneDot& dot : dots) {
    painter.setPen(ToQPen(dot.Outline));
    painter.setBrush(ToQColor(dot.Fill));
    painter.drawEllipse(QPointF(dot.X, dot.Y), dot.Radius, dot.Radius);
  }
  painter.restore();
}

// Each entry of Ends is the index just past an unbroken run of points, and no line joins two runs.
// The entries must not decrease, as the subtractions are unsigned; an empty run draws nothing.
void DrawCurve(QPainter& painter, const SceneCurve& curve, std::vector<QPoint>& buffer) {
  QPen pen(ToQColor(curve.Stroke.Color));
  // Cosmetic: at one device pixel the raster engine's fastest line.
  pen.setWidth(curve.Stroke.Width > 1 ? curve.Stroke.Width : 0);
  pen.setCosmetic(true);
  painter.setPen(pen);
  std::size_t begin = 0;
  for (std::size_t end : curve.Ends) {
    if (end - begin == 1) {
      painter.drawPoint(curve.Points[begin].X, curve.Points[begin].Y);
    }
    // A run of 5000 points starting at 0 is drawn as 0 to 4095, then 4095 to 4999, where one point
    // is left and the loop ends.
    for (std::size_t from = begin; end - from > 1;) {
      const std::size_t to = std::min(end, from + kBatch);
      buffer.clear();
      for (std::size_t i = from; i < to; ++i)
        buffer.emplace_back(curve.Points[i].X, curve.Points[i].Y);
      painter.drawPolyline(buffer.data(), static_cast<int>(buffer.size()));
      from = to - 1;
    }
    begin = end;
  }
}

}  // namespace

QtTextMeasure::QtTextMeasure(const QFont& font) : normal_(font), bold_(Bold(font)) {}

int QtTextMeasure::Advance(std::string_view text, TextWeight weight) const {
  return (weight == TextWeight::Bold ? bold_ : normal_).horizontalAdvance(FromUtf8(text));
}

int QtTextMeasure::Height() const {
  return normal_.height();
}

int QtTextMeasure::Ascent(TextWeight weight) const {
  return (weight == TextWeight::Bold ? bold_ : normal_).ascent();
}

int QtTextMeasure::Descent() const {
  return normal_.descent();
}

void PaintPlotScene(QPainter& painter, const PlotScene& scene, const QColor& window,
                    const QColor& text) {
  painter.save();
  painter.fillRect(0, 0, scene.Width, scene.Height, window);
  const PlotRect& area = scene.Area;
  if (area.Empty()) {
    painter.restore();
    return;
  }
  const QRect areaRect(area.Left, area.Top, area.Width, area.Height);
  painter.fillRect(areaRect, ToQColor(scene.AreaFill));
  painter.setRenderHint(QPainter::Antialiasing, false);
  DrawLines(painter, scene.Grid);
  DrawLines(painter, scene.Ticks);
  DrawTexts(painter, scene.Texts, text);

  painter.save();
  painter.setClipRect(areaRect);
  // The curves are in device pixels.
  painter.save();
  // At a DeviceRatio of 2, a curve point at x 300 lands at logical 150. The rep lines and dots are
  // in logical units, so the scaling ends before them.
  painter.scale(1 / scene.DeviceRatio, 1 / scene.DeviceRatio);
  std::vector<QPoint> buffer;
  buffer.reserve(kBatch);
  for (const SceneCurve& curve : scene.Curves) DrawCurve(painter, curve, buffer);
  painter.restore();
  DrawLines(painter, scene.RepLines);
  DrawDots(painter, scene.Dots);
  painter.restore();

  // Drawn after the clip is lifted, so that labels may reach outside the plot area.
  DrawTexts(painter, scene.RepLabels, text);
  painter.setPen(ToQPen(scene.FramePen));
  painter.setBrush(Qt::NoBrush);
  const PlotRect& f = scene.Frame;
  // An outline reaches one pixel past the given size: with a one-pixel pen, a frame 100 wide at 10
  // covers pixels 10 to 109.
  painter.drawRect(QRect(f.Left, f.Top, f.Width - 1, f.Height - 1));
  painter.restore();
}

void PaintKeyScene(QPainter& painter, const KeyScene& key, const QColor& text) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  DrawLines(painter, key.Lines);
  DrawDots(painter, key.Dots);
  DrawTexts(painter, key.Texts, text);
  painter.restore();
}

}  // namespace t310
