// t310fix: the repair run for batch work, one file after another.
//
//   t310fix [--echo] [--] FILE...
//
// RunT310Fix() is the whole tool; main() only captures the time module and
// the regional settings and hands over argv without argv[0]. One engine
// repairs every FILE in turn, writing each corrected file beside its source.
//
// out receives, per repaired file, one summary line
//   "<source> -> <corrected>: <R> rep lines, <D> data lines, reps closed: left <L>, right <Rt>"
// or, with --echo, exactly the lines the window's text box would receive
// ("Done" included) and no summary. Label captions are not shown. err
// receives warnings as "t310fix: <message>" and the I/O error report as
// "t310fix: <IoErrorText(code)>.".
//
// Returns the exit status: 0 when every file was repaired, 1 when any was
// refused or failed (the remaining files are still processed) or out could
// not be written, 2 for a usage error. --help and --version print to out and
// return 0; "--" ends the options.
#pragma once

#include <iosfwd>
#include <span>
#include <string>

#include "env.h"
#include "repair_run.h"

namespace t310 {

// env must outlive the call; nullptr means Env::Default().
int RunT310Fix(std::span<const std::string> args, std::ostream& out, std::ostream& err,
               const EchoSettings& echo, Env* env = nullptr);

}  // namespace t310
