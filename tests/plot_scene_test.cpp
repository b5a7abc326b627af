// The toolkit-free plot: layout, ticks, thinning, zoom and pan, labels and
// what a scene holds, on plain data with a font of fixed metrics, so that
// every pixel is worked out by hand.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "plot_key.h"
#include "plot_model.h"

namespace t310 {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::Pair;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Every character 6 pixels wide (7 bold), lines 13 pixels high: ascent 10,
// descent 3.
class FixedMeasure : public TextMeasure {
 public:
  int Advance(std::string_view text, TextWeight weight) const override {
    int chars = 0;
    for (char c : text) chars += (static_cast<unsigned char>(c) & 0xc0) != 0x80;
    return chars * (weight == TextWeight::Bold ? 7 : 6);
  }
  int Height() const override { return 13; }
  int Ascent(TextWeight) const override { return 10; }
  int Descent() const override { return 3; }
};

constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kOrange{255, 128, 0};

PlotCurve Curve(std::string name, Rgb color, int axis, std::vector<double> x,
                std::vector<double> y) {
  return PlotCurve{std::move(name), color, axis, std::move(x), std::move(y)};
}

// Position 0..10 on the left scale, power 0..1000 on the right, over 0..10 s
// in a 400 x 200 widget titled "T".
//
// Heights: title 13 + 4 below the top pad of 6, so the area starts at row 23;
// below it ticks 4, gap 4, labels 13, gap 4, axis title 13, pad 6: 44. The
// area is 200 - 23 - 44 = 133 rows high, room for 133 / (2 * 13 + 8) = 3
// gaps between y ticks: -0.5..10.5 (5 % margin) gets 0, 5, 10 ("10": 12
// pixels), -50..1050 gets 0, 500, 1000 ("1000": 24 pixels). A scale's side:
// pad 6, title 13, gap 4, labels, gap 4, ticks 4: 43 on the left, 55 on the
// right, leaving 400 - 98 = 302 columns.
class PlotModelTest : public ::testing::Test {
 protected:
  PlotModelTest() {
    plot.SetTextMeasure(&measure);
    plot.SetSize(400, 200);
    plot.SetTitle("T");
    plot.SetCurves(
        {Curve("Pos", kBlue, 0, {0, 10}, {0, 10}), Curve("Pow", kOrange, 1, {0, 10}, {0, 1000})});
  }

