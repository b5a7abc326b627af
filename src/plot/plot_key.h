// A key to a plot's colours and marks, drawn in a row: per entry a swatch
// (a line of a curve's colour, a dashed rep line or a peak dot) and its text.
#pragma once

#include <string>
#include <vector>

#include "plot_scene.h"

namespace t310 {

struct KeyEntry {
  enum class Swatch { CurveLine, RepLine, PeakDot };
  Swatch Kind;
  Rgb Color;         // a curve line's; the marks have their own
  std::string Text;  // UTF-8
};

// What a key of the given entries draws in a box of the given height: lines
// (a curve's two pixels wide, a rep line dashed, 13 pixels tall), dots, and
// the texts in the window's own text colour. Width and Height are the box's.
struct KeyScene {
  int Width = 0, Height = 0;
  std::vector<SceneLine> Lines;
  std::vector<SceneDot> Dots;
  std::vector<SceneText> Texts;
};

// The box a key wants: all its entries side by side, a line of text and
// 4 pixels high. Its own sizes (swatches, gaps, pens, marks) grow by scale,
// as a plot's do (PlotModel::SetPixelScale()).
int KeyWidth(const std::vector<KeyEntry>& entries, const TextMeasure& measure, double scale = 1.0);
int KeyHeight(const TextMeasure& measure, double scale = 1.0);
// The key laid out from the left edge of a box height pixels high, centred
// in it vertically.
KeyScene BuildKey(const std::vector<KeyEntry>& entries, const TextMeasure& measure, int height,
                  double scale = 1.0);

}  // namespace t310
