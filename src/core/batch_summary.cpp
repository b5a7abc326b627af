/*
 * Turns the results of single files into the counts and texts a batch reports. OutcomeOf() sorts a
 * run into one of four outcomes, BatchCounts::Add() tallies it, and BatchSummaryText() words the
 * tally. The remaining functions build their strings from their arguments alone and keep no state.
 */
#include "batch_summary.h"

namespace t310 {

BatchOutcome OutcomeOf(const RunResult& result) {
  switch (result.Outcome) {
    case RunOutcome::Refused:
      return BatchOutcome::Refused;
    case RunOutcome::Failed:
      return BatchOutcome::Failed;
    case RunOutcome::Done:
      break;
  }
  // Only a Done run gets this far, so the lists of changed reps decide nothing for refused or
  // failed ones. A change on one side is enough for Changed.
  const bool same = result.ChangedReps[SideIndex(Side::Left)].empty() &&
                    result.ChangedReps[SideIndex(Side::Right)].empty();
  return same ? BatchOutcome::Unchanged : BatchOutcome::Changed;
}

void BatchCounts::Add(BatchOutcome outcome) {
  switch (outcome) {
    case BatchOutcome::Changed:
      ++Changed;
      break;
    case BatchOutcome::Unchanged:
      ++Unchanged;
      break;
    case BatchOutcome::Refused:
      ++Refused;
      break;
    case BatchOutcome::Failed:
      ++Failed;
      break;
  }
}

std::string BatchSummaryText(const BatchCounts& counts, BatchKind kind) {
  // The total is summed from the four counts, so it cannot disagree with the numbers that follow
  // it.
  const int files = counts.Files();
  std::string text = std::to_string(files) + (files == 1 ? " file: " : " files: ");
  text += std::to_string(counts.Changed);
  text += kind == BatchKind::Repair ? " repaired, " : " would change, ";
  text += std::to_string(counts.Unchanged) + " already correct, ";
  text += std::to_string(counts.Refused) + " refused, ";
  text += std::to_string(counts.Failed) + " failed";
  return text;
}

std::string RepList(const std::vector<int>& reps) {
  std::string text;
  // Each pass takes one run of consecutive entries, i to last, and then jumps past it. For 1, 2,
  // 3, 5 the first pass stops at last = 2 and writes "1-3", the second writes "5". A repeated
  // entry is not a successor, so it starts a run of its own.
  for (std::size_t i = 0; i < reps.size();) {
    std::size_t last = i;
    while (last + 1 < reps.size() && reps[last + 1] == reps[last] + 1) ++last;
    if (!text.empty()) text += ", ";
    text += std::to_string(reps[i]);
    if (last > i) {
      text += '-';
      text += std::to_string(reps[last]);
    }
    i = last + 1;
  }
  return text;
}

std::string ChangedRepsText(const std::array<std::vector<int>, 2>& changed) {
  const std::vector<int>& left = changed[SideIndex(Side::Left)];
  const std::vector<int>& right = changed[SideIndex(Side::Right)];
  std::string text;
  if (!left.empty()) text = "left " + RepList(left);
  if (!left.empty() && !right.empty()) text += "; ";
  if (!right.empty()) text += "right " + RepList(right);
  return text;
}

std::string BatchFileLine(int position, int total, std::string_view path) {
  std::string line = "File " + std::to_string(position) + " of " + std::to_string(total) + ": ";
  line += path;
  return line;
}

}  // namespace t310