  FixedMeasure measure;
  PlotModel plot;
};

TEST_F(PlotModelTest, LayoutFromTheTextsMetrics) {
  EXPECT_EQ(plot.PlotArea(), (PlotRect{43, 23, 302, 133}));
  EXPECT_EQ(plot.RangeY(0), std::make_pair(-0.5, 10.5));
  EXPECT_EQ(plot.RangeY(1), std::make_pair(-50.0, 1050.0));
  // Rep numbers need a band of their own: a line and a gap more above.
  plot.SetMarks({PlotMark{MarkKind::RepClose, 0, 5, 5, "1"}});
  EXPECT_EQ(plot.PlotArea(), (PlotRect{43, 40, 302, 116}));
  // Without a right scale, half of "0000" and the pad.
  plot.SetCurves({Curve("Pos", kBlue, 0, {0, 10}, {0, 10})});
  EXPECT_EQ(plot.PlotArea().Width, 400 - 43 - (6 + 12));
  // Too small a widget has no area, and its scene only its size.
  plot.SetSize(30, 20);
  EXPECT_TRUE(plot.PlotArea().Empty());
  const PlotScene scene = plot.Scene();
  EXPECT_EQ(scene.Width, 30);
  EXPECT_TRUE(scene.Area.Empty());
  EXPECT_TRUE(scene.Texts.empty() && scene.Curves.empty() && scene.Grid.empty());
}

TEST_F(PlotModelTest, AlignedPlotsShareTheWiderScales) {
  PlotModel other;
  other.SetTextMeasure(&measure);
  other.SetSize(400, 200);
  other.SetTitle("T");
  // -0.05..1.05 on both scales: labels "0.0", "0.5", "1.0", 18 pixels, wider
  // than "10" on the left, narrower than "1000" on the right.
  other.SetCurves(
      {Curve("Pos", kBlue, 0, {0, 10}, {0, 1}), Curve("Pow", kOrange, 1, {0, 10}, {0, 1})});
  ASSERT_EQ(other.PlotArea(), (PlotRect{49, 23, 302, 133}));
  other.AlignScalesWith(&plot);
  plot.AlignScalesWith(&other);
  EXPECT_EQ(other.PlotArea(), (PlotRect{49, 23, 296, 133}));
  EXPECT_EQ(plot.PlotArea(), (PlotRect{49, 23, 296, 133}));
}

// 0..10 s over 302 columns: room for 302 / 90 = 3 gaps; a step of 5 is 151
// pixels, wider than a label and 16. The view's right end maps onto the
// frame, one column past the area.
TEST_F(PlotModelTest, TimeTicksAndGrid) {
  EXPECT_THAT(plot.TimeLabels(), ElementsAre(Pair(43, "0"), Pair(194, "5"), Pair(345, "10")));
  const PlotScene scene = plot.Scene();
  std::vector<int> gridX, gridY;
  for (const SceneLine& line : scene.Grid) {
    EXPECT_EQ(line.Stroke, (Pen{kPlotGridColor, 1, false}));
    if (line.From.X == line.To.X) {
      EXPECT_EQ(line.From.Y, 23);
      EXPECT_EQ(line.To.Y, 155);
      gridX.push_back(line.From.X);
    } else {
      EXPECT_EQ(line.From.X, 43);
      EXPECT_EQ(line.To.X, 344);
      gridY.push_back(line.From.Y);
    }
  }
  // Rows of the left scale's ticks: 155 - (v + 0.5) * 132 / 11.
  EXPECT_THAT(gridX, ElementsAre(43, 194));
  EXPECT_THAT(gridY, ElementsAre(149, 89, 29));
  // The time labels sit below ticks 4 pixels long, their baseline at the
  // label row (155 + 1 + 4 + 4) plus the ascent.
  std::vector<std::pair<PlotPoint, std::string>> texts;
  for (const SceneText& t : scene.Texts) texts.push_back({t.Baseline, t.Text});
  EXPECT_THAT(texts, ::testing::IsSupersetOf({
                         Pair(PlotPoint{40, 174}, "0"),
                         Pair(PlotPoint{191, 174}, "5"),
                         Pair(PlotPoint{339, 174}, "10"),
                         // centred under the area: (43 + 344) / 2 - 48 / 2
                         Pair(PlotPoint{169, 191}, "Time (s)"),
                         // right-aligned 4 + 4 left of the frame, centred on
                         // the tick's row: 149 + 10 / 2 - 3 / 2
                         Pair(PlotPoint{42 - 8 - 6, 153}, "0"),
                         Pair(PlotPoint{42 - 8 - 12, 33}, "10"),
                         Pair(PlotPoint{345 + 8, 153}, "0"),
                         Pair(PlotPoint{345 + 8, 33}, "1000"),
                     }));
  EXPECT_THAT(scene.Ticks,
              ::testing::Contains(::testing::Field(&SceneLine::From, PlotPoint{194, 156})));
}

TEST_F(PlotModelTest, TitlesAndFrame) {
  const PlotScene scene = plot.Scene();
  const SceneText* title = nullptr;
  std::vector<const SceneText*> rotated;
  for (const SceneText& t : scene.Texts) {
    if (t.Weight == TextWeight::Bold) title = &t;
    if (t.Rotation != 0) rotated.push_back(&t);
  }
  // Bold, centred at the top: 400 / 2 - 7 / 2, baseline at pad + ascent.
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->Text, "T");
  EXPECT_EQ(title->Baseline, (PlotPoint{197, 16}));
  // Each scale's title in its curve's colour along the outer edge, centred
  // on the area's middle row (23 + 132 / 2 = 89): bottom-up on the left from
  // 89 + 18 / 2, top-down on the right from 89 - 9; its baseline 10 / 2 - 3 / 2
  // = 4 pixels past the centre of its line (6 + 13 / 2 from the edge).
  ASSERT_EQ(rotated.size(), 2u);
  EXPECT_EQ(rotated[0]->Text, "Pos");
  EXPECT_EQ(rotated[0]->Rotation, -90);
  EXPECT_EQ(rotated[0]->Color, kBlue);
  EXPECT_EQ(rotated[0]->Baseline, (PlotPoint{12 + 4, 89 + 9}));
  EXPECT_EQ(rotated[1]->Text, "Pow");
  EXPECT_EQ(rotated[1]->Rotation, 90);
  EXPECT_EQ(rotated[1]->Color, kOrange);
  EXPECT_EQ(rotated[1]->Baseline, (PlotPoint{400 - 12 - 4, 89 - 9}));

