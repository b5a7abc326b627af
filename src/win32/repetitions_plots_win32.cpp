/*
 * Lays out and paints a header row and two plots one above the other, and routes input to them.
 * Each plot reports a change of its view to the other, so keys need to reach only the first one. A
 * press fixes which plot a drag belongs to until its button is released or the capture is lost.
 * Sizes depend on fonts and density, so SetFonts() runs the layout again.
 */
#include "repetitions_plots_win32.h"

#include <windowsx.h>

#include <algorithm>

#include "repetitions_plots.h"
#include "repetitions_texts.h"
#include "win32_dialogs.h"

namespace t310::win32 {
namespace {

// The header's margins at 100 %, as the Linux window's.
constexpr int kHeaderSide = 6;
constexpr int kHeaderTop = 4;
constexpr int kHeaderGap = 2;

PlotButton ButtonOf(UINT message) {
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
      return PlotButton::Left;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
      return PlotButton::Right;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
      return PlotButton::Middle;
    default:
      return PlotButton::Other;
  }
}

}  // namespace

RepetitionsPlots::RepetitionsPlots() {
  PlotModel& left = plots_[0];
  PlotModel& right = plots_[1];
  left.SetTitle(kLeftPlotTitle);
  right.SetTitle(kRightPlotTitle);
  for (PlotModel& plot : plots_) {
    plot.SetTimeOrigin(0);
    plot.SetTextMeasure(&measure_);
  }
  // Both sides share the time axis: it lines up, and zooming one zooms the
  // other.
  left.AlignScalesWith(&right);
  right.AlignScalesWith(&left);
  // The callbacks hold references into plots_, so this object must stay where it was built; its
  // copying is deleted for that reason too.
  left.OnViewChanged = [&right](double lo, double hi) { right.SetViewX(lo, hi); };
  right.OnViewChanged = [&left](double lo, double hi) { left.SetViewX(lo, hi); };
}

void RepetitionsPlots::SetFonts(HFONT normal, HFONT bold, int dpi) {
  measure_.SetFonts(normal, bold);
  dpi_ = dpi;
  // Marks, pens and gaps grow with the density, as the text does.
  for (PlotModel& plot : plots_) {
    plot.SetPixelScale(Scale());
    plot.TextChanged();
  }
  // The header's height comes from the font and the density, so the plots' share of the area
  // changes with them.
  SetSize(width_, height_);
}

void RepetitionsPlots::SetDetails(const RepairDetails& details, std::string fileLabel,
                                  bool eachSideOwn) {
  fileLabel_ = std::move(fileLabel);
  units_ = UnitsOf(details);
  eachSideOwn_ = eachSideOwn;
  for (Side side : kSides) {
    PlotModel& plot = Plot(side);
    plot.SetCurves(SideCurves(details, side));
    plot.SetMarks(SideMarks(details, side));
  }
  // Only now, with both sides' curves in place, as a shared scale is worked out from the two plots
  // together.
  ApplyScales();
}

void RepetitionsPlots::SetEachSideOwnScale(bool eachSideOwn) {
  eachSideOwn_ = eachSideOwn;
  ApplyScales();
}

void RepetitionsPlots::ApplyScales() {
  for (int axis = 0; axis < 2; ++axis) {
    const auto common = SharedScaleData(plots_[0], plots_[1], axis, units_, eachSideOwn_);
    for (PlotModel& plot : plots_) plot.SetScaleDataY(axis, common);
  }
}

void RepetitionsPlots::ResetView() {
  for (PlotModel& plot : plots_) plot.ResetView();
}

std::pair<double, double> RepetitionsPlots::ViewSpan() const {
  return {plots_[0].ViewMinX(), plots_[0].ViewMaxX()};
}

void RepetitionsPlots::SetSize(int width, int height) {
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  // The margins are 4 + 2 = 6 pixels at 96 dpi and 9 at 144 dpi, with the key's height added.
  headerHeight_ = ::MulDiv(kHeaderTop + kHeaderGap, dpi_, 96) + KeyHeight(measure_, Scale());
  const int room = std::max(0, height_ - headerHeight_);
  plots_[0].SetSize(width_, room / 2);
  // The lower plot takes the odd pixel: a room of 401 is split into 200 and 201.
  plots_[1].SetSize(width_, room - room / 2);
}

RECT RepetitionsPlots::PlaceOf(Side side) const {
  const int top = headerHeight_ + (side == Side::Left ? 0 : plots_[0].Height());
  const PlotModel& plot = plots_[SideIndex(side)];
  return RECT{0, top, plot.Width(), top + plot.Height()};
}

// Set against the right edge; in an area narrower than the key, the left edge becomes negative.
RECT RepetitionsPlots::KeyRect() const {
  const int width = KeyWidth(RepetitionsKey(), measure_, Scale());
  const int side = ::MulDiv(kHeaderSide, dpi_, 96);
  const int top = ::MulDiv(kHeaderTop, dpi_, 96);
  return RECT{width_ - side - width, top, width_ - side, top + KeyHeight(measure_, Scale())};
}

