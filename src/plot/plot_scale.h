// The arithmetic of a plot's scales, without any toolkit: the range a scale
// spans, the mapping of values to pixels, ticks at round steps and their
// texts. Every function takes any double, the largest ones included: the
// difference of two values near DBL_MAX overflows, so spans are worked out
// as halves.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace t310 {

// Half of hi - lo, which never overflows.
double HalfSpan(double lo, double hi);

// The range a scale spans for data from lo to hi:
// - 0..1 when there is no data (lo > hi, or either is NaN);
// - when the values are less than a millionth of a unit apart (or closer
//   than their own rounding for huge values), half a unit either side of
//   their centre (more for huge values), so that the range can be drawn and
//   zoomed into;
// - otherwise lo..hi with margin times the span added at either end.
// The ends are always finite.
std::pair<double, double> ScaleRange(double lo, double hi, double margin);

// The time range a plot spans for data from lo to hi: ScaleRange(lo, hi, 0),
// reaching out to origin when the data start or end less than a millisecond
// from it, so that the time the axis counts from is in view and labelled
// (with the first sample's time to the millisecond as origin, the first
// sample may lie a fraction of a millisecond after it).
std::pair<double, double> TimeRange(double lo, double hi, std::optional<double> origin);

// The narrowest span a view of the range lo..hi zooms to: a thousandth, or a
// millionth of the range if that is more, but never more than the range.
double MinimumSpan(double lo, double hi);

// Maps a value linearly so that lo goes to 0 and hi to size.
struct LinearMap {
  LinearMap(double lo, double hi, double size) : halfLo(0.5 * lo), scale(size / HalfSpan(lo, hi)) {}
  double operator()(double v) const { return (0.5 * v - halfLo) * scale; }
  double halfLo;
  double scale;
};

// Fills ticks with the multiples of a step that lie in lo..hi (to within
// rounding), in increasing order, and returns the step: the smallest 1, 2 or
// 5 times a power of ten of which at most maxCount + 1 multiples lie in
// lo..hi, so that a range between two round values still gets several ticks
// (-360..480 over 4: -200, 0, 200, 400, not 0 alone). They stop where the
// next one would not be larger than the one before (a range too narrow for
// its magnitude); there are none when the range has no width (the step is
// then 1) or would hold more than 201.
double NiceTicks(double lo, double hi, int maxCount, std::vector<double>& ticks);

// How the tick at v among ticks step apart is labelled: its value (0 for
// rounding noise around zero, so never "-0"), with as many decimals as the
// step needs (at most 9), or with six significant digits (general) for values
// from 1e15 and steps under 1e-9.
struct TickFormat {
  double Value;
  bool General;
  int Digits;  // decimals, or significant digits when General
};
TickFormat TickFormatOf(double v, double step);

// The y at x of the line through (ax, ay) and (bx, by), x clamped to the
// segment; halfway between ay and by when the two x are too close to divide
// by their difference.
double LineYAt(double ax, double ay, double bx, double by, double x);

}  // namespace t310
