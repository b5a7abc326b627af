// What a batch of files came to, as one line for the user: the closing line
// of t310fix when it was given more than one file, and the last line a
// window's text box shows after a batch.
#pragma once

#include <string>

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

}  // namespace t310
