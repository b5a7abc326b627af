/*
 * Turns a data range into what an axis needs: ends to draw between, a narrowest zoom, round tick
 * steps and how to label them. Spans are taken through HalfSpan, which halves each end before
 * subtracting, so that the subtraction cannot overflow for finite ends. The functions share no
 * state; the step NiceTicks returns is what TickFormatOf takes to choose the decimals.
 */
#include "plot_scale.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace t310 {

namespace {

double ClampFinite(double v) {
  return std::clamp(v, -DBL_MAX, DBL_MAX);
}

}  // namespace

double HalfSpan(double lo, double hi) {
  return 0.5 * hi - 0.5 * lo;
}

std::pair<double, double> ScaleRange(double lo, double hi, double margin) {
  // Written as a negation so that a NaN at either end lands here too.
  if (!(lo <= hi)) return {0, 1};
  const double centre = 0.5 * lo + 0.5 * hi;
  const double half = std::max(0.5, std::abs(centre) * 1e-9);
  // With lo = hi = 5, half is 0.5 and the range becomes 4.5..5.5; around 1e12, half is 1000.
  if (HalfSpan(lo, hi) < half * 1e-6)
    return {ClampFinite(centre - half), ClampFinite(centre + half)};
  const double room = margin * hi - margin * lo;
  return {ClampFinite(lo - room), ClampFinite(hi + room)};
}

std::pair<double, double> TimeRange(double lo, double hi, std::optional<double> origin) {
  auto [from, to] = ScaleRange(lo, hi, 0);
  if (origin && std::isfinite(*origin)) {
    constexpr double kReach = 1e-3;
    if (*origin < from && from - *origin < kReach) from = *origin;
    if (*origin > to && *origin - to < kReach) to = *origin;
  }
  return {from, to};
}

double MinimumSpan(double lo, double hi) {
  const double half = HalfSpan(lo, hi);
  // A range of 10 gives 0.001 and one of 1e6 gives 1; a range under 0.001 gives its own span.
  return 2 * std::min(half, std::max(0.5e-3, half * 1e-6));
}

double NiceTicks(double lo, double hi, int maxCount, std::vector<double>& ticks) {
  ticks.clear();
  const double raw = HalfSpan(lo, hi) / std::max(1, maxCount) * 2;
  if (!(raw > 0) || !std::isfinite(raw)) return 1;
  double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  if (!(magnitude > 0) || !std::isfinite(magnitude)) return 1;
  // Steps are 1, 2 or 5 times a power of ten: the widest the range needs
  // first, leaving at most maxCount gaps over it.
  constexpr double kFactors[] = {1, 2, 5};
  const double norm = raw / magnitude;
  int factor = norm <= 1 ? 0 : norm <= 2 ? 1 : norm <= 5 ? 2 : 3;
  if (factor == 3) {
    factor = 0;
    magnitude *= 10;
  }
  double step = kFactors[factor] * magnitude;
  if (!std::isfinite(step)) return 1;
  // A smaller step may still give no more than maxCount + 1 ticks when the
  // range's ends fall between them.
  for (int tries = 0; tries < 3; ++tries) {
    // For -360..480 over 4 the step starts at 500; 200 has 4 multiples in the range and is taken,
    // 100 has 8 and ends the search.
    const int smaller = factor == 0 ? 2 : factor - 1;
    const double smallerMagnitude = factor == 0 ? magnitude / 10 : magnitude;
    const double next = kFactors[smaller] * smallerMagnitude;
    const double count = std::floor(hi / next) - std::ceil(lo / next) + 1;
    if (!(next > 0) || !std::isfinite(count) || count > std::max(1, maxCount) + 1) break;
    factor = smaller;
    magnitude = smallerMagnitude;
    step = next;
  }
  const double first = std::ceil(lo / step);
  const double last = std::floor(hi / step);
  if (!std::isfinite(first) || !std::isfinite(last)) return 1;
  if (last - first > 200 || last < first) return step;
  for (double k = first; k <= last; ++k) {
    const double v = k * step;
    // From 2^53 on, ++k can leave k unchanged; without this break the loop would then not end.
    if (!ticks.empty() && v <= ticks.back()) break;
    ticks.push_back(v);
  }
  return step;
}

TickFormat TickFormatOf(double v, double step) {
  if (std::abs(v) < step * 1e-6) v = 0;  // no "-0" from rounding
  // Fixed notation below 1e15 has at most 16 digits before the point.
  if (std::max(std::abs(v), step) >= 1e15 || step < 1e-9) return {v, true, 6};
  // A step of 0.05 gives ceil(1.3) = 2 decimals; taking off 1e-9 keeps rounding in the logarithm
  // from adding a decimal to a step of 0.1.
  return {v, false, std::clamp(static_cast<int>(std::ceil(-std::log10(step) - 1e-9)), 0, 9)};
}

double LineYAt(double ax, double ay, double bx, double by, double x) {
  double t = (x - ax) / (bx - ax);
  // Equal ax and bx make t NaN or infinite.
  if (!std::isfinite(t)) t = 0.5;
  return ay + std::clamp(t, 0.0, 1.0) * (by - ay);
}

}  // namespace t310
