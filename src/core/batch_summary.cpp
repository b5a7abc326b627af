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
  const int files = counts.Files();
  std::string text = std::to_string(files) + (files == 1 ? " file: " : " files: ");
  text += std::to_string(counts.Changed);
  text += kind == BatchKind::Repair ? " repaired, " : " would change, ";
  text += std::to_string(counts.Unchanged) + " already correct, ";
  text += std::to_string(counts.Refused) + " refused, ";
  text += std::to_string(counts.Failed) + " failed";
  return text;
}

}  // namespace t310
