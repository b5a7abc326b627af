// The main window's geometry, in pixels at 96 dpi, relative to its client
// area. Both windows place their controls from these numbers; a window on a
// screen of another density scales them (ScaledPixels).
#pragma once

#include "progress.h"

namespace t310 {

struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

inline constexpr int kFormClientWidth = 911;
inline constexpr int kFormClientHeight = 229;
inline constexpr const char* kFormFontFamily = "Tahoma";
inline constexpr int kFormFontPixels = 11;
inline constexpr int kLabelFontPixels = 16;

// The three labels at their first place and size; each then sizes itself to
// its caption.
struct LabelLayout {
  ProgressLabel label;
  const char* name;
  const char* caption;
  PixelRect place;
};
inline constexpr LabelLayout kLabelLayouts[] = {
    {ProgressLabel::NameLabel, "NameLabel", "File Name", {16, 8, 70, 19}},
    {ProgressLabel::RepLinesLabel, "RepLinesLabel", "Rep Lines = 0", {16, 33, 99, 19}},
    {ProgressLabel::DataLinesLabel, "DataLinesLabel", "Data Lines = 0", {16, 58, 104, 19}},
};

inline constexpr PixelRect kSummaryDataPlace{0, 92, 909, 133};

// The smallest client area the window can be made: room for the labels'
// captions and a few lines of the echo.
inline constexpr int kMinClientWidth = 320;
inline constexpr int kMinClientHeight = 160;

// The repetitions window: the size it opens at (or as much of it as the
// screen has), and the smallest client area below its menu bar it can be
// made, where every part still reads: the key beside the start of the
// file's name, both plots with a few labels on each scale, and some rows of
// the table.
inline constexpr int kRepetitionsWidth = 1200;
inline constexpr int kRepetitionsHeight = 860;
inline constexpr int kRepetitionsMinClientWidth = 760;
inline constexpr int kRepetitionsMinClientHeight = 560;

// pixels at 96 dpi on a screen of dpi dots per inch, rounded to nearest.
constexpr int ScaledPixels(int pixels, int dpi) {
  const long long scaled = static_cast<long long>(pixels) * dpi;
  return static_cast<int>(scaled >= 0 ? (scaled + 48) / 96 : -((-scaled + 48) / 96));
}

// The text box in a client area of the given size (in the screen's pixels
// at dpi): at the window's first size exactly its declared place, scaled;
// in a larger or smaller client area its right and bottom edges move by as
// much as the client area's. Never smaller than one pixel.
constexpr PixelRect SummaryDataPlaceIn(int clientWidth, int clientHeight, int dpi = 96) {
  const PixelRect& box = kSummaryDataPlace;
  const int width =
      ScaledPixels(box.width, dpi) + clientWidth - ScaledPixels(kFormClientWidth, dpi);
  const int height =
      ScaledPixels(box.height, dpi) + clientHeight - ScaledPixels(kFormClientHeight, dpi);
  return {ScaledPixels(box.x, dpi), ScaledPixels(box.y, dpi), width > 1 ? width : 1,
          height > 1 ? height : 1};
}

}  // namespace t310
