#include "time_plot.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <cfloat>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace t310 {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
const QColor kRed(255, 0, 0);

using Curve = TimePlot::Curve;
using Mark = TimePlot::Mark;
using MarkKind = TimePlot::MarkKind;

Curve Line(std::vector<double> x, std::vector<double> y, int axis = 0) {
  return Curve{"Line", Rgb{255, 0, 0}, axis, std::move(x), std::move(y)};
}

// Every ViewChanged of a plot, for as long as the log lives.
class ViewLog {
 public:
  explicit ViewLog(TimePlot& plot) {
    QObject::connect(&plot, &TimePlot::ViewChanged, &context_, [this](double lo, double hi) {
      calls.push_back({lo, hi});
    });
  }
  std::vector<std::pair<double, double>> calls;

 private:
  QObject context_;
};

QImage Render(TimePlot& plot) {
  QImage image(std::max(1, plot.width()), std::max(1, plot.height()), QImage::Format_RGB32);
  image.fill(Qt::black);
  plot.render(&image);
  return image;
}

bool IsColour(const QImage& image, int x, int y, const QColor& colour) {
  return image.valid(x, y) && (image.pixel(x, y) & 0xffffff) == (colour.rgb() & 0xffffff);
}

bool ColumnHasColour(const QImage& image, int x, int top, int bottom, const QColor& colour) {
  for (int y = top; y <= bottom; ++y) {
    if (IsColour(image, x, y, colour)) return true;
  }
  return false;
}

void SendMouse(TimePlot& plot, QEvent::Type type, double x, Qt::MouseButton button) {
  const QPointF pos(x, plot.PlotArea().center().y());
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
  QMouseEvent event(type, pos, plot.mapToGlobal(pos), button, held, Qt::NoModifier);
  QApplication::sendEvent(&plot, &event);
}

void SendWheel(TimePlot& plot, double x, int delta) {
  const QPointF pos(x, plot.PlotArea().center().y());
  QWheelEvent event(pos, plot.mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&plot, &event);
}

void SendKey(TimePlot& plot, int key) {
  QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(&plot, &event);
}

// A plot whose full time range is 0..100, so that view ends read as
// percentages.
class PlotTest : public ::testing::Test {
 protected:
  PlotTest() {
    plot.resize(400, 200);
    plot.SetCurves({Line({0, 100}, {0, 1})});
  }
  // The widget x of a fraction of the plot area's width.
  double At(double fraction) const {
    const QRect area = plot.PlotArea();
    return area.left() + fraction * area.width();
  }
  void ExpectView(double lo, double hi) const {
    EXPECT_NEAR(plot.ViewMinX(), lo, 1e-9);
    EXPECT_NEAR(plot.ViewMaxX(), hi, 1e-9);
  }

  TimePlot plot;
};

