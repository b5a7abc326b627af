// What a repair run tells its front end while it works. The window shows it
// in its labels, text box and message boxes; the command-line tool prints it.
#pragma once

#include <string_view>

#include "messages.h"

namespace t310 {

enum class ProgressLabel { NameLabel, RepLinesLabel, DataLinesLabel };

class Progress {
 public:
  virtual ~Progress() = default;
  // Sets a label's caption; it should show at once, as the run does not
  // return to the front end's event loop until it ends.
  virtual void SetLabel(ProgressLabel label, std::string_view caption) = 0;
  // Sets a count label's caption to caption followed by count as %d. The
  // counts change on every line read: a front end that shows its labels only
  // now and then, or not at all, keeps the two and builds the text only when
  // it shows it. By default the text is built at once and given to SetLabel().
  virtual void SetCount(ProgressLabel label, std::string_view caption, int count);
  // Appends one line to the text box (SummaryData).
  virtual void AppendLine(std::string_view line) = 0;
  // Shows a warning (its Text) and returns once the user has seen it.
  virtual void Warn(const RunWarning& warning) = 0;
  // Reports an I/O failure while the header section is copied; code is the
  // IOResult code (see IoErrorText()).
  virtual void ReportIoError(int code) = 0;
};

}  // namespace t310
