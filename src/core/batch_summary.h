// What a batch of files came to, as one line for the user: the closing line
// of t310fix when it was given more than one file, and the last line a
// window's text box shows after a batch. Also the other texts a batch shows
// in t310fix and in the windows alike: the line that names each file in the
// echo, and the reps a file's repair changes.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "repair_run.h"

namespace t310 {

enum class BatchKind {
  Repair,  // corrected files were written
  Check,   // files were only read and recomputed
};

// How one file of a batch ended, as the summary counts it.
enum class BatchOutcome { Changed, Unchanged, Refused, Failed };

// A Done run whose recomputed rep table is the source's own is Unchanged
// (its corrected file, if any, is written all the same), any other Done run
// Changed.
BatchOutcome OutcomeOf(const RunResult& result);

// Each file of a batch counts once.
struct BatchCounts {
  int Changed = 0;    // a repair: written with a rep table that differs from
                      // the source's; a check: the rep table would change
  int Unchanged = 0;  // the recomputed rep table is the source's
  int Refused = 0;
  int Failed = 0;

  int Files() const { return Changed + Unchanged + Refused + Failed; }
  void Add(BatchOutcome outcome);
};

// "N files: R repaired, U already correct, F refused, E failed", or for a
// check "N files: C would change, U already correct, F refused, E failed";
// "1 file: ..." for a single one.
std::string BatchSummaryText(const BatchCounts& counts, BatchKind kind);

// Rising rep entries with every run of consecutive ones as "first-last":
// "1-12, 15".
std::string RepList(const std::vector<int>& reps);

// The reps a repair changes (RunResult::ChangedReps, by Side) as the batch
// table shows them: "left 3-4; right 1, 3-4", a side without changes left
// out; "" when neither changes.
std::string ChangedRepsText(const std::array<std::vector<int>, 2>& changed);

// The line that begins a batch file's echo: "File 37 of 300: path".
std::string BatchFileLine(int position, int total, std::string_view path);

}  // namespace t310