TEST(TimePlotRanges, FullTimeRangeSpansEveryFiniteX) {
  struct Case {
    const char* name;
    std::vector<Curve> curves;
    double lo, hi;
  };
  const std::vector<Case> cases = {
      {"no curves", {}, 0, 1},
      {"an empty curve", {Line({}, {})}, 0, 1},
      {"one point", {Line({3}, {7})}, 2.5, 3.5},
      {"X all equal", {Line({5, 5, 5}, {1, 2, 3})}, 4.5, 5.5},
      {"unsorted, over two curves", {Line({4, -2}, {0, 0}), Line({7, 1}, {0, 0}, 1)}, -2, 7},
      {"non-finite X skipped", {Line({kNaN, 1, kInf, 3, -kInf}, {0, 0, 0, 0, 0})}, 1, 3},
      {"all NaN", {Line({kNaN, kNaN}, {kNaN, kNaN})}, 0, 1},
      {"a point without a finite Y still has a time", {Line({0, 50}, {1, kNaN})}, 0, 50},
      {"X past the end of Y ignored", {Line({0, 10, 1000}, {1, 2})}, 0, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TimePlot plot;
    plot.SetViewX(0.2, 0.3);  // the new curves must reset the view
    plot.SetCurves(c.curves);
    EXPECT_DOUBLE_EQ(plot.FullMinX(), c.lo);
    EXPECT_DOUBLE_EQ(plot.FullMaxX(), c.hi);
    EXPECT_DOUBLE_EQ(plot.ViewMinX(), c.lo);
    EXPECT_DOUBLE_EQ(plot.ViewMaxX(), c.hi);
  }
}

TEST(TimePlotRanges, EachScaleSpansItsOwnCurvesWithAMargin) {
  struct Case {
    const char* name;
    std::vector<Curve> curves;
    double lo0, hi0, lo1, hi1;
  };
  // The margin is 5 % of the data's span at each end; a scale without finite
  // data shows 0..1, one with a single value that value +-0.5.
  const std::vector<Case> cases = {
      {"0..10 on the left", {Line({0, 1}, {0, 10})}, -0.5, 10.5, 0, 1},
      {"one value", {Line({0, 1}, {3, 3})}, 2.5, 3.5, 0, 1},
      {"no finite value", {Line({0, 1}, {kNaN, kNaN})}, 0, 1, 0, 1},
      {"non-finite Y skipped", {Line({0, 1, 2, 3}, {-2, 2, kNaN, kInf})}, -2.2, 2.2, 0, 1},
      {"two curves on one scale", {Line({0, 1}, {0, 1}), Line({0, 1}, {5, 9})}, -0.45, 9.45, 0, 1},
      {"one curve per scale",
       {Line({0, 1}, {0, 10}), Line({0, 1}, {100, 300}, 1)},
       -0.5,
       10.5,
       90,
       310},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TimePlot plot;
    plot.SetCurves(c.curves);
    EXPECT_NEAR(plot.RangeY(0).first, c.lo0, 1e-12);
    EXPECT_NEAR(plot.RangeY(0).second, c.hi0, 1e-12);
    EXPECT_NEAR(plot.RangeY(1).first, c.lo1, 1e-12);
    EXPECT_NEAR(plot.RangeY(1).second, c.hi1, 1e-12);
  }
}

TEST(TimePlotRanges, ScalesKeepTheFullDataRangeWhileZoomed) {
  TimePlot plot;
  plot.resize(400, 200);
  // Large values only in the first tenth of the time range.
  plot.SetCurves({Line({0, 10, 20, 100}, {10, 0, 1, 0})});
  const QRect area = plot.PlotArea();
  ASSERT_FALSE(area.isEmpty());
  EXPECT_DOUBLE_EQ(plot.MapY(0, -0.5), area.bottom());
  EXPECT_DOUBLE_EQ(plot.MapY(0, 10.5), area.top());
  const double ten = plot.MapY(0, 10);
  plot.SetViewX(50, 100);
  EXPECT_DOUBLE_EQ(plot.MapY(0, 10), ten);
  EXPECT_DOUBLE_EQ(plot.MapY(0, 10.5), area.top());
}

// The data start 0.4 ms after the time the axis counts from. Without it the
// axis starts there and its first label is not 0; with it the full range
// reaches back to 0, labelled at the area's left edge, also zoomed in.
TEST(TimePlotRanges, TheTimeOriginIsInViewAndLabelled) {
  TimePlot plot;
  plot.resize(600, 200);
  plot.SetCurves({Line({0.0004, 13.18}, {0, 1})});
  EXPECT_EQ(plot.FullMinX(), 0.0004);
  ASSERT_FALSE(plot.TimeLabels().empty());
  EXPECT_NE(plot.TimeLabels().front().second.toDouble(), 0.0);

  plot.SetTimeOrigin(0);
  EXPECT_EQ(plot.FullMinX(), 0);
  EXPECT_EQ(plot.FullMaxX(), 13.18);
  EXPECT_EQ(plot.ViewMinX(), 0);
  for (const double span : {13.18, 0.5, 0.01}) {
    SCOPED_TRACE(span);
    plot.SetViewX(0, span);
    const auto labels = plot.TimeLabels();
    ASSERT_GE(labels.size(), 2u);
    EXPECT_EQ(labels.front().first, plot.PlotArea().left());
    EXPECT_EQ(labels.front().second.toDouble(), 0.0);
    EXPECT_FALSE(labels.front().second.startsWith('-'));
  }
  // Scrolled past it, it is not labelled.
  plot.SetViewX(1, 2);
  EXPECT_GE(plot.TimeLabels().front().second.toDouble(), 1.0);
}

// Two plots given one data range per scale show them alike; their own data
// ranges stay as they are, and nullopt gives each its own scale back.
TEST(TimePlotRanges, ScalesCanSpanDataGivenToThem) {
  TimePlot plot;
  plot.SetCurves({Line({0, 1}, {0, 10}), Line({0, 1}, {100, 300}, 1)});
  EXPECT_EQ(plot.DataRangeY(0), std::make_pair(0.0, 10.0));
  EXPECT_EQ(plot.DataRangeY(1), std::make_pair(100.0, 300.0));
  plot.SetScaleDataY(1, std::make_pair(-100.0, 300.0));
  EXPECT_NEAR(plot.RangeY(1).first, -120, 1e-12);
  EXPECT_NEAR(plot.RangeY(1).second, 320, 1e-12);
  EXPECT_NEAR(plot.RangeY(0).second, 10.5, 1e-12);
  EXPECT_EQ(plot.DataRangeY(1), std::make_pair(100.0, 300.0));
  // It holds for new curves too.
  plot.SetCurves({Line({0, 1}, {0, 10}), Line({0, 1}, {0, 50}, 1)});
  EXPECT_NEAR(plot.RangeY(1).first, -120, 1e-12);
  plot.SetScaleDataY(1, std::nullopt);
  EXPECT_NEAR(plot.RangeY(1).first, -2.5, 1e-12);
  EXPECT_NEAR(plot.RangeY(1).second, 52.5, 1e-12);
  // No data on a scale: lo above hi.
  EXPECT_GT(TimePlot().DataRangeY(0).first, TimePlot().DataRangeY(0).second);
}

TEST_F(PlotTest, SetViewXClampsToTheFullRangeAndKeepsAMinimumSpan) {
  struct Case {
    double minX, maxX, lo, hi;
  };
  // The minimum span here is 1 ms (a millionth of 100 s is less).
  const std::vector<Case> cases = {
      {20, 30, 20, 30},      {30, 20, 20, 30},        {-10, 30, 0, 30},
      {90, 150, 90, 100},    {-1e9, 1e9, 0, 100},     {50, 50, 49.9995, 50.0005},
      {0, 0.0002, 0, 0.001}, {200, 300, 99.999, 100}, {kNaN, 30, 0, 100},
      {20, kInf, 0, 100},    {-kInf, kInf, 0, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.minX << ".." << c.maxX);
    plot.ResetView();
    plot.SetViewX(c.minX, c.maxX);
    ExpectView(c.lo, c.hi);
  }
}

TEST_F(PlotTest, ZoomXKeepsTheAnchorAtItsPixel) {
  struct Case {
    double startLo, startHi, factor, anchor, lo, hi;
    bool anchorStays;
  };
  const std::vector<Case> cases = {
      {0, 100, 0.5, 20, 10, 60, true},
      {20, 30, 0.8, 25, 21, 29, true},
      {10, 60, 2, 20, 0, 100, true},
      // Down to the minimum span of 1 ms, still around the anchor.
      {0, 100, 1e-12, 50, 49.9995, 50.0005, true},
      {0, 100, 1e-12, 40, 39.9996, 40.0006, true},
      // Past the full range: all of it.
      {0, 100, 2, 55, 0, 100, false},
      // Past one end: moved back inside with the zoomed span.
      {0, 50, 1.25, 10, 0, 62.5, false},
      // Meaningless factors and anchors change nothing.
      {20, 30, 0, 25, 20, 30, true},
      {20, 30, -1, 25, 20, 30, true},
      {20, 30, kNaN, 25, 20, 30, true},
      {20, 30, 0.5, kNaN, 20, 30, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.startLo << ".." << c.startHi << " x" << c.factor << " @" << c.anchor);
    plot.SetViewX(c.startLo, c.startHi);
    const double pixel = plot.MapX(c.anchor);
    plot.ZoomX(c.factor, c.anchor);
    ExpectView(c.lo, c.hi);
    if (c.anchorStays) {
      EXPECT_NEAR(plot.MapX(c.anchor), pixel, 1e-6);
    }
  }
}

TEST_F(PlotTest, PanXMovesByAFractionOfTheViewAndStopsAtTheEnds) {
  struct Case {
    double startLo, startHi, fraction, lo, hi;
  };
  const std::vector<Case> cases = {
      {20, 30, 0.1, 21, 31},  {20, 30, -0.5, 15, 25}, {90, 100, 0.1, 90, 100},
      {92, 98, 0.5, 94, 100}, {2, 12, -1, 0, 10},     {0, 100, 0.1, 0, 100},
      {20, 30, 3, 50, 60},    {20, 30, kNaN, 20, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.startLo << ".." << c.startHi << " by " << c.fraction);
    plot.SetViewX(c.startLo, c.startHi);
    plot.PanX(c.fraction);
    ExpectView(c.lo, c.hi);
  }
}

TEST_F(PlotTest, ViewChangedOnceForEveryChangeAndNeverForANoOp) {
  struct Step {
    const char* what;
    std::function<void(TimePlot&)> act;
    bool emits;
    double lo, hi;
  };
  const std::vector<Step> steps = {
      {"zoom to 20..30", [](TimePlot& p) { p.SetViewX(20, 30); }, true, 20, 30},
      {"the same range", [](TimePlot& p) { p.SetViewX(20, 30); }, false, 20, 30},
      {"the same range reversed", [](TimePlot& p) { p.SetViewX(30, 20); }, false, 20, 30},
      {"pan by nothing", [](TimePlot& p) { p.PanX(0); }, false, 20, 30},
      {"zoom by 1", [](TimePlot& p) { p.ZoomX(1, 25); }, false, 20, 30},
      {"pan", [](TimePlot& p) { p.PanX(0.1); }, true, 21, 31},
      {"reset", [](TimePlot& p) { p.ResetView(); }, true, 0, 100},
      {"reset again", [](TimePlot& p) { p.ResetView(); }, false, 0, 100},
      {"pan at the full range", [](TimePlot& p) { p.PanX(0.1); }, false, 0, 100},
      {"zoom out at the full range", [](TimePlot& p) { p.ZoomX(2, 50); }, false, 0, 100},
      {"the same curves again",
       [](TimePlot& p) {
         p.SetCurves({Line({0, 100}, {0, 1})});
       },
       false, 0, 100},
      {"zoom to 10..20", [](TimePlot& p) { p.SetViewX(10, 20); }, true, 10, 20},
      {"new curves reset the view",
       [](TimePlot& p) {
         p.SetCurves({Line({0, 50}, {0, 1})});
       },
       true, 0, 50},
  };
  ViewLog log(plot);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    log.calls.clear();
    step.act(plot);
    ExpectView(step.lo, step.hi);
    ASSERT_EQ(log.calls.size(), step.emits ? 1u : 0u);
    if (step.emits) {
      EXPECT_EQ(log.calls[0].first, plot.ViewMinX());
      EXPECT_EQ(log.calls[0].second, plot.ViewMaxX());
    }
  }
}

