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

// The text box in a client area of the given size: it keeps its top-left
// corner and its margins to the right and bottom edges, as at the window's
// first size, and never shrinks below one pixel.
constexpr PixelRect SummaryDataPlaceIn(int clientWidth, int clientHeight) {
  const int rightMargin = kFormClientWidth - (kSummaryDataPlace.x + kSummaryDataPlace.width);
  const int bottomMargin = kFormClientHeight - (kSummaryDataPlace.y + kSummaryDataPlace.height);
  const int width = clientWidth - kSummaryDataPlace.x - rightMargin;
  const int height = clientHeight - kSummaryDataPlace.y - bottomMargin;
  return {kSummaryDataPlace.x, kSummaryDataPlace.y, width > 1 ? width : 1, height > 1 ? height : 1};
}

// pixels at 96 dpi on a screen of dpi dots per inch, rounded to nearest.
constexpr int ScaledPixels(int pixels, int dpi) {
  const long long scaled = static_cast<long long>(pixels) * dpi;
  return static_cast<int>(scaled >= 0 ? (scaled + 48) / 96 : -((-scaled + 48) / 96));
}

}  // namespace t310
