/*
 * Draws a laid-out plot scene and its key through GDI, and measures text with the same fonts the
 * drawing uses. SetFonts fills the width tables that Advance reads, so it has to run first. A
 * painter saves the DC's state when it is made and restores it when destroyed; in between, pens,
 * brushes and turned fonts are made on first use and kept for reuse. Scene coordinates are
 * relative to the scene's own corner, and the x and y passed along move them to their place on the
 * DC.
 */
#include "plot_painter_win32.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <tuple>

#include "win32_dialogs.h"

namespace t310::win32 {
namespace {

// The curves' points are handed to Polyline as they are.
static_assert(sizeof(PlotPoint) == sizeof(POINT) && offsetof(PlotPoint, Y) == offsetof(POINT, y));

int Round(double v) {
  return static_cast<int>(std::lround(v));
}

}  // namespace

GdiTextMeasure::GdiTextMeasure() : dc_(::CreateCompatibleDC(nullptr)) {}

GdiTextMeasure::~GdiTextMeasure() {
  if (dc_ != nullptr) ::DeleteDC(dc_);
}

// Keeps the widths of characters 0 to 127 for both weights, so Advance can add up ASCII text
// without calling GDI. The line height comes from the normal font alone. The fonts stay the
// caller's: the destructor deletes only the DC, and the previous font is selected again at the end
// so that neither remains held by it.
void GdiTextMeasure::SetFonts(HFONT normal, HFONT bold) {
  normal_ = normal;
  bold_ = bold;
  TEXTMETRICW metrics{};
  const HGDIOBJ previous = ::SelectObject(dc_, normal_);
  ::GetTextMetricsW(dc_, &metrics);
  // At least 1, even if the metrics call fails and leaves the zeroed struct as it was.
  height_ = std::max<int>(1, metrics.tmHeight);
  ascent_ = metrics.tmAscent;
  descent_ = metrics.tmDescent;
  ::GetCharWidth32W(dc_, 0, 127, ascii_[0].data());
  ::SelectObject(dc_, bold_);
  ::GetTextMetricsW(dc_, &metrics);
  boldAscent_ = metrics.tmAscent;
  ::GetCharWidth32W(dc_, 0, 127, ascii_[1].data());
  ::SelectObject(dc_, previous);
}

int GdiTextMeasure::Advance(std::string_view text, TextWeight weight) const {
  const std::array<int, 128>& widths = ascii_[weight == TextWeight::Bold ? 1 : 0];
  int sum = 0;
  bool ascii = true;
  for (const char c : text) {
    // char may be signed; without the cast a byte from 128 up could turn negative and index before
    // the table.
    const auto byte = static_cast<unsigned char>(c);
    // One such byte drops the sum so far, and GDI measures the whole text instead.
    if (byte >= 128) {
      ascii = false;
      break;
    }
    sum += widths[byte];
  }
  if (ascii) return sum;
  const std::wstring wide = ScreenWide(text);
  const HGDIOBJ previous = ::SelectObject(dc_, Font(weight));
  SIZE extent{};
  ::GetTextExtentPoint32W(dc_, wide.c_str(), static_cast<int>(wide.size()), &extent);
  ::SelectObject(dc_, previous);
  return extent.cx;
}

ScenePainter::ScenePainter(HDC dc, const GdiTextMeasure& fonts, COLORREF text)
    : dc_(dc), fonts_(fonts), text_(text), saved_(::SaveDC(dc)) {
  ::SetBkMode(dc_, TRANSPARENT);
  ::SetTextAlign(dc_, TA_BASELINE | TA_LEFT | TA_NOUPDATECP);
}

// The state is restored first because GDI does not delete a pen or font that is still selected
// into a DC. Unturned fonts never enter the cache, so they are not deleted here.
ScenePainter::~ScenePainter() {
  ::RestoreDC(dc_, saved_);
  for (const auto& [key, pen] : pens_) ::DeleteObject(pen);
  for (const auto& [key, font] : turnedFonts_) ::DeleteObject(font);
  for (const auto& [key, brush] : brushes_) ::DeleteObject(brush);
}

// The pen is solid whatever pen.Dashed says; Line builds dashes out of separate segments.
HPEN ScenePainter::PenOf(const Pen& pen) {
  const auto key = std::make_tuple(pen.Color.R, pen.Color.G, pen.Color.B, pen.Width, pen.Dashed);
  if (auto found = pens_.find(key); found != pens_.end()) return found->second;
  LOGBRUSH brush{BS_SOLID, ColorOf(pen.Color), 0};
  HPEN made;
  if (pen.Width <= 1) {
    made = ::CreatePen(PS_SOLID, 1, ColorOf(pen.Color));
  } else {
    // Flat caps end a wide line at its end point; CreatePen's round ones would run past it and eat
    // into the gaps between dashes.
    made = ::ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT | PS_JOIN_MITER,
                          static_cast<DWORD>(pen.Width), &brush, 0, nullptr);
  }
  pens_.emplace(key, made);
  return made;
}

