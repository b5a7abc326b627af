#include "form_batch.h"

#include <utility>

#include "messages.h"

namespace t310 {

void CountRun(FormBatch& batch, const std::string& path, const RunResult& result,
              std::vector<std::string> reasons) {
  batch.Counts.Add(OutcomeOf(result));
  if (result.Outcome == RunOutcome::Done) return;
  batch.Problems.push_back({result.Outcome, path, std::move(reasons)});
}

void CountUnreadFolder(FormBatch& batch, const BatchItem& item) {
  batch.Counts.Add(BatchOutcome::Failed);
  batch.Problems.push_back({RunOutcome::Failed, item.Path, {IoErrorText(item.ErrorCode)}});
}

std::string BatchProblemLine(const BatchProblem& problem) {
  std::string line = problem.Outcome == RunOutcome::Refused ? "Refused: " : "Failed: ";
  line += problem.Path;
  std::string separator = ": ";
  for (const std::string& reason : problem.Reasons) {
    if (reason.empty()) continue;
    line += separator + reason;
    separator = "; ";
  }
  return line;
}

std::string BatchStoppedText(int notRun) {
  return "Stopped: " + std::to_string(notRun) + (notRun == 1 ? " file" : " files") + " not run";
}

std::vector<std::string> BatchEndLines(const FormBatch& batch) {
  std::vector<std::string> lines;
  for (const BatchProblem& problem : batch.Problems) lines.push_back(BatchProblemLine(problem));
  lines.push_back(BatchSummaryText(batch.Counts, BatchKind::Repair));
  if (batch.Stopped) lines.push_back(BatchStoppedText(batch.NotRun));
  return lines;
}

std::string BatchBoxText(const FormBatch& batch) {
  std::string text = BatchSummaryText(batch.Counts, BatchKind::Repair);
  if (batch.Stopped) text.append("\n").append(BatchStoppedText(batch.NotRun));
  text += '\n';
  const int problems = static_cast<int>(batch.Problems.size());
  for (int i = 0; i < problems && i < kBatchBoxFiles; ++i) {
    text.append("\n").append(BatchProblemLine(batch.Problems[static_cast<std::size_t>(i)]));
  }
  if (problems > kBatchBoxFiles) {
    text.append("\nand ")
        .append(std::to_string(problems - kBatchBoxFiles))
        .append(" more, listed in the text box");
  }
  return text;
}

}  // namespace t310