// Two plots that follow each other's view, as the two sides of a run do,
// settle after a few rounds even when their full ranges and minimum spans
// differ.
TEST(TimePlotLink, LinkedPlotsSettleOnOneView) {
  TimePlot a, b;
  a.SetCurves({Line({0, 100}, {0, 1})});   // minimum span 1 ms
  b.SetCurves({Line({0, 5000}, {0, 1})});  // minimum span 5 ms
  QObject::connect(&a, &TimePlot::ViewChanged, &b, &TimePlot::SetViewX);
  QObject::connect(&b, &TimePlot::ViewChanged, &a, &TimePlot::SetViewX);
  ViewLog logA(a), logB(b);

  // a's full range ends at 100 s, so b follows a back to 40..100.
  b.SetViewX(40, 300);
  EXPECT_NEAR(a.ViewMinX(), 40, 1e-9);
  EXPECT_NEAR(a.ViewMaxX(), 100, 1e-9);
  EXPECT_NEAR(b.ViewMinX(), 40, 1e-9);
  EXPECT_NEAR(b.ViewMaxX(), 100, 1e-9);
  EXPECT_EQ(logA.calls.size(), 1u);
  EXPECT_EQ(logB.calls.size(), 2u);

  // a zooms to its 1 ms at its left end, 40..40.001; b widens that to its
  // 5 ms around the centre 40.0005, which a then takes over.
  logA.calls.clear();
  logB.calls.clear();
  a.ZoomX(1e-12, 40);
  EXPECT_NEAR(a.ViewMinX(), 39.998, 1e-9);
  EXPECT_NEAR(a.ViewMaxX(), 40.003, 1e-9);
  EXPECT_EQ(b.ViewMinX(), a.ViewMinX());
  EXPECT_EQ(b.ViewMaxX(), a.ViewMaxX());
  EXPECT_EQ(logA.calls.size(), 2u);
  EXPECT_EQ(logB.calls.size(), 1u);
}