  EXPECT_EQ(scene.Area, (PlotRect{43, 23, 302, 133}));
  EXPECT_EQ(scene.AreaFill, kPlotAreaColor);
  EXPECT_EQ(scene.Frame, (PlotRect{42, 22, 304, 135}));
  EXPECT_EQ(scene.FramePen, (Pen{kPlotFrameColor, 1, false}));
}

TEST_F(PlotModelTest, ScaleTitlesJoinTheirCurvesNames) {
  plot.SetCurves(
      {Curve("A", kBlue, 0, {0, 10}, {0, 10}), Curve("BB", kOrange, 0, {0, 10}, {0, 5})});
  const PlotScene scene = plot.Scene();
  std::vector<std::pair<std::string, PlotPoint>> rotated;
  for (const SceneText& t : scene.Texts) {
    if (t.Rotation != 0) rotated.push_back({t.Text, t.Baseline});
  }
  // "A, BB": 30 pixels from 15 below the middle row up.
  const int middle = scene.Area.Top + (scene.Area.Height - 1) / 2;
  EXPECT_THAT(rotated, ElementsAre(Pair("A", PlotPoint{16, middle + 15}),
                                   Pair(", ", PlotPoint{16, middle + 9}),
                                   Pair("BB", PlotPoint{16, middle - 3})));
}

// The walk keeps, per pixel column, the first, lowest, highest and last
// point, joined to the next column's first; a NaN ends a line.
TEST_F(PlotModelTest, CurvesAreThinnedToFourPointsAColumn) {
  // 302 seconds over 302 columns: a column a second.
  std::vector<double> x{10.1, 10.3, 10.5, 10.7, 10.9, 12.5, 20.5, kNaN, 30.5, 40.5};
  std::vector<double> y{5, 1, 10, 2, 4, 6, 6, 0, 3, 8};
  x.push_back(302);
  y.push_back(0);
  x.insert(x.begin(), 0);
  y.insert(y.begin(), 0);
  y.push_back(20);  // ignored: beyond the shorter of X and Y
  plot.SetCurves({Curve("Pos", kBlue, 0, x, y), Curve("Pow", kOrange, 1, {0, 302}, {0, 1000})});
  ASSERT_DOUBLE_EQ(plot.MapX(10.1), 53.1);
  const PlotScene scene = plot.Scene();
  ASSERT_EQ(scene.Curves.size(), 2u);
  const SceneCurve& curve = scene.Curves[0];
  EXPECT_EQ(curve.Stroke, (Pen{kBlue, 1, false}));
  auto row = [&](double v) { return static_cast<int>(std::lround(plot.MapY(0, v))); };
  const std::vector<PlotPoint> first{{43, row(0)},
                                     // first, highest, lowest, last
                                     {53, row(5)},
                                     {53, row(10)},
                                     {53, row(1)},
                                     {53, row(4)},
                                     {55, row(6)},
                                     {63, row(6)}};
  const std::vector<PlotPoint> second{{73, row(3)}, {83, row(8)}, {344, row(0)}};
  std::vector<PlotPoint> all = first;
  all.insert(all.end(), second.begin(), second.end());
  EXPECT_THAT(curve.Points, ElementsAreArray(all));
  EXPECT_THAT(curve.Ends, ElementsAre(first.size(), all.size()));
}

// A line into and out of the view keeps its slope: where it crosses an edge,
// the crossing point is drawn on the edge's column; one that merely passes
// from left to right of the view is drawn across it.
TEST_F(PlotModelTest, LinesCrossingTheViewsEdges) {
  const PlotCurve power = Curve("Pow", kOrange, 1, {0, 10}, {0, 1000});
  plot.SetCurves({Curve("Pos", kBlue, 0, {0, 4, 6, 10}, {0, 4, 6, 10}), power});
  plot.SetViewX(2, 8);  // 302 columns for 6 s
  const PlotScene scene = plot.Scene();
  auto row = [&](double v) { return static_cast<int>(std::lround(plot.MapY(0, v))); };
  const int at4 = 43 + static_cast<int>(302 * 2 / 6.0);
  const int at6 = 43 + static_cast<int>(302 * 4 / 6.0);
  // Enters at the left edge at y 2, leaves on the frame at y 8.
  EXPECT_THAT(scene.Curves[0].Points, ElementsAre(PlotPoint{43, row(2)}, PlotPoint{at4, row(4)},
                                                  PlotPoint{at6, row(6)}, PlotPoint{345, row(8)}));

  plot.SetCurves({Curve("Pos", kBlue, 0, {0, 3, 4, 10}, {0, 10, 0, 10}), power});
  plot.SetViewX(3.25, 3.75);  // between two points
  const PlotScene across = plot.Scene();
  EXPECT_THAT(across.Curves[0].Points,
              ElementsAre(PlotPoint{43, row(7.5)}, PlotPoint{345, row(2.5)}));
  EXPECT_THAT(across.Curves[0].Ends, ElementsAre(2u));
}

