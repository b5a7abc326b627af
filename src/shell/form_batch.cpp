/*
 * Turns given paths into the files a batch runs, books how each file ended, and makes texts and
 * the progress status from that. CollectGivenFiles() yields the files. As each ends, CountRun() or
 * CountUnreadFolder() adds to batch.Counts and puts a row into batch.Table, and the summary, end
 * and box texts are read back from these two. After a stop, StopWaiting() must come before
 * EndRows(), which writes rows for the files set aside by it.
 */
#include "form_batch.h"

#include <algorithm>
#include <utility>

#include "batch_timing.h"
#include "escaped_text.h"
#include "messages.h"
#include "screen_text.h"

namespace t310 {
namespace {

// Whether a named file is one the folder walk leaves out as corrected.
bool IsCorrectedName(const std::string& path) {
  // The search starts after the folder part, so a folder with FIXED in its name does not leave out
  // the files in it.
  return std::string_view(path).substr(FolderOf(path).size()).find("FIXED") !=
         std::string_view::npos;
}

// Where a path found under the folder given as root starts its part below
// it; 0 for the root itself (a file given by its name).
std::size_t BelowRoot(const std::string& path, const std::string& root) {
  if (path.size() <= root.size() || path.compare(0, root.size(), root) != 0) return 0;
  const bool rootEnds = !root.empty() && PathDelimiters().find(root.back()) != std::string::npos;
  // A root without a closing delimiter is followed by one in path, which is skipped: "data" and
  // "data/" both give 5 for "data/a.csv".
  return rootEnds ? root.size() : root.size() + 1;
}

bool IsProblem(FileOutcome outcome) {
  return outcome == FileOutcome::Refused || outcome == FileOutcome::Failed;
}

std::size_t AddRow(FormBatch& batch, const BatchFile& file, FileOutcome outcome,
                   const std::array<std::vector<int>, 2>& changed, std::string_view message) {
  if (!batch.Table) batch.Table = std::make_shared<BatchTable>();
  return batch.Table->Add({.Path = file.Item.Path,
                           .ShownFrom = file.ShownFrom,
                           .Outcome = outcome,
                           .ChangedReps = changed,
                           .Message = message});
}

template <class Each>
void ForEachProblem(const FormBatch& batch, const Each& each) {
  if (!batch.Table) return;
  const BatchTable& table = *batch.Table;
  for (std::size_t row = 0; row < table.Size(); ++row) {
    if (IsProblem(table.Outcome(row))) {
      each(ProblemLine(table.Outcome(row), table.Path(row), table.Message(row)));
    }
  }
}

}  // namespace

GivenFiles CollectGivenFiles(const std::vector<std::string>& paths, NamedFiles named, Env* env,
                             const std::function<bool(const std::string&)>& keep) {
  GivenFiles given;
  for (const std::string& path : paths) {
    // Each path is walked by itself, because BelowRoot() needs to know which given path an item
    // came from.
    for (BatchItem& item : CollectDataFiles({path}, named, env)) {
      const std::size_t shownFrom = BelowRoot(item.Path, path);
      // True for an item that is the given path itself and has no error. A folder that could not
      // be listed is thus never filtered out here and reaches the batch as a failure.
      const bool named = shownFrom == 0 && item.ErrorCode == 0;
      if (named && keep && !keep(item.Path)) continue;
      if (named && paths.size() > 1 && IsCorrectedName(item.Path)) {
        ++given.LeftOut;
        continue;
      }
      given.Files.push_back({std::move(item), shownFrom});
    }
  }
  return given;
}

std::string JoinedReasons(const std::vector<std::string>& reasons) {
  std::string joined;
  for (const std::string& reason : reasons) {
    if (reason.empty()) continue;
    if (!joined.empty()) joined += "; ";
    joined += reason;
  }
  return joined;
}

std::string ProblemLine(FileOutcome outcome, std::string_view path, std::string_view message) {
  std::string line = outcome == FileOutcome::Refused ? "Refused: " : "Failed: ";
  // With path a.csv, "cannot read a.csv" becomes "Failed: cannot read a.csv", while "no data"
  // becomes "Failed: a.csv: no data".
  if (message.find(path) == std::string_view::npos || path.empty()) {
    line += path;
    if (!message.empty()) line += ": ";
  }
  line += message;
  return line;
}

std::size_t CountRun(FormBatch& batch, const BatchFile& file, const RunResult& result,
                     const std::vector<std::string>& reasons) {
  const BatchOutcome outcome = OutcomeOf(result);
  batch.Counts.Add(outcome);
  const FileOutcome shown = FileOutcomeOf(batch.Kind, outcome);
  // A row gets either the reasons or ChangedReps: a problem's row leaves out the latter, whatever
  // the run had found.
  if (IsProblem(shown)) return AddRow(batch, file, shown, {}, JoinedReasons(reasons));
  return AddRow(batch, file, shown, result.ChangedReps, {});
}

std::size_t CountUnreadFolder(FormBatch& batch, const BatchFile& file) {
  batch.Counts.Add(BatchOutcome::Failed);
  return AddRow(batch, file, FileOutcome::Failed, {}, IoErrorText(file.Item.ErrorCode));
}

void StopWaiting(FormBatch& batch) {
  // Counted before the move and the clear; Total stays as it was. Stopped also keeps QueueGiven()
  // from adding later files to this batch.
  batch.NotRun += static_cast<int>(batch.Waiting.size());
  batch.Dropped.insert(batch.Dropped.end(), std::make_move_iterator(batch.Waiting.begin()),
                       std::make_move_iterator(batch.Waiting.end()));
  batch.Waiting.clear();
  batch.Stopped = true;
}

void EndRows(FormBatch& batch) {
  // These files go into the table but not into Counts, so the number of ended files leaves them
  // out. Clearing the list keeps a second call from adding them again.
  for (const BatchFile& file : batch.Dropped) AddRow(batch, file, FileOutcome::NotRun, {}, {});
  batch.Dropped.clear();
}

std::string BatchStoppedText(int notRun) {
  return "Stopped: " + std::to_string(notRun) + (notRun == 1 ? " file" : " files") + " not run";
}

std::string LeftOutText(int leftOut) {
  return std::to_string(leftOut) + (leftOut == 1 ? " corrected file" : " corrected files") +
         " left out";
}

std::vector<std::string> BatchSummaryLines(const FormBatch& batch) {
  std::vector<std::string> lines{BatchSummaryText(batch.Counts, batch.Kind)};
  if (batch.Stopped) lines.push_back(BatchStoppedText(batch.NotRun));
  if (batch.LeftOut > 0) lines.push_back(LeftOutText(batch.LeftOut));
  return lines;
}

std::vector<std::string> BatchEndLines(const FormBatch& batch) {
  std::vector<std::string> lines;
  ForEachProblem(batch, [&](std::string line) { lines.push_back(std::move(line)); });
  for (std::string& line : BatchSummaryLines(batch)) lines.push_back(std::move(line));
  return lines;
}

std::string BatchBoxText(const FormBatch& batch) {
  std::string text;
  for (const std::string& line : BatchSummaryLines(batch)) {
    if (!text.empty()) text += '\n';
    text += line;
  }
  text += '\n';
  int problems = 0;
  ForEachProblem(batch, [&](const std::string& line) {
    // Counting goes on past the limit so that the rest can be told: 13 problems give ten lines and
    // "and 3 more".
    if (++problems <= kBatchBoxFiles) text.append("\n").append(line);
  });
  if (problems > kBatchBoxFiles) {
    text.append("\nand ")
        .append(std::to_string(problems - kBatchBoxFiles))
        .append(" more, listed in the text box");
  }
  return text;
}

BatchStatus BatchStatusOf(const FormBatch& batch, bool running, double filePart,
                          std::chrono::steady_clock::time_point now, bool boxOpen) {
  BatchStatus status;
  status.Running = running;
  status.Total = batch.Total;
  status.Ended = batch.Counts.Files();
  status.Summary = BatchSummaryLines(batch);
  const bool trouble = batch.Counts.Refused + batch.Counts.Failed > 0;
  if (!running) {
    // The box at the end waits with the batch's colour; then nothing.
    status.Taskbar = !boxOpen  ? TaskbarState::None
                     : trouble ? TaskbarState::Error
                               : TaskbarState::Paused;
    status.TaskbarDone = status.TaskbarTotal = 1;
    return status;
  }
  // Position goes up as a file starts and Ended once it is counted: 3 against 2 means the third is
  // in hand. Between files both are equal and filePart is ignored, or the file just ended would
  // count twice.
  const bool inHand = batch.Position > status.Ended;
  status.FilePart = inHand ? std::clamp(filePart, 0.0, 1.0) : 0.0;
  if (batch.Started()) {
    status.FileLine = BatchFileLine(batch.Position, batch.Total,
                                    ScreenUtf8(EscapeControlCharacters(batch.InHand)));
  }
  const double done = status.Ended + status.FilePart;
  if (const auto left = TimeLeft(status.Ended, done, batch.Total, now - batch.StartedAt)) {
    status.TimeLeft = TimeLeftText(*left);
  }
  status.Taskbar = trouble   ? TaskbarState::Error
                   : boxOpen ? TaskbarState::Paused
                             : TaskbarState::Normal;
  // With 1 of 4 files ended and half of the next read, done is 1.5 and the taskbar gets 1500 of
  // 4000. The maximum keeps the total above zero.
  status.TaskbarTotal = static_cast<unsigned long long>(std::max(batch.Total, 1)) * kTaskbarScale;
  status.TaskbarDone = static_cast<unsigned long long>(done * kTaskbarScale);
  return status;
}

}  // namespace t310