// Stacked plots whose scales need labels of different widths ("-100000" and
// "0.5"): aligned, their plot areas share both edges.
TEST(TimePlotLink, AlignedPlotsShareTheirTimeAxis) {
  for (bool aligned : {false, true}) {
    SCOPED_TRACE(aligned ? "aligned" : "not aligned");
    TimePlot a, b;
    a.SetCurves({Line({0, 10}, {-100000, 100000}), Line({0, 10}, {-100000, 100000}, 1)});
    b.SetCurves({Line({0, 10}, {0, 1}), Line({0, 10}, {0, 1}, 1)});
    a.resize(600, 200);
    b.resize(600, 200);
    if (aligned) {
      a.AlignScalesWith(&b);
      b.AlignScalesWith(&a);
    }
    EXPECT_EQ(a.PlotArea().left() == b.PlotArea().left(), aligned);
    EXPECT_EQ(a.PlotArea().right() == b.PlotArea().right(), aligned);
    if (aligned) {
      EXPECT_LT(b.PlotArea().width(), 600 - 2 * 40);
    }
  }
}

TEST_F(PlotTest, LeftDragZoomsToTheDraggedSpan) {
  struct Case {
    const char* name;
    double from, to;  // fractions of the plot area's width
    double extraPixels;
    bool zooms;
    double lo, hi;
  };
  const std::vector<Case> cases = {
      {"left to right", 0.25, 0.75, 0, true, 25, 75},
      {"right to left", 0.75, 0.25, 0, true, 25, 75},
      {"past the right edge", 0.5, 1, 50, true, 50, 100},
      {"narrower than 4 px", 0.5, 0.5, 3, false, 0, 100},
  };
  plot.show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plot.ResetView();
    ViewLog log(plot);
    SendMouse(plot, QEvent::MouseButtonPress, At(c.from), Qt::LeftButton);
    SendMouse(plot, QEvent::MouseMove, At(c.to) + c.extraPixels, Qt::LeftButton);
    EXPECT_TRUE(log.calls.empty()) << "the view changes only on release";
    SendMouse(plot, QEvent::MouseButtonRelease, At(c.to) + c.extraPixels, Qt::LeftButton);
    ExpectView(c.lo, c.hi);
    EXPECT_EQ(log.calls.size(), c.zooms ? 1u : 0u);
  }
}

