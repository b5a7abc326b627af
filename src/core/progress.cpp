/*
 * Gives front ends that override only SetLabel() a working count label, text included.
 */
#include "progress.h"

#include <string>

#include "number_format.h"

namespace t310 {

void Progress::SetCount(ProgressLabel label, std::string_view caption, int count) {
  std::string text(caption);
  AppendInteger(text, count);
  SetLabel(label, text);
}

}  // namespace t310