// On a screen of twice the pixels the curves are drawn at its pixels: the
// area doubled, pens two device pixels wide.
TEST_F(PlotModelTest, CurvesInDevicePixels) {
  const PlotScene scene = plot.Scene(2);
  EXPECT_EQ(scene.DeviceRatio, 2);
  EXPECT_EQ(scene.DeviceArea, (PlotRect{86, 46, 604, 266}));
  EXPECT_EQ(scene.Curves[0].Stroke.Width, 2);
  ASSERT_FALSE(scene.Curves[0].Points.empty());
  EXPECT_EQ(scene.Curves[0].Points.front(),
            (PlotPoint{86, 46 + 265 - 12}));  // 5 % margin: 265 / 22
  EXPECT_EQ(scene.Curves[0].Points.back().X, 86 + 603);
}

TEST_F(PlotModelTest, MarksInView) {
  plot.SetMarks({
      PlotMark{MarkKind::RepClose, 0, 5, 3, "1"}, PlotMark{MarkKind::PeakPower, 1, 5, 500, "1"},
      PlotMark{MarkKind::PeakPower, 7, 5, 500, "1"},  // no such curve
      PlotMark{MarkKind::PeakPower, 1, kNaN, 500, "1"},
      PlotMark{MarkKind::RepClose, 0, 10, 3, "2"},  // at the view's right end
  });
  // The band of numbers: 17 rows more above the area.
  const PlotRect area = plot.PlotArea();
  ASSERT_EQ(area.Top, 40);
  const PlotScene scene = plot.Scene();
  ASSERT_EQ(scene.RepLines.size(), 2u);
  EXPECT_EQ(scene.RepLines[0].From, (PlotPoint{43 + 151, 40}));
  EXPECT_EQ(scene.RepLines[0].To, (PlotPoint{43 + 151, area.Bottom()}));
  EXPECT_EQ(scene.RepLines[0].Stroke, kRepClosePen);
  EXPECT_TRUE(scene.RepLines[0].Stroke.Dashed);
  // The right end is drawn in the last column, not on the frame.
  EXPECT_EQ(scene.RepLines[1].From.X, area.Right());
  ASSERT_EQ(scene.Dots.size(), 1u);
  EXPECT_EQ(scene.Dots[0].X, 43 + 151 + 0.5);
  EXPECT_EQ(scene.Dots[0].Y, std::round(plot.MapY(1, 500)) + 0.5);
  EXPECT_EQ(scene.Dots[0].Radius, kPeakDotRadius);
  EXPECT_EQ(scene.Dots[0].Fill, kPeakFillColor);
  EXPECT_EQ(scene.Dots[0].Outline, kPeakOutlinePen);

  // Their numbers, centred over the lines, the band's baseline at the area's
  // top - 1 - 2 - 13 + the ascent.
  ASSERT_EQ(scene.RepLabels.size(), 2u);
  EXPECT_EQ(scene.RepLabels[0].Text, "1");
  EXPECT_EQ(scene.RepLabels[0].Baseline, (PlotPoint{194 - 3, 40 - 16 + 10}));
  EXPECT_EQ(scene.RepLabels[0].Color, kRepCloseColor);
  EXPECT_EQ(scene.RepLabels[1].Baseline.X, 344 - 3);

  plot.SetViewX(6, 9);
  const PlotScene later = plot.Scene();
  EXPECT_TRUE(later.RepLines.empty());
  EXPECT_TRUE(later.Dots.empty());
  EXPECT_TRUE(later.RepLabels.empty());
}

struct LabelCase {
  const char* name;
  std::vector<double> at;  // seconds over 0..302 (a column a second)
  std::vector<std::string> texts;
  // The labels shown: left edge and text.
  std::vector<std::pair<int, std::string>> shown;
};