TEST_F(PlotTest, RightOrMiddleDragPansWithTheCursor) {
  plot.show();
  for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
    SCOPED_TRACE(button);
    plot.SetViewX(25, 75);
    SendMouse(plot, QEvent::MouseButtonPress, At(0.5), button);
    // A tenth of the width to the right: the 50 s under the cursor moves along.
    SendMouse(plot, QEvent::MouseMove, At(0.6), button);
    ExpectView(20, 70);
    // Then a fifth to the left of the press point.
    SendMouse(plot, QEvent::MouseMove, At(0.3), button);
    ExpectView(35, 85);
    // Far to the left: stops at the end of the full range.
    SendMouse(plot, QEvent::MouseMove, At(-0.5), button);
    ExpectView(50, 100);
    SendMouse(plot, QEvent::MouseButtonRelease, At(-0.5), button);
    // Moving without a button held does nothing.
    SendMouse(plot, QEvent::MouseMove, At(0.9), Qt::NoButton);
    ExpectView(50, 100);
  }
}

TEST_F(PlotTest, WheelZoomsAroundTheCursor) {
  struct Case {
    double startLo, startHi, at;
    int delta;
    double lo, hi;
  };
  const std::vector<Case> cases = {
      {0, 100, 0.5, 120, 10, 90},        // 80 % around 50
      {0, 100, 0.25, 120, 5, 85},        // 80 % around 25
      {0, 100, 0.5, 240, 18, 82},        // two notches: 64 %
      {25, 75, 0.5, -120, 18.75, 81.25}  // out: 125 %
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.delta << " at " << c.at);
    plot.SetViewX(c.startLo, c.startHi);
    SendWheel(plot, At(c.at), c.delta);
    ExpectView(c.lo, c.hi);
  }
}

