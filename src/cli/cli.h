// t310fix: the repair run for batch work, one file after another.
//
//   t310fix [--echo] [--report] [--] FILE...
//
// RunT310Fix() is the whole tool; main() only captures the time settings and
// the regional settings and hands over argv without argv[0]. One engine
// repairs every FILE in turn, writing each corrected file beside its source.
//
// out receives, per repaired file, one summary line
//   "<source> -> <corrected>: <R> rep lines, <D> data lines, reps closed: left <L>, right <Rt>"
// or, with --echo, exactly the lines the window's text box would receive
// ("Done" included) and no summary, or, with --report, the before/after
// table of each repaired file. Label captions are not shown. err receives
// warnings as "t310fix: <message>" and the I/O error report as
// "t310fix: <source>: <IoErrorText(code)>."; a warning that names neither
// the source nor its corrected file also gets "<source>: " in front. In
// names and messages, control characters are escaped (see
// EscapeControlCharacters()), so that a file name cannot steer the terminal.
//
// A FILE whose corrected file an earlier FILE of the same call has written is
// refused, rather than overwriting that repair; so is a FILE that is
// outputFile, the file out goes to (a state that does not exist for none).
// A run that runs out of memory is reported as "<source>: Not enough
// memory." and the next FILE is processed.
//
// Returns the exit status: 0 when every file was repaired, 1 when any was
// refused or failed (the remaining files are still processed) or out could
// not be written, 2 for a usage error. --help and --version print to out and
// return 0; "--" ends the options.
#pragma once

#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

#include "env.h"
#include "escaped_text.h"
#include "progress_line.h"
#include "repair_run.h"

namespace t310 {

// env must outlive the call; nullptr means Env::Default(). With more than
// one file, --echo begins each file's lines with BatchFileLine(); and where
// terminal says the standard error is a terminal, and not with --quiet, a
// ProgressLine shows there how far the batch is (progress_line.h).
int RunT310Fix(std::span<const std::string> args, std::ostream& out, std::ostream& err,
               const EchoSettings& echo, Env* env = nullptr,
               const FileState& outputFile = FileState{}, const Terminal& terminal = {});

}  // namespace t310
