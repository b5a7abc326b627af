/*
 * Estimates a batch's remaining time by proportion and words durations in two styles. TimeLeft()
 * gives whole seconds, which either ClockText() shows exactly or TimeLeftText() rounds more
 * coarsely the longer they are. Both text functions treat a negative duration as zero.
 */
#include "batch_timing.h"

#include <algorithm>
#include <cmath>

namespace t310 {

std::optional<std::chrono::seconds> TimeLeft(int filesEnded, double done, int total,
                                             std::chrono::steady_clock::duration elapsed) {
  // The test on done also keeps the division below from dividing by zero.
  if (filesEnded <= 0 || done <= 0 || elapsed < kEstimateAfter) return std::nullopt;
  // If done has reached or passed total, the rest is zero, never negative.
  const double rest = total > done ? total - done : 0.0;
  const double seconds = std::chrono::duration<double>(elapsed).count() * rest / done;
  return std::chrono::seconds(static_cast<long long>(std::ceil(seconds)));
}

std::string ClockText(std::chrono::seconds duration) {
  const long long all = duration.count() < 0 ? 0 : duration.count();
  const long long hours = all / 3600;
  // For 3723 s: 62 whole minutes, less the full hour, leave 2, giving "1:02:03".
  const long long minutes = all / 60 % 60;
  const long long seconds = all % 60;
  std::string text;
  if (hours > 0) text = std::to_string(hours) + ':' + (minutes < 10 ? "0" : "");
  text += std::to_string(minutes) + ':' + (seconds < 10 ? "0" : "") + std::to_string(seconds);
  return text;
}

std::string TimeLeftText(std::chrono::seconds left) {
  const long long seconds = left.count() < 0 ? 0 : left.count();
  // Rounds up to a multiple of five, at least 5: 11 becomes 15. From 56 s on this reaches 60 and
  // the minutes take over.
  const long long fives = std::max(5LL, (seconds + 4) / 5 * 5);
  if (fives < 60) return "About " + std::to_string(fives) + " seconds left";
  const long long minutes = std::max(1LL, (seconds + 30) / 60);
  if (minutes < 90) {
    return "About " + std::to_string(minutes) + (minutes == 1 ? " minute left" : " minutes left");
  }
  // Rounding before the split into hours keeps the minutes below 60: 7140 s gives 12 tens, so "2
  // hours", not "1 hour 60 minutes".
  const long long tens = (seconds + 300) / 600;  // whole ten minutes, to nearest
  const long long hours = tens / 6;
  const long long rest = tens % 6 * 10;
  std::string text = "About " + std::to_string(hours) + (hours == 1 ? " hour" : " hours");
  if (rest > 0) text += " " + std::to_string(rest) + " minutes";
  return text + " left";
}

}  // namespace t310