TEST_F(PlotTest, KeysZoomPanAndReset) {
  struct Case {
    const char* name;
    std::vector<int> keys;
    double lo, hi;
  };
  // From 20..30 each time; zooms are around the centre, 25.
  const std::vector<Case> cases = {
      {"Right", {Qt::Key_Right}, 21, 31},
      {"Right then Home", {Qt::Key_Right, Qt::Key_Home}, 0, 100},
      {"Left", {Qt::Key_Left}, 19, 29},
      {"+", {Qt::Key_Plus}, 21, 29},
      {"=", {Qt::Key_Equal}, 21, 29},
      {"-", {Qt::Key_Minus}, 18.75, 31.25},
      {"0", {Qt::Key_0}, 0, 100},
      {"+ then -", {Qt::Key_Plus, Qt::Key_Minus}, 20, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plot.SetViewX(20, 30);
    for (int key : c.keys) SendKey(plot, key);
    ExpectView(c.lo, c.hi);
  }
  EXPECT_EQ(plot.focusPolicy(), Qt::StrongFocus);
}

TEST_F(PlotTest, DoubleClickResets) {
  plot.SetViewX(20, 30);
  SendMouse(plot, QEvent::MouseButtonPress, At(0.5), Qt::LeftButton);
  SendMouse(plot, QEvent::MouseButtonRelease, At(0.5), Qt::LeftButton);
  SendMouse(plot, QEvent::MouseButtonDblClick, At(0.5), Qt::LeftButton);
  SendMouse(plot, QEvent::MouseButtonRelease, At(0.5), Qt::LeftButton);
  ExpectView(0, 100);
}

// 40,001 samples, 0.01 s apart (0..400 s), over a plot area a few hundred
// pixels wide: over a hundred samples share each pixel column. A single-sample
// spike and a single-sample dip, each in the middle of its column (neither the
// column's first nor its last sample), must each show at their full height.
TEST(TimePlotDrawing, NoSingleSamplePeakIsLost) {
  std::vector<double> x(40001), y(40001, 0.0);
  for (int i = 0; i < 40001; ++i) x[i] = i * 0.01;
  struct Peak {
    double value;
    int column;  // from the plot area's left edge
    std::size_t index = 0;
  };
  Peak peaks[] = {{100, 0}, {-50, 0}};
  TimePlot plot;
  plot.resize(220, 160);
  // The layout depends on the y range only, so the first placement of the
  // peaks gives the area that the second one aims at.
  y[10000] = peaks[0].value;
  y[30000] = peaks[1].value;
  plot.SetCurves({Line(x, y)});
  const QRect area = plot.PlotArea();
  ASSERT_GE(area.width(), 100);
  ASSERT_GE(area.height(), 60);
  y[10000] = y[30000] = 0;
  peaks[0].column = area.width() / 4;
  peaks[1].column = area.width() * 3 / 4;
  for (Peak& peak : peaks) {
    peak.index = std::lround((peak.column + 0.5) / area.width() * 40000);
    y[peak.index] = peak.value;
  }
  plot.SetCurves({Line(x, y)});
  ASSERT_EQ(plot.PlotArea(), area);
  // -50..100 plus 5 % of 150 at each end.
  ASSERT_NEAR(plot.RangeY(0).first, -57.5, 1e-9);
  ASSERT_NEAR(plot.RangeY(0).second, 107.5, 1e-9);
  auto row = [&](double v) {
    return static_cast<int>(std::lround(area.bottom() - (v + 57.5) / 165 * (area.height() - 1)));
  };

  const QImage image = Render(plot);
  for (const Peak& peak : peaks) {
    SCOPED_TRACE(peak.value);
    const int c = area.left() + peak.column;
    ASSERT_EQ(static_cast<int>(std::floor(plot.MapX(x[peak.index]))), c);
    const int from = std::min(row(peak.value), row(0));
    const int to = std::max(row(peak.value), row(0));
    for (int r = from; r <= to; ++r) EXPECT_TRUE(IsColour(image, c, r, kRed)) << "row " << r;
    // Not taller than the peak...
    const int beyond = peak.value > 0 ? from - 2 : to + 2;
    EXPECT_FALSE(IsColour(image, c, beyond, kRed));
    // ...and only the flat line a few columns away.
    for (int side : {-3, 3}) {
      EXPECT_TRUE(IsColour(image, c + side, row(0), kRed));
      EXPECT_FALSE(ColumnHasColour(image, c + side, area.top(), row(0) - 2, kRed));
      EXPECT_FALSE(ColumnHasColour(image, c + side, row(0) + 2, area.bottom(), kRed));
    }
  }
}

TEST(TimePlotDrawing, ANonFinitePointBreaksTheLine) {
  struct Case {
    const char* name;
    double x2, y2;  // the middle point of five
    bool joined;
  };
  const std::vector<Case> cases = {
      {"NaN Y", 2, kNaN, false},       {"infinite Y", 2, kInf, false}, {"NaN X", kNaN, 5, false},
      {"infinite X", -kInf, 5, false}, {"all finite", 2, 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TimePlot plot;
    plot.resize(400, 200);
    plot.SetCurves({Line({0, 1, c.x2, 3, 4}, {0, 10, c.y2, 10, 0})});
    const QRect area = plot.PlotArea();
    const QImage image = Render(plot);
    const int from = static_cast<int>(plot.MapX(1)) + 2;
    const int to = static_cast<int>(plot.MapX(3)) - 2;
    ASSERT_GT(to - from, 50);
    int drawn = 0;
    for (int col = from; col <= to; ++col) {
      drawn += ColumnHasColour(image, col, area.top(), area.bottom(), kRed);
    }
    EXPECT_EQ(drawn, c.joined ? to - from + 1 : 0);
    // The pieces on either side are still there.
    EXPECT_TRUE(
        ColumnHasColour(image, static_cast<int>(plot.MapX(0.5)), area.top(), area.bottom(), kRed));
    EXPECT_TRUE(
        ColumnHasColour(image, static_cast<int>(plot.MapX(3.5)), area.top(), area.bottom(), kRed));
  }
}

// Zoomed in between two samples, the segment joining them crosses the whole
// view at its true slope, whichever order the samples come in.
TEST(TimePlotDrawing, ALineThroughTheViewKeepsItsSlope) {
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "reversed" : "in order");
    TimePlot plot;
    plot.resize(400, 200);
    plot.SetCurves({reversed ? Line({100, 0}, {10, 0}) : Line({0, 100}, {0, 10})});
    plot.SetViewX(40, 60);
    const QRect area = plot.PlotArea();
    const QImage image = Render(plot);
    // y = t / 10 on a scale of -0.5..10.5.
    for (double t : {40.0, 45.0, 50.0, 55.0, 59.99}) {
      SCOPED_TRACE(t);
      const int col = static_cast<int>(std::floor(plot.MapX(t)));
      const double expected = area.bottom() - (t / 10 + 0.5) / 11 * (area.height() - 1);
      const int r = static_cast<int>(std::lround(expected));
      EXPECT_TRUE(IsColour(image, col, r, kRed) || IsColour(image, col, r - 1, kRed) ||
                  IsColour(image, col, r + 1, kRed));
      EXPECT_FALSE(ColumnHasColour(image, col, area.top(), r - 3, kRed));
      EXPECT_FALSE(ColumnHasColour(image, col, r + 3, area.bottom(), kRed));
    }
  }
}

