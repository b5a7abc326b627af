// The window program's command line. A desktop launcher starts it with the
// files to open (the desktop entry's %F); each runs as if chosen in the open
// dialog once the window is shown. With no arguments the window starts empty.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace t310 {

struct WindowCommandLine {
  enum class Action { Run, Version, Help, UsageError };
  Action What = Action::Run;
  std::vector<std::string> Files;
  std::string Problem;  // for UsageError
};

// args without the program's name. "--" ends the options; "-" alone is a
// file name.
WindowCommandLine ParseWindowCommandLine(std::span<const std::string> args);

// What --version and --help print, each ending in a newline.
std::string WindowVersionText();
std::string WindowHelpText();
inline constexpr const char* kWindowUsage = "Usage: t310correx [--] [FILE...]";

}  // namespace t310