HBRUSH ScenePainter::BrushOf(COLORREF colour) {
  auto found = brushes_.find(colour);
  if (found == brushes_.end()) found = brushes_.emplace(colour, ::CreateSolidBrush(colour)).first;
  return found->second;
}

// rotation is in whole degrees, clockwise: 90 becomes an escapement of -900, text reading
// downwards. The turned font copies the base font's description, so size and weight stay the same.
HFONT ScenePainter::FontOf(TextWeight weight, int rotation) {
  const HFONT base = fonts_.Font(weight);
  if (rotation == 0) return base;
  const auto key = std::make_pair(static_cast<int>(weight), rotation);
  if (auto found = turnedFonts_.find(key); found != turnedFonts_.end()) return found->second;
  LOGFONTW font{};
  ::GetObjectW(base, sizeof font, &font);
  // Escapement turns counter-clockwise, in tenths of a degree.
  font.lfEscapement = font.lfOrientation = -rotation * 10;
  const HFONT made = ::CreateFontIndirectW(&font);
  turnedFonts_.emplace(key, made);
  return made;
}

void ScenePainter::Line(const SceneLine& line, int x, int y) {
  Pen solid = line.Stroke;
  solid.Dashed = false;
  ::SelectObject(dc_, PenOf(solid));
  const auto segment = [&](PlotPoint from, PlotPoint to) {
    ::MoveToEx(dc_, x + from.X, y + from.Y, nullptr);
    ::LineTo(dc_, x + to.X, y + to.Y);
    // GDI leaves a line's last pixel out.
    if (solid.Width <= 1) ::SetPixelV(dc_, x + to.X, y + to.Y, ColorOf(solid.Color));
  };
  if (!line.Stroke.Dashed) {
    segment(line.From, line.To);
    return;
  }
  // Dashes of four pen widths drawn and two left out, as Qt draws a dash
  // line, each dash a solid segment: GDI's own styles are a pixel wide only.
  const int dx = line.To.X - line.From.X;
  const int dy = line.To.Y - line.From.Y;
  // Steps are counted along the longer axis. A pen 1 wide from (0,0) to (10,0) has length 10, on 4
  // and off 2, so the dashes cover pixels 0 to 3 and 6 to 9, and the next start, 12, is past the
  // end.
  const int length = std::max(std::abs(dx), std::abs(dy));
  const int on = 4 * std::max(1, solid.Width);
  const int off = 2 * std::max(1, solid.Width);
  const auto at = [&](int step) {
    // A line of no length would divide by zero here; it yields its one point instead.
    return length == 0
               ? line.From
               : PlotPoint{line.From.X + dx * step / length, line.From.Y + dy * step / length};
  };
  for (int start = 0; start <= length; start += on + off) {
    segment(at(start), at(std::min(length, start + on - 1)));
  }
}

void ScenePainter::Text(const SceneText& text, int x, int y) {
  ::SelectObject(dc_, FontOf(text.Weight, text.Rotation));
  ::SetTextColor(dc_, text.Color ? ColorOf(*text.Color) : text_);
  const std::wstring wide = ScreenWide(text.Text);
  ::ExtTextOutW(dc_, x + text.Baseline.X, y + text.Baseline.Y, 0, nullptr, wide.c_str(),
                static_cast<UINT>(wide.size()), nullptr);
}