TEST(TimePlotDrawing, MarksShowOnlyInsideTheView) {
  TimePlot plot;
  plot.resize(400, 200);
  plot.SetCurves({Line({0, 100}, {0, 10})});
  plot.SetMarks({Mark{MarkKind::PeakPower, 0, 50, 5, ""},
                 Mark{MarkKind::RepClose, 0, 20, 0, "1"}});
  const QRect area = plot.PlotArea();
  auto peakPixels = [&](const QImage& image) {
    int n = 0;
    for (int r = area.top(); r <= area.bottom(); ++r) {
      for (int c = area.left(); c <= area.right(); ++c) {
        n += IsColour(image, c, r, TimePlot::kPeakFillColor);
      }
    }
    return n;
  };

  QImage image = Render(plot);
  const int peakX = static_cast<int>(plot.MapX(50));
  const int peakY = static_cast<int>(std::lround(plot.MapY(0, 5)));
  EXPECT_TRUE(IsColour(image, peakX, peakY, TimePlot::kPeakFillColor));
  // A dashed line, below where its label sits.
  const int closeX = static_cast<int>(plot.MapX(20));
  EXPECT_TRUE(
      ColumnHasColour(image, closeX, area.center().y(), area.bottom(), TimePlot::kRepCloseColor));

  plot.SetViewX(60, 100);
  image = Render(plot);
  EXPECT_EQ(peakPixels(image), 0);
  for (int c = area.left(); c <= area.right(); ++c) {
    EXPECT_FALSE(
        ColumnHasColour(image, c, area.center().y(), area.bottom(), TimePlot::kRepCloseColor))
        << c;
  }
}

// About a hundred reps: their numbers sit in a band above the curves, apart
// from each other, and neither curves nor peak dots are drawn over them.
TEST(TimePlotDrawing, RepNumbersStayApartAndClearOfTheCurves) {
  TimePlot plot;
  plot.resize(900, 300);
  std::vector<double> x, y;
  for (int i = 0; i <= 1000; ++i) {
    x.push_back(i * 0.1);
    y.push_back(i % 10 == 5 ? 10.0 : 0.0);  // a peak at the top every second
  }
  plot.SetCurves({Line(x, y)});
  std::vector<Mark> marks;
  for (int rep = 1; rep <= 96; ++rep) {
    const double at = rep * 100.0 / 97;
    marks.push_back({MarkKind::RepClose, 0, at, 0, std::to_string(rep)});
    marks.push_back({MarkKind::PeakPower, 0, at - 0.3, 10, std::to_string(rep)});
  }
  plot.SetMarks(marks);
  const QRect area = plot.PlotArea();
  const auto labels = plot.RepLabels();
  ASSERT_FALSE(labels.empty());
  const int blank = plot.fontMetrics().horizontalAdvance(QLatin1Char(' '));
  // A number is left out only where, centred over its line, it would come
  // closer to the one shown before it than a blank (and 4 pixels).
  std::size_t shown = 0;
  int end = INT_MIN / 2;
  for (int rep = 1; rep <= 96; ++rep) {
    const QString text = QString::number(rep);
    const int w = plot.fontMetrics().horizontalAdvance(text);
    if (shown < labels.size() && labels[shown].second == text) {
      end = labels[shown++].first.left() + w;
      continue;
    }
    const int left = static_cast<int>(plot.MapX(rep * 100.0 / 97)) - w / 2;
    EXPECT_LT(left, end + std::max(4, blank)) << rep << " left out";
  }
  EXPECT_EQ(shown, labels.size());
  int bandTop = area.top();
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const QRect& r = labels[i].first;
    SCOPED_TRACE(labels[i].second.toStdString());
    EXPECT_LT(r.bottom(), area.top() - 1);  // above the area and its frame
    EXPECT_GE(r.left(), 0);
    EXPECT_LE(r.right(), plot.width() - 1);
    EXPECT_GE(r.width(), plot.fontMetrics().horizontalAdvance(labels[i].second));
    if (i > 0) {
      EXPECT_GE(r.left() - labels[i - 1].first.right() - 1, blank);
      EXPECT_GT(labels[i].second.toInt(), labels[i - 1].second.toInt());
    }
    bandTop = std::min(bandTop, r.top());
  }
  // Each number over its own line.
  const QRect first = labels.front().first;
  EXPECT_NEAR(first.center().x(), plot.MapX(100.0 / 97), 2);

  const QImage image = Render(plot);
  for (int r = bandTop; r < area.top() - 1; ++r) {
    for (int c = 0; c < image.width(); ++c) {
      ASSERT_FALSE(IsColour(image, c, r, TimePlot::kPeakFillColor)) << c << "," << r;
      ASSERT_FALSE(IsColour(image, c, r, kRed)) << c << "," << r;
    }
  }
}

