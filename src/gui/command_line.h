// The window program's command line. A desktop launcher starts it with the
// files to open (the desktop entry's %F); each runs as if chosen in the open
// dialog once the window is shown. With no arguments the window starts empty.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace t310 {

struct WindowCommandLine {
  enum class Action { Run, Version, Help, UsageError };
  Action What = Action::Run;
  std::vector<std::string> Files;  // as the system gave them: bytes, not text
  std::string Problem;             // for UsageError
  std::string Option;              // for UsageError: the option it is about
};

// args without the program's name. "--" ends the options; "-" alone is a
// file name. Before the application object has taken the toolkit's options
// out, skipToolkitOptions passes over them (their values count as files).
WindowCommandLine ParseWindowCommandLine(std::span<const std::string> args,
                                         bool skipToolkitOptions = false);

// Whether arg is one of the toolkit's own options ("-platform", "--style=x",
// ...), which the application object takes out of the command line.
bool IsToolkitOption(std::string_view arg);

// path made absolute against the working folder, byte for byte: names that
// are not valid UTF-8 stay as they are. Leading "./" are dropped.
std::string AbsolutePath(const std::string& path);

// What --version and --help print, each ending in a newline.
std::string WindowVersionText();
std::string WindowHelpText();
inline constexpr const char* kWindowUsage = "Usage: t310correx [--] [FILE...]";

}  // namespace t310
