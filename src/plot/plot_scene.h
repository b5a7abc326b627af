// What a plot draws, as plain values for any toolkit to paint: lines, texts,
// curves as polylines and dots, with their colours and pens, in the widget's
// pixels (the curves in device pixels). A painter draws a scene's parts in
// the order they are declared in PlotScene and nothing else; the only things
// it adds are its own window colour behind everything and, where a text has
// no colour, its own text colour.
//
// Pixel coordinates follow the usual raster convention: x to the right, y
// down, (0, 0) the top-left pixel of the widget; a point names a pixel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace t310 {

struct Rgb {
  std::uint8_t R = 0, G = 0, B = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// A pen: Width in pixels (a curve's in device pixels), solid or dashed.
// Lines are drawn without antialiasing.
struct Pen {
  Rgb Color;
  int Width = 1;
  bool Dashed = false;
  friend bool operator==(const Pen&, const Pen&) = default;
};

struct PlotPoint {
  int X = 0, Y = 0;
  friend bool operator==(const PlotPoint&, const PlotPoint&) = default;
};

// The pixels from Left to Left + Width - 1 and from Top to Top + Height - 1.
struct PlotRect {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  int Right() const { return Left + Width - 1; }
  int Bottom() const { return Top + Height - 1; }
  bool Empty() const { return Width <= 0 || Height <= 0; }
  friend bool operator==(const PlotRect&, const PlotRect&) = default;
};

enum class TextWeight { Normal, Bold };

// How a toolkit's font measures text, in pixels: the scene is laid out with
// it, so that it fits the font the painter draws with. Texts are UTF-8.
class TextMeasure {
 public:
  virtual ~TextMeasure() = default;
  // How far the pen moves drawing text (Qt: horizontalAdvance; GDI: the
  // extent's cx).
  virtual int Advance(std::string_view text, TextWeight weight) const = 0;
  // The normal font's line height, ascent and descent (height is ascent plus
  // descent, plus any leading the toolkit counts in).
  virtual int Height() const = 0;
  virtual int Ascent(TextWeight weight) const = 0;
  virtual int Descent() const = 0;
};

// A straight line; both end pixels are drawn.
struct SceneLine {
  PlotPoint From, To;
  Pen Stroke;
};

// A line of text whose baseline starts at Baseline. Rotation is 0, or 90 or
// -90 degrees clockwise on screen around Baseline (90 reads top-down, -90
// bottom-up). No Color: the window's own text colour.
struct SceneText {
  PlotPoint Baseline;
  int Rotation = 0;
  std::string Text;
  std::optional<Rgb> Color;
  TextWeight Weight = TextWeight::Normal;
};

// A filled circle drawn with antialiasing, centred at (X, Y) in fractional
// pixels (a pixel's centre is at +0.5), outlined with Outline.
struct SceneDot {
  double X = 0, Y = 0;
  double Radius = 0;
  Rgb Fill;
  Pen Outline;
};

// One curve as polylines in device pixels. Polyline i is Points[Ends[i - 1]]
// up to but not including Points[Ends[i]] (Ends[-1] being 0); a polyline of
// one point is drawn as that pixel alone. Stroke.Width is in device pixels.
struct SceneCurve {
  Pen Stroke;
  std::vector<PlotPoint> Points;
  std::vector<std::size_t> Ends;
};

// A whole plot, in the order it is painted. With an empty Area only the
// window colour is painted (a widget too small for a plot).
struct PlotScene {
  int Width = 0, Height = 0;  // the widget's
  PlotRect Area;              // where the curves go
  Rgb AreaFill;               // filled first, over the window colour
  std::vector<SceneLine> Grid;
  std::vector<SceneLine> Ticks;
  // Tick labels, the axis titles, the scales' titles and the plot's title.
  std::vector<SceneText> Texts;
  // The next three are clipped to Area. The curves are in device pixels:
  // DeviceRatio device pixels per widget pixel, DeviceArea being Area in
  // device pixels (their clip).
  double DeviceRatio = 1;
  PlotRect DeviceArea;
  std::vector<SceneCurve> Curves;
  std::vector<SceneLine> RepLines;  // dashed, where each rep closed
  std::vector<SceneDot> Dots;       // the peak-power samples
  // Unclipped, on top: the reps' numbers above the area and the frame, a
  // rectangle outline through the pixels just outside Area (Frame is Area
  // grown by one pixel at each side).
  std::vector<SceneText> RepLabels;
  PlotRect Frame;
  Pen FramePen;

  // Empties every part, keeping the memory, so that a scene redrawn over and
  // over allocates nothing once it has grown.
  void Clear();
};

}  // namespace t310
