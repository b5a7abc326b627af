// How long the rest of a batch will take, judged by how long its part so far
// took: what the windows' progress display and t310fix's progress line show.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace t310 {

// Before this much time has passed, an estimate says more about the first
// files' start than about the batch: none is given.
inline constexpr std::chrono::seconds kEstimateAfter{2};

// The time left when done of total files are done (the files ended, plus the
// part of the file in hand that is read), elapsed after the batch started:
// the rest at the pace so far, rounded up to whole seconds. Nothing until it
// can be estimated: a file has ended and kEstimateAfter has passed.
std::optional<std::chrono::seconds> TimeLeft(int filesEnded, double done, int total,
                                             std::chrono::steady_clock::duration elapsed);

// A duration as a clock reads: "0:42", "12:05", "1:02:03".
std::string ClockText(std::chrono::seconds duration);

// What the windows say of the time left, in steps that do not flicker:
// "About 5 seconds left" (up to a minute, by 5 s), "About 1 minute left",
// "About 12 minutes left" (up to 90 minutes, by the minute), "About 2 hours
// 10 minutes left" (by 10 minutes).
std::string TimeLeftText(std::chrono::seconds left);

}  // namespace t310
