// Programs run through the shell, on POSIX systems only (process_runner.h has
// what every platform offers).
#pragma once

#include <string>

#include "process_runner.h"

namespace t310::test {

// Runs the shell command line in folder; its standard error goes through
// folder/stderr.txt, which is left there.
ProgramRun RunInFolder(const std::string& folder, const std::string& command);

// A word the shell takes as it is.
std::string ShellQuoted(const std::string& word);

}  // namespace t310::test