TEST_F(PlotModelTest, RepNumbersKeepABlankApart) {
  plot.SetCurves(
      {Curve("Pos", kBlue, 0, {0, 302}, {0, 10}), Curve("Pow", kOrange, 1, {0, 302}, {0, 1000})});
  // Widths: 6 a digit; a blank (6) at least between two.
  const LabelCase cases[] = {
      {"apart", {10, 30}, {"1", "2"}, {{43 + 10 - 3, "1"}, {43 + 30 - 3, "2"}}},
      // "1" ends at 56; "2" at 60 would leave 4 pixels, less than a blank:
      // left out, and "3" at 62 is measured from "1".
      {"too close", {10, 20, 22}, {"1", "2", "3"}, {{50, "1"}, {62, "3"}}},
      {"wide numbers", {100, 112, 118}, {"10", "11", "12"}, {{143 - 6, "10"}, {161 - 6, "12"}}},
      {"none empty", {100, 200}, {"", "2"}, {{243 - 3, "2"}}},
      // At the widget's left edge a number is moved in, never cut.
      {"kept inside", {0}, {"123456789012345"}, {{0, "123456789012345"}}},
  };
  for (const LabelCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<PlotMark> marks;
    for (std::size_t i = 0; i < c.at.size(); ++i) {
      marks.push_back({MarkKind::RepClose, 0, c.at[i], 0, c.texts[i]});
    }
    plot.SetMarks(marks);
    std::vector<std::pair<int, std::string>> shown;
    for (const auto& [rect, text] : plot.RepLabels()) {
      EXPECT_EQ(rect.Width, static_cast<int>(6 * text.size()));
      EXPECT_EQ(rect.Height, 13);
      EXPECT_EQ(rect.Top, plot.PlotArea().Top - 16);
      shown.push_back({rect.Left, text});
    }
    EXPECT_EQ(shown, c.shown);
  }
}

// The view's arithmetic, from the full range 0..10 s shown over 302 columns
// (a pixel is 10 / 302 s).
struct ViewCase {
  const char* name;
  std::pair<double, double> from;
  std::function<void(PlotModel&)> act;
  std::pair<double, double> expected;
};

TEST_F(PlotModelTest, ZoomAndPan) {
  const double px = 10.0 / 302;
  const ViewCase cases[] = {
      {"set", {0, 10}, [](PlotModel& p) { p.SetViewX(2, 4); }, {2, 4}},
      {"set reversed and clamped", {0, 10}, [](PlotModel& p) { p.SetViewX(12, 8); }, {8, 10}},
      {"set non-finite is ignored", {2, 4}, [](PlotModel& p) { p.SetViewX(kNaN, 4); }, {2, 4}},
      {"narrower than 1 ms widens around its centre",
       {0, 10},
       [](PlotModel& p) { p.SetViewX(5, 5.0002); },
       {5.0001 - 0.0005, 5.0001 + 0.0005}},
      {"zoom keeps the anchor", {2, 4}, [](PlotModel& p) { p.ZoomX(0.5, 3.5); }, {2.75, 3.75}},
      {"zoom out stops at the full range", {2, 4}, [](PlotModel& p) { p.ZoomX(100, 3); }, {0, 10}},
      {"zoom out moves back inside", {0, 2}, [](PlotModel& p) { p.ZoomX(2, 1); }, {0, 4}},
      {"pan", {2, 4}, [](PlotModel& p) { p.PanX(0.1); }, {2.2, 4.2}},
      {"pan stops at the end keeping the span", {7, 9}, [](PlotModel& p) { p.PanX(1); }, {8, 10}},
      {"+ zooms around the centre",
       {2, 4},
       [](PlotModel& p) { p.Key(PlotKey::ZoomIn); },
       {2.2, 3.8}},
      {"- zooms out", {2.2, 3.8}, [](PlotModel& p) { p.Key(PlotKey::ZoomOut); }, {2, 4}},
      {"right arrow", {2, 4}, [](PlotModel& p) { p.Key(PlotKey::PanRight); }, {2.2, 4.2}},
      {"left arrow", {2, 4}, [](PlotModel& p) { p.Key(PlotKey::PanLeft); }, {1.8, 3.8}},
      {"Home", {2, 4}, [](PlotModel& p) { p.Key(PlotKey::Reset); }, {0, 10}},
      {"double-click", {2, 4}, [](PlotModel& p) { p.DoubleClick(PlotButton::Left); }, {0, 10}},
      {"right double-click is no reset",
       {2, 4},
       [](PlotModel& p) { p.DoubleClick(PlotButton::Right); },
       {2, 4}},
      // 43 + 151 is 5 s: a notch away zooms to 80 % around it.
      {"wheel", {0, 10}, [](PlotModel& p) { p.Wheel(120, 194); }, {1, 9}},
      {"two notches back", {1, 9}, [](PlotModel& p) { p.Wheel(-240, 194); }, {0, 10}},
      {"drag zoom",
       {0, 10},
       [](PlotModel& p) {
         p.Press(PlotButton::Left, 43 + 30.2);
         p.Move(300);
         p.Release(PlotButton::Left, 43 + 90.6);
       },
       {1, 3}},
      {"drag zoom backwards, past the area",
       {0, 10},
       [](PlotModel& p) {
         p.Press(PlotButton::Left, 43 + 90.6);
         p.Release(PlotButton::Left, 0);
       },
       {0, 3}},
      {"a slipped click is no zoom",
       {0, 10},
       [](PlotModel& p) {
         p.Press(PlotButton::Left, 100);
         p.Release(PlotButton::Left, 103.5);
       },
       {0, 10}},
      {"right drag pans with the pointer",
       {2, 4},
       [](PlotModel& p) {
         p.Press(PlotButton::Right, 200);
         p.Move(200 - 151);
         p.Release(PlotButton::Right, 200 - 151);
       },
       {3, 5}},
      {"middle drag pans too",
       {2, 4},
       [](PlotModel& p) {
         p.Press(PlotButton::Middle, 200);
         p.Move(200 + 151);
       },
       {1, 3}},
      {"a cancelled drag does not zoom",
       {0, 10},
       [](PlotModel& p) {
         p.Press(PlotButton::Left, 50);
         p.CancelDrag();
         p.Release(PlotButton::Left, 250);
       },
       {0, 10}},
  };
  for (const ViewCase& c : cases) {
    SCOPED_TRACE(c.name);
    plot.SetViewX(c.from.first, c.from.second);
    c.act(plot);
    EXPECT_NEAR(plot.ViewMinX(), c.expected.first, 1e-9 + px * 1e-6);
    EXPECT_NEAR(plot.ViewMaxX(), c.expected.second, 1e-9 + px * 1e-6);
  }
}