void RepetitionsPlots::Paint(HDC dc, bool focus) {
  const COLORREF window = ::GetSysColor(COLOR_BTNFACE);
  const COLORREF text = ::GetSysColor(COLOR_BTNTEXT);
  ScenePainter painter(dc, measure_, text);
  const RECT header{0, 0, width_, headerHeight_};
  ::SetBkColor(dc, window);
  ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &header, nullptr, 0, nullptr);

  // The file's name on the left, cut off where the key begins.
  const RECT key = KeyRect();
  const int side = ::MulDiv(kHeaderSide, dpi_, 96);
  // Never narrower than nothing: where the key reaches the left margin the rectangle is empty and
  // the name is clipped away.
  const RECT label{side, key.top, std::max<LONG>(side, key.left - side), key.bottom};
  // Centres the text in the key's height: with a height of 20, ascent 11 and descent 3 the
  // baseline is 14 down, leaving 3 pixels above and 3 below.
  const int baseline =
      key.top +
      (KeyHeight(measure_, Scale()) + measure_.Ascent(TextWeight::Normal) - measure_.Descent()) / 2;
  const std::wstring wide = ScreenWide(fileLabel_);
  ::SelectObject(dc, measure_.Font(TextWeight::Normal));
  ::SetTextColor(dc, text);
  ::ExtTextOutW(dc, side, baseline, ETO_CLIPPED, &label, wide.c_str(),
                static_cast<UINT>(wide.size()), nullptr);
  painter.Paint(BuildKey(RepetitionsKey(), measure_, KeyHeight(measure_, Scale()), Scale()),
                key.left, key.top);

  for (Side s : kSides) {
    const PlotModel& plot = Plot(s);
    const RECT place = PlaceOf(s);
    // scene_ is filled anew for each plot, so it must be painted before the next round.
    plot.BuildScene(1, scene_);
    painter.Paint(scene_, place.left, place.top, window);
    if (const std::optional<PlotRect> band = plot.ZoomBand()) {
      // The span a left drag has selected so far.
      const RECT r{place.left + band->Left, place.top + band->Top,
                   place.left + band->Left + std::max(1, band->Width),
                   place.top + band->Top + band->Height};
      ::FrameRect(dc, &r, ::GetSysColorBrush(COLOR_HIGHLIGHT));
      // A second frame inside the first makes the border two pixels thick; a band of one or two
      // pixels has no room for it.
      RECT inner = r;
      ::InflateRect(&inner, -1, -1);
      if (inner.right > inner.left) ::FrameRect(dc, &inner, ::GetSysColorBrush(COLOR_HIGHLIGHT));
    }
  }
  if (focus) {
    RECT all{0, 0, width_, height_};
    ::SetTextColor(dc, text);
    ::SetBkColor(dc, window);
    ::DrawFocusRect(dc, &all);
  }
}

// A drag keeps its plot even when the pointer leaves it. Otherwise all above the lower plot, the
// header included, counts as the upper one.
int RepetitionsPlots::PlotAt(int y) const {
  if (dragPlot_ >= 0) return dragPlot_;
  const RECT right = PlaceOf(Side::Right);
  return y >= right.top ? 1 : 0;
}

bool RepetitionsPlots::Mouse(UINT message, POINT at) {
  const int i = PlotAt(at.y);
  PlotModel& plot = plots_[i];
  const double px = at.x;
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      if (dragPlot_ >= 0) return false;  // another button's drag goes on
      if (!plot.Press(ButtonOf(message), px)) return false;
      dragPlot_ = i;
      dragButton_ = ButtonOf(message);
      return true;
    case WM_MOUSEMOVE:
      return dragPlot_ >= 0 && plot.Move(px);
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
      if (dragPlot_ < 0) return false;
      const bool used = plot.Release(ButtonOf(message), px);
      // Another button's release goes to the plot too, but leaves the drag going.
      if (ButtonOf(message) == dragButton_) dragPlot_ = -1;
      return used;
    }
    case WM_LBUTTONDBLCLK:
      return plot.DoubleClick(PlotButton::Left);
    default:
      return false;
  }
}

bool RepetitionsPlots::CaptureLost() {
  // Letting go of the mouse after a finished drag leads here as well; dragPlot_ is then -1 and
  // there is nothing to cancel.
  if (dragPlot_ < 0) return false;
  plots_[dragPlot_].CancelDrag();
  dragPlot_ = -1;
  return true;
}

bool RepetitionsPlots::Wheel(int delta, POINT at) {
  // Wheel messages can arrive with the pointer outside the area, since Windows may send them to
  // the window with the focus.
  if (at.x < 0 || at.y < 0 || at.x >= width_ || at.y >= height_) return false;
  return plots_[PlotAt(at.y)].Wheel(delta, at.x);
}

bool RepetitionsPlots::Key(UINT virtualKey) {
  switch (virtualKey) {
    case VK_LEFT:
      return plots_[0].Key(PlotKey::PanLeft);
    case VK_RIGHT:
      return plots_[0].Key(PlotKey::PanRight);
    case VK_HOME:
      return plots_[0].Key(PlotKey::Reset);
    default:
      return false;
  }
}

bool RepetitionsPlots::Character(wchar_t c) {
  switch (c) {
    // On many keyboards plus is Shift with the equals key, so zooming in works without Shift.
    case L'+':
    case L'=':
      return plots_[0].Key(PlotKey::ZoomIn);
    case L'-':
      return plots_[0].Key(PlotKey::ZoomOut);
    case L'0':
      return plots_[0].Key(PlotKey::Reset);
    default:
      return false;
  }
}

}  // namespace t310::win32