// On a screen with two pixels to a point the curve is drawn at the screen's
// pixels: a line that rises more than a pixel per pixel column (the plot area
// is taller than wide) changes height from each pixel column to the next, not
// only from one point's two columns to the next point's.
TEST(TimePlotDrawing, CurvesUseEveryDevicePixel) {
  TimePlot plot;
  plot.resize(300, 400);
  plot.SetCurves({Line({0, 100}, {0, 100})});
  const QRect area = plot.PlotArea();
  ASSERT_GT(area.height(), area.width() + 20);
  QImage image(plot.size() * 2, QImage::Format_RGB32);
  image.setDevicePixelRatio(2);
  image.fill(Qt::black);
  plot.render(&image);
  int columns = 0;
  auto rowsOf = [&](int c) {
    std::vector<int> rows;
    for (int r = 2 * area.top(); r < 2 * (area.bottom() + 1); ++r) {
      if (IsColour(image, c, r, kRed)) rows.push_back(r);
    }
    return rows;
  };
  for (int c = 2 * area.left() + 10; c + 1 < 2 * (area.right() + 1) - 10; c += 2) {
    const std::vector<int> a = rowsOf(c), b = rowsOf(c + 1);
    ASSERT_FALSE(a.empty()) << c;
    ++columns;
    EXPECT_NE(a, b) << c;
  }
  ASSERT_GT(columns, 100);
}

// Hostile data and sizes: the plot draws and answers every command without a
// crash and keeps a sensible view.
TEST(TimePlotRobustness, DrawsAnythingAtAnySize) {
  struct Data {
    const char* name;
    std::vector<Curve> curves;
  };
  const std::vector<Data> data = {
      {"no curves", {}},
      {"empty curves", {Line({}, {}), Line({}, {}, 1)}},
      {"one point", {Line({3}, {7})}},
      {"all NaN", {Line({kNaN, kNaN, kNaN}, {kNaN, kNaN, kNaN}, 1)}},
      {"X all equal", {Line({5, 5, 5}, {1, 9, 3})}},
      {"huge values", {Line({-1e300, 0, 1e300}, {1e300, -1e300, 1e300})}},
      {"the largest doubles", {Line({-DBL_MAX, DBL_MAX}, {DBL_MAX, -DBL_MAX}, 1)}},
      {"tiny values", {Line({0, 1e-300, 2e-300}, {1e-310, 0, -1e-310})}},
      {"X and Y of different lengths", {Line({0, 1, 2, 3}, {1}), Line({0}, {1, 2, 3})}},
      {"negative times", {Line({-400, -100, -300}, {-5, 5, -5})}},
  };
  const std::vector<QSize> sizes = {{0, 0}, {1, 1}, {30, 20}, {800, 300}};
  for (const Data& d : data) {
    for (const QSize& size : sizes) {
      SCOPED_TRACE(::testing::Message()
                   << d.name << " at " << size.width() << "x" << size.height());
      TimePlot plot;
      plot.SetTitle(QStringLiteral("Left"));
      plot.resize(size);
      plot.SetCurves(d.curves);
      plot.SetMarks({Mark{MarkKind::PeakPower, 0, 3, 7, ""},
                     Mark{MarkKind::PeakPower, 5, 3, 7, ""},
                     Mark{MarkKind::PeakPower, -1, kNaN, kInf, ""},
                     Mark{MarkKind::RepClose, 0, 1e300, 0, "99"}});
      Render(plot);
      plot.ZoomX(0.001, 0.5 * plot.ViewMinX() + 0.5 * plot.ViewMaxX());
      plot.PanX(0.3);
      Render(plot);
      SendWheel(plot, 0, 120);
      SendKey(plot, Qt::Key_Left);
      SendMouse(plot, QEvent::MouseButtonPress, 0, Qt::LeftButton);
      SendMouse(plot, QEvent::MouseButtonRelease, size.width(), Qt::LeftButton);
      Render(plot);
      EXPECT_TRUE(std::isfinite(plot.ViewMinX()) && std::isfinite(plot.ViewMaxX()));
      EXPECT_LT(plot.ViewMinX(), plot.ViewMaxX());
      EXPECT_LE(plot.FullMinX(), plot.ViewMinX());
      EXPECT_GE(plot.FullMaxX(), plot.ViewMaxX());
      EXPECT_TRUE(std::isfinite(plot.MapX(plot.ViewMaxX())));
      EXPECT_TRUE(std::isfinite(plot.MapY(0, 0)) && std::isfinite(plot.MapY(1, 0)));
    }
  }
}

TEST(TimePlotRobustness, SizeHints) {
  TimePlot plot;
  EXPECT_EQ(plot.sizeHint(), QSize(800, 300));
  EXPECT_LE(plot.minimumSizeHint().width(), plot.sizeHint().width());
  EXPECT_LE(plot.minimumSizeHint().height(), plot.sizeHint().height());
  // The minimum still leaves room to draw in.
  plot.SetCurves({Line({0, 1}, {0, 1}), Line({0, 1}, {0, 1000}, 1)});
  plot.resize(plot.minimumSizeHint());
  EXPECT_GE(plot.PlotArea().width(), 50);
  EXPECT_GE(plot.PlotArea().height(), 30);
}

}  // namespace
}  // namespace t310