TEST_F(PlotModelTest, InputItDoesNotUseIsPassedOn) {
  EXPECT_FALSE(plot.Press(PlotButton::Other, 100));
  EXPECT_FALSE(plot.Move(100));
  EXPECT_FALSE(plot.Release(PlotButton::Left, 100));
  EXPECT_FALSE(plot.Wheel(0, 100));
  EXPECT_FALSE(plot.DoubleClick(PlotButton::Middle));
  EXPECT_TRUE(plot.Key(PlotKey::Reset));
}

TEST_F(PlotModelTest, TheZoomBandFollowsTheDrag) {
  EXPECT_FALSE(plot.ZoomBand());
  plot.Press(PlotButton::Left, 200);
  EXPECT_EQ(plot.ZoomBand(), (PlotRect{200, 23, 0, 133}));
  plot.Move(100);
  EXPECT_EQ(plot.ZoomBand(), (PlotRect{100, 23, 100, 133}));
  plot.Move(1000);  // held inside the area, up to the frame
  EXPECT_EQ(plot.ZoomBand(), (PlotRect{200, 23, 145, 133}));
  plot.Release(PlotButton::Left, 1000);
  EXPECT_FALSE(plot.ZoomBand());
}

TEST_F(PlotModelTest, ToldOfChangesOnlyWhenTheyHappen) {
  std::vector<std::pair<double, double>> views;
  int repaints = 0;
  plot.OnViewChanged = [&](double lo, double hi) { views.push_back({lo, hi}); };
  plot.OnRepaint = [&] { ++repaints; };
  plot.SetViewX(2, 4);
  plot.SetViewX(2, 4);
  plot.PanX(-10);
  plot.PanX(-10);
  EXPECT_THAT(views, ElementsAre(Pair(2, 4), Pair(0, 2)));
  EXPECT_EQ(repaints, 2);
  plot.SetSize(400, 200);
  EXPECT_EQ(repaints, 2);
  plot.SetSize(500, 200);
  EXPECT_EQ(repaints, 3);
  // Two plots following each other settle.
  PlotModel other;
  other.SetCurves({Curve("Pos", kBlue, 0, {0, 10}, {0, 10})});
  plot.OnViewChanged = [&](double lo, double hi) { other.SetViewX(lo, hi); };
  other.OnViewChanged = [&](double lo, double hi) { plot.SetViewX(lo, hi); };
  plot.ZoomX(1e-9, 3);
  EXPECT_EQ(other.ViewMinX(), plot.ViewMinX());
  EXPECT_EQ(other.ViewMaxX(), plot.ViewMaxX());
  EXPECT_NEAR(plot.ViewMaxX() - plot.ViewMinX(), 1e-3, 1e-12);
}

