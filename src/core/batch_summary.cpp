#include "batch_summary.h"

namespace t310 {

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