void ScenePainter::Dot(const SceneDot& dot, int x, int y) {
  ::SelectObject(dc_, PenOf(dot.Outline));
  ::SelectObject(dc_, BrushOf(ColorOf(dot.Fill)));
  ::Ellipse(dc_, x + Round(dot.X - dot.Radius), y + Round(dot.Y - dot.Radius),
            x + Round(dot.X + dot.Radius), y + Round(dot.Y + dot.Radius));
}

void ScenePainter::Paint(const PlotScene& scene, int x, int y, COLORREF background) {
  // An opaque ExtTextOutW without text fills the rectangle with the background colour, so no brush
  // is needed.
  const RECT whole{x, y, x + scene.Width, y + scene.Height};
  ::SetBkColor(dc_, background);
  ::ExtTextOutW(dc_, 0, 0, ETO_OPAQUE, &whole, nullptr, 0, nullptr);
  if (scene.Area.Empty()) return;
  const PlotRect& a = scene.Area;
  const RECT area{x + a.Left, y + a.Top, x + a.Left + a.Width, y + a.Top + a.Height};
  ::SetBkColor(dc_, ColorOf(scene.AreaFill));
  ::ExtTextOutW(dc_, 0, 0, ETO_OPAQUE, &area, nullptr, 0, nullptr);
  for (const SceneLine& line : scene.Grid) Line(line, x, y);
  for (const SceneLine& line : scene.Ticks) Line(line, x, y);
  for (const SceneText& text : scene.Texts) Text(text, x, y);

  // Curves, repetition lines and dots are clipped to the device area; the labels drawn after the
  // restore may reach beyond it. The clip is set before the origin moves, as x and y would
  // otherwise count twice.
  const int clip = ::SaveDC(dc_);
  const PlotRect& d = scene.DeviceArea;
  ::IntersectClipRect(dc_, x + d.Left, y + d.Top, x + d.Left + d.Width, y + d.Top + d.Height);
  // Polyline takes the points as they are: the widget's origin moves instead.
  POINT origin;
  ::OffsetViewportOrgEx(dc_, x, y, &origin);
  for (const SceneCurve& curve : scene.Curves) {
    ::SelectObject(dc_, PenOf(curve.Stroke));
    const COLORREF colour = ColorOf(curve.Stroke.Color);
    std::size_t begin = 0;
    // Each entry is one past the last point of a run. Ends of 3, 3 and 4 give a polyline through
    // points 0 to 2, an empty run that is skipped, and point 3 alone.
    for (const std::size_t end : curve.Ends) {
      if (end > begin) {
        const PlotPoint& last = curve.Points[end - 1];
        if (end - begin > 1) {
          ::Polyline(dc_, reinterpret_cast<const POINT*>(curve.Points.data() + begin),
                     static_cast<int>(end - begin));
        }
        // Polyline leaves the last pixel out; a lone point is that pixel.
        if (curve.Stroke.Width <= 1) ::SetPixelV(dc_, last.X, last.Y, colour);
      }
      begin = end;
    }
  }
  ::SetViewportOrgEx(dc_, origin.x, origin.y, nullptr);
  for (const SceneLine& line : scene.RepLines) Line(line, x, y);
  for (const SceneDot& dot : scene.Dots) Dot(dot, x, y);
  ::RestoreDC(dc_, clip);

  for (const SceneText& text : scene.RepLabels) Text(text, x, y);
  // The frame just outside the area, as wide as its pen, outwards.
  const PlotRect& f = scene.Frame;
  // Each pass draws a border one pixel wide and one pixel further out, so a pen 3 wide leaves the
  // area inside uncovered.
  for (int i = 0; i < std::max(1, scene.FramePen.Width); ++i) {
    const RECT frame{x + f.Left - i, y + f.Top - i, x + f.Left + f.Width + i,
                     y + f.Top + f.Height + i};
    ::FrameRect(dc_, &frame, BrushOf(ColorOf(scene.FramePen.Color)));
  }
}

// Fills no background, so the key lands on whatever is already there.
void ScenePainter::Paint(const KeyScene& key, int x, int y) {
  for (const SceneLine& line : key.Lines) Line(line, x, y);
  for (const SceneDot& dot : key.Dots) Dot(dot, x, y);
  for (const SceneText& text : key.Texts) Text(text, x, y);
}

}  // namespace t310::win32