// A scene reused paint after paint gives what a new one would.
TEST_F(PlotModelTest, AReusedSceneIsRebuiltWhole) {
  PlotScene scene;
  plot.SetMarks({PlotMark{MarkKind::PeakPower, 1, 5, 500, ""}});
  plot.BuildScene(1, scene);
  plot.SetMarks({});
  plot.SetCurves({Curve("Pos", kBlue, 0, {0, 1, 2}, {0, 5, 1})});
  plot.BuildScene(1, scene);
  const PlotScene fresh = plot.Scene(1);
  EXPECT_TRUE(scene.Dots.empty());
  ASSERT_EQ(scene.Curves.size(), 1u);
  EXPECT_EQ(scene.Curves[0].Points, fresh.Curves[0].Points);
  EXPECT_EQ(scene.Curves[0].Ends, fresh.Curves[0].Ends);
  EXPECT_EQ(scene.Texts.size(), fresh.Texts.size());
  EXPECT_EQ(scene.Grid.size(), fresh.Grid.size());
}

// Without a measure (no font yet) there is nothing to lay out.
TEST(PlotModel, NoMeasureNoArea) {
  PlotModel plot;
  plot.SetSize(400, 200);
  plot.SetCurves({Curve("Pos", kBlue, 0, {0, 1}, {0, 1})});
  EXPECT_TRUE(plot.PlotArea().Empty());
  EXPECT_TRUE(plot.Scene().Curves.empty());
  EXPECT_TRUE(plot.RepLabels().empty());
  EXPECT_TRUE(plot.TimeLabels().empty());
}

// The key: per entry an 18-pixel swatch, 4 pixels, the text, 14 pixels.
TEST(PlotKey, EntriesSideBySide) {
  const FixedMeasure measure;
  const std::vector<KeyEntry> entries{
      {KeyEntry::Swatch::CurveLine, kBlue, "Ab"},
      {KeyEntry::Swatch::RepLine, kRepCloseColor, "c"},
      {KeyEntry::Swatch::PeakDot, kPeakFillColor, "de"},
  };
  EXPECT_EQ(KeyWidth(entries, measure), (18 + 4 + 12 + 14) * 2 + (18 + 4 + 6 + 14));
  EXPECT_EQ(KeyHeight(measure), 17);
  const KeyScene key = BuildKey(entries, measure, 17);
  EXPECT_EQ(key.Width, 138);
  EXPECT_EQ(key.Height, 17);
  // The middle row 8; baselines 8 + 5 - 1.
  ASSERT_EQ(key.Lines.size(), 2u);
  EXPECT_EQ(key.Lines[0].From, (PlotPoint{0, 8}));
  EXPECT_EQ(key.Lines[0].To, (PlotPoint{18, 8}));
  EXPECT_EQ(key.Lines[0].Stroke, (Pen{kBlue, 2, false}));
  EXPECT_EQ(key.Lines[1].From, (PlotPoint{48 + 9, 2}));
  EXPECT_EQ(key.Lines[1].To, (PlotPoint{48 + 9, 14}));
  EXPECT_EQ(key.Lines[1].Stroke, kRepClosePen);
  ASSERT_EQ(key.Dots.size(), 1u);
  EXPECT_EQ(key.Dots[0].X, 90 + 9);
  EXPECT_EQ(key.Dots[0].Y, 8.5);
  EXPECT_EQ(key.Dots[0].Fill, kPeakFillColor);
  std::vector<std::pair<PlotPoint, std::string>> texts;
  for (const SceneText& t : key.Texts) {
    EXPECT_FALSE(t.Color);  // the window's own text colour
    texts.push_back({t.Baseline, t.Text});
  }
  EXPECT_THAT(texts, ElementsAre(Pair(PlotPoint{22, 12}, "Ab"), Pair(PlotPoint{70, 12}, "c"),
                                 Pair(PlotPoint{112, 12}, "de")));
}

