// A batch of the main window: more than one file given at once (by one drop,
// one Open or the command line), run one after another. While it runs, what
// a refused or failed file would show in its boxes is kept here instead; at
// its end the text box gets the lines of BatchEndLines() and, when a file was
// refused or failed, one box shows BatchBoxText().
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "batch_summary.h"
#include "data_files.h"
#include "repair_run.h"

namespace t310 {

// A box lists at most this many files; the rest are in the text box.
inline constexpr int kBatchBoxFiles = 10;

// One refused or failed file: its path and what its boxes said, in order.
struct BatchProblem {
  RunOutcome Outcome = RunOutcome::Failed;
  std::string Path;
  std::vector<std::string> Reasons;
};

struct FormBatch {
  std::deque<BatchItem> Waiting;  // not started yet
  // More than one file was given: a batch, not a single file run as
  // before.
  bool IsBatch = false;
  int Total = 0;     // files given so far, the waiting ones too
  int Position = 0;  // the file in hand, 1 up; 0 before the first
  int NotRun = 0;    // files dropped by Stop
  bool Stopped = false;
  BatchCounts Counts;
  std::vector<BatchProblem> Problems;

  bool Started() const { return Position > 0; }
};

// Counts a run's result: a Done run whose rep tables needed no change is
// already correct, any other Done run repaired. A refused or failed one adds
// itself to the problems with reasons (the texts of the boxes it would have
// shown, or "" for a failure that said nothing).
void CountRun(FormBatch& batch, const std::string& path, const RunResult& result,
              std::vector<std::string> reasons);

// A folder that could not be listed counts as a failed file.
void CountUnreadFolder(FormBatch& batch, const BatchItem& item);

// "Refused: {path}: {reason}" or "Failed: ...", the reasons joined by "; ".
std::string BatchProblemLine(const BatchProblem& problem);

// "Stopped: 1 file not run" / "Stopped: K files not run".
std::string BatchStoppedText(int notRun);

// What the text box gets at the end: every problem line, the summary line,
// and the stopped line when the batch was stopped.
std::vector<std::string> BatchEndLines(const FormBatch& batch);

// The box at the end of a batch with problems: the summary line (and the
// stopped line), an empty line and the first kBatchBoxFiles problem lines,
// then "and K more, listed in the text box" for the rest.
std::string BatchBoxText(const FormBatch& batch);

}  // namespace t310
