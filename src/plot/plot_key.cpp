#include "plot_key.h"

#include "plot_model.h"

namespace t310 {

namespace {

constexpr int kSwatch = 18;
constexpr int kGap = 4;
constexpr int kSpace = 14;
constexpr int kCurveLineWidth = 2;
constexpr int kRepLineHalf = 6;

}  // namespace

int KeyWidth(const std::vector<KeyEntry>& entries, const TextMeasure& measure) {
  int width = 0;
  for (const KeyEntry& entry : entries) {
    width += kSwatch + kGap + measure.Advance(entry.Text, TextWeight::Normal) + kSpace;
  }
  return width;
}

int KeyHeight(const TextMeasure& measure) {
  return measure.Height() + 4;
}

KeyScene BuildKey(const std::vector<KeyEntry>& entries, const TextMeasure& measure, int height) {
  KeyScene key;
  key.Width = KeyWidth(entries, measure);
  key.Height = height;
  const int middle = height / 2;
  const int baseline = middle + measure.Ascent(TextWeight::Normal) / 2 - measure.Descent() / 2;
  int x = 0;
  for (const KeyEntry& entry : entries) {
    const int centre = x + kSwatch / 2;
    switch (entry.Kind) {
      case KeyEntry::Swatch::CurveLine:
        key.Lines.push_back({{x, middle}, {x + kSwatch, middle}, {entry.Color, kCurveLineWidth}});
        break;
      case KeyEntry::Swatch::RepLine:
        key.Lines.push_back(
            {{centre, middle - kRepLineHalf}, {centre, middle + kRepLineHalf}, kRepClosePen});
        break;
      case KeyEntry::Swatch::PeakDot:
        key.Dots.push_back({static_cast<double>(centre), middle + 0.5, kPeakDotRadius,
                            kPeakFillColor, kPeakOutlinePen});
        break;
    }
    x += kSwatch + kGap;
    key.Texts.push_back({{x, baseline}, 0, entry.Text, std::nullopt});
    x += measure.Advance(entry.Text, TextWeight::Normal) + kSpace;
  }
  return key;
}

}  // namespace t310