// A short plot thins its y ticks by the room their labels need: never two
// labels closer than a line, and at least the two ends.
TEST_F(PlotModelTest, ShortPlotsThinTheirTicksByTheRoomTheLabelsNeed) {
  for (const int areaHeight : {60, 40, 25, 14}) {
    SCOPED_TRACE(areaHeight);
    plot.SetSize(400, 23 + areaHeight + 44);
    ASSERT_EQ(plot.PlotArea().Height, areaHeight);
    const PlotScene& scene = plot.Scene();
    for (const int side : {0, 1}) {
      std::vector<int> ys;
      for (const SceneLine& tick : scene.Ticks) {
        const bool left = tick.To.X == scene.Area.Left - 1;
        const bool right = tick.From.X == scene.Area.Right() + 1;
        if (tick.From.Y == tick.To.Y && (side == 0 ? left : right)) ys.push_back(tick.From.Y);
      }
      std::sort(ys.begin(), ys.end());
      EXPECT_GE(ys.size(), areaHeight >= 25 ? 2u : 1u);
      for (std::size_t i = 1; i < ys.size(); ++i) EXPECT_GE(ys[i] - ys[i - 1], 13);
    }
  }
}

// At 1.5 pixels per pixel (144 dpi where a toolkit lays out in device
// pixels) the plot's own sizes grow by 1.5, rounded: pads 9, ticks and gaps
// 6, pens 2 pixels, dots 5.25; the text's sizes are the font's.
TEST_F(PlotModelTest, MarksPensAndGapsGrowWithThePixelScale) {
  plot.SetMarks(
      {PlotMark{MarkKind::RepClose, 0, 5, 5, "1"}, PlotMark{MarkKind::PeakPower, 1, 5, 500, ""}});
  plot.SetPixelScale(1.5);
  // Top: pad 9, title 13, gap 6, rep numbers 13, gap 6 = 47. Bottom: ticks
  // 6, gap 6, labels 13, gap 6, title 13, pad 9 = 53. Left: pad 9, title 13,
  // gap 6, "10" 12, gap 6, ticks 6 = 52; right: the same with "1000" 24 = 64.
  EXPECT_EQ(plot.PlotArea(), (PlotRect{52, 47, 400 - 52 - 64, 200 - 47 - 53}));
  const PlotScene& scene = plot.Scene();
  ASSERT_FALSE(scene.Ticks.empty());
  for (const SceneLine& tick : scene.Ticks) {
    EXPECT_EQ(tick.Stroke.Width, 2);
    // The time axis's, 6 rows below the area.
    if (tick.From.X == tick.To.X) {
      EXPECT_EQ(tick.From.Y, scene.Area.Bottom() + 1);
      EXPECT_EQ(tick.To.Y, scene.Area.Bottom() + 6);
    }
  }
  ASSERT_EQ(scene.RepLines.size(), 1u);
  EXPECT_EQ(scene.RepLines[0].Stroke, (Pen{kRepCloseColor, 2, true}));
  ASSERT_EQ(scene.Dots.size(), 1u);
  EXPECT_EQ(scene.Dots[0].Radius, 5.25);
  EXPECT_EQ(scene.Dots[0].Outline.Width, 2);
  EXPECT_EQ(scene.FramePen.Width, 2);
  ASSERT_EQ(scene.Curves.size(), 2u);
  EXPECT_EQ(scene.Curves[0].Stroke.Width, 2);
  for (const SceneLine& line : scene.Grid) EXPECT_EQ(line.Stroke.Width, 2);
}

TEST(PlotKey, GrowsWithThePixelScale) {
  const FixedMeasure measure;
  const std::vector<KeyEntry> entries{{KeyEntry::Swatch::RepLine, kRepCloseColor, "c"},
                                      {KeyEntry::Swatch::PeakDot, kPeakFillColor, "de"}};
  // Swatch 27, gap 6, space 21; a box 13 + 6 high.
  EXPECT_EQ(KeyWidth(entries, measure, 1.5), (27 + 6 + 6 + 21) + (27 + 6 + 12 + 21));
  EXPECT_EQ(KeyHeight(measure, 1.5), 19);
  const KeyScene key = BuildKey(entries, measure, 19, 1.5);
  ASSERT_EQ(key.Lines.size(), 1u);
  // Half of 13 rows each side of the middle row 9, a 2-pixel dashed pen.
  EXPECT_EQ(key.Lines[0].From, (PlotPoint{13, 0}));
  EXPECT_EQ(key.Lines[0].To, (PlotPoint{13, 18}));
  EXPECT_EQ(key.Lines[0].Stroke, (Pen{kRepCloseColor, 2, true}));
  ASSERT_EQ(key.Dots.size(), 1u);
  EXPECT_EQ(key.Dots[0].Radius, 5.25);
  EXPECT_EQ(key.Dots[0].X, 60 + 13);
}

}  // namespace
}  // namespace t310
