#include "command_line.h"

#include "version.h"

namespace t310 {

WindowCommandLine ParseWindowCommandLine(std::span<const std::string> args) {
  WindowCommandLine cl;
  bool optionsEnded = false;
  for (const std::string& arg : args) {
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      cl.Files.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--version") {
      return {WindowCommandLine::Action::Version, {}, {}};
    } else if (arg == "--help") {
      return {WindowCommandLine::Action::Help, {}, {}};
    } else {
      return {WindowCommandLine::Action::UsageError, {}, "unknown option '" + arg + "'"};
    }
  }
  return cl;
}

std::string WindowVersionText() {
  return std::string("t310correx ") + kVersion + "\n";
}

std::string WindowHelpText() {
  return std::string(kWindowUsage) +
         "\n"
         "Opens the T310 Correx window. Each FILE is repaired in turn once the window\n"
         "is shown, as if chosen with File > Open.\n"
         "\n"
         "  --help     print this help and exit\n"
         "  --version  print the version and exit\n";
}

}  // namespace t310
