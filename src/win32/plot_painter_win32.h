// The plot scene (plot_scene.h) and the key (plot_key.h) as GDI calls: what
// the toolkit-free plot says to draw, drawn on a device context in its
// device pixels, and the GDI font's measure the scene is laid out with.
//
// The window paints at the monitor's own pixels (it is per-monitor DPI
// aware), so widget pixels are device pixels: the curves are drawn one device
// pixel wide, however dense the screen.
#pragma once

#include <windows.h>

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "plot_key.h"
#include "plot_scene.h"

namespace t310::win32 {

// A GDI font (and its bold face) as the scene measures text.
class GdiTextMeasure final : public TextMeasure {
 public:
  GdiTextMeasure();
  ~GdiTextMeasure() override;
  GdiTextMeasure(const GdiTextMeasure&) = delete;
  GdiTextMeasure& operator=(const GdiTextMeasure&) = delete;

  // The fonts to measure with; the caller keeps them alive meanwhile.
  void SetFonts(HFONT normal, HFONT bold);
  HFONT Font(TextWeight weight) const { return weight == TextWeight::Bold ? bold_ : normal_; }

  int Advance(std::string_view text, TextWeight weight) const override;
  int Height() const override { return height_; }
  int Ascent(TextWeight weight) const override {
    return weight == TextWeight::Bold ? boldAscent_ : ascent_;
  }
  int Descent() const override { return descent_; }

 private:
  HDC dc_;
  HFONT normal_ = nullptr;
  HFONT bold_ = nullptr;
  // Each font's advances of the ASCII characters: a text of them measures
  // as their sum (GDI does not kern), without a call per text.
  std::array<std::array<int, 128>, 2> ascii_{};
  int height_ = 1, ascent_ = 1, boldAscent_ = 1, descent_ = 0;
};

// Paints scenes on one device context, keeping the GDI objects it makes
// (pens, brushes, turned fonts) until it goes.
class ScenePainter {
 public:
  // text: the font and colour of texts that have none of their own.
  ScenePainter(HDC dc, const GdiTextMeasure& fonts, COLORREF text);
  ~ScenePainter();
  ScenePainter(const ScenePainter&) = delete;
  ScenePainter& operator=(const ScenePainter&) = delete;

  // A plot's scene with its widget's top-left pixel at (x, y), over
  // background (the window's colour).
  void Paint(const PlotScene& scene, int x, int y, COLORREF background);
  // A key with its box's top-left pixel at (x, y).
  void Paint(const KeyScene& key, int x, int y);

 private:
  HPEN PenOf(const Pen& pen);
  HBRUSH BrushOf(COLORREF colour);
  HFONT FontOf(TextWeight weight, int rotation);
  void Line(const SceneLine& line, int x, int y);
  void Text(const SceneText& text, int x, int y);
  void Dot(const SceneDot& dot, int x, int y);

  HDC dc_;
  const GdiTextMeasure& fonts_;
  COLORREF text_;
  int saved_;
  std::map<std::tuple<int, int, int, int, bool>, HPEN> pens_;
  std::map<std::pair<int, int>, HFONT> turnedFonts_;
  std::map<COLORREF, HBRUSH> brushes_;
};

inline COLORREF ColorOf(const Rgb& rgb) {
  return RGB(rgb.R, rgb.G, rgb.B);
}

}  // namespace t310::win32
