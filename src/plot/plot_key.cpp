/*
 * Turns a list of entries into lines, dots and texts placed in one row, walking an x position from
 * left to right. The width is summed from the same scaled parts that the layout steps over, so
 * both must change together. Callers need one scale and text measure throughout, or the row will
 * not fit its box.
 */
#include "plot_key.h"

#include "plot_model.h"

#include <algorithm>
#include <cmath>

namespace t310 {

namespace {

constexpr int kSwatch = 18;
constexpr int kGap = 4;
constexpr int kSpace = 14;
constexpr int kCurveLineWidth = 2;
constexpr int kRepLineHalf = 6;

// Never less than 1, so a small scale cannot make a pen or gap vanish.
int Px(int pixels, double scale) {
  return std::max(1, static_cast<int>(std::lround(pixels * scale)));
}

}  // namespace

int KeyWidth(const std::vector<KeyEntry>& entries, const TextMeasure& measure, double scale) {
  int width = 0;
  for (const KeyEntry& entry : entries) {
    // Each part is rounded by itself, as in BuildKey: at scale 1.25 they give 23 + 5 + 18 = 46,
    // where rounding their sum would give 45.
    width += Px(kSwatch, scale) + Px(kGap, scale) +
             measure.Advance(entry.Text, TextWeight::Normal) + Px(kSpace, scale);
  }
  return width;
}

int KeyHeight(const TextMeasure& measure, double scale) {
  return measure.Height() + Px(4, scale);
}

KeyScene BuildKey(const std::vector<KeyEntry>& entries, const TextMeasure& measure, int height,
                  double scale) {
  const int swatch = Px(kSwatch, scale);
  const int half = Px(kRepLineHalf, scale);
  KeyScene key;
  key.Width = KeyWidth(entries, measure, scale);
  key.Height = height;
  const int middle = height / 2;
  // Centres ascent and descent together: height 20, ascent 12 and descent 4 give baseline 14, with
  // text from 2 to 18.
  const int baseline = middle + measure.Ascent(TextWeight::Normal) / 2 - measure.Descent() / 2;
  int x = 0;
  for (const KeyEntry& entry : entries) {
    const int centre = x + swatch / 2;
    switch (entry.Kind) {
      case KeyEntry::Swatch::CurveLine:
        key.Lines.push_back(
            {{x, middle}, {x + swatch, middle}, {entry.Color, Px(kCurveLineWidth, scale)}});
        break;
      case KeyEntry::Swatch::RepLine: {
        Pen pen = kRepClosePen;
        pen.Width = Px(pen.Width, scale);
        key.Lines.push_back({{centre, middle - half}, {centre, middle + half}, pen});
        break;
      }
      case KeyEntry::Swatch::PeakDot: {
        Pen outline = kPeakOutlinePen;
        outline.Width = Px(outline.Width, scale);
        key.Dots.push_back({static_cast<double>(centre), middle + 0.5, kPeakDotRadius * scale,
                            kPeakFillColor, outline});
        break;
      }
    }
    x += swatch + Px(kGap, scale);
    key.Texts.push_back({{x, baseline}, 0, entry.Text, std::nullopt});
    x += measure.Advance(entry.Text, TextWeight::Normal) + Px(kSpace, scale);
  }
  return key;
}

}  // namespace t310
