/*
 * Turns the window program's arguments into a request: run with a list of files, print the version
 * or the help, or report an unknown option. Parsing looks at the arguments alone; making a path
 * absolute also asks the system for the working folder.
 */
#include "command_line.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>

#include "version.h"

namespace t310 {

WindowCommandLine ParseWindowCommandLine(std::span<const std::string> args,
                                         bool skipToolkitOptions) {
  WindowCommandLine cl;
  bool optionsEnded = false;
  for (const std::string& arg : args) {
    // An empty argument and a lone "-" are shorter than two characters and so count as files, as
    // does everything after "--".
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      cl.Files.push_back(arg);
    } else if (skipToolkitOptions && IsToolkitOption(arg)) {
      continue;
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--version") {
      // This, --help and an unknown option end the parse at once and drop the files collected so
      // far; the first of them wins.
      return {WindowCommandLine::Action::Version, {}, {}, {}};
    } else if (arg == "--help") {
      return {WindowCommandLine::Action::Help, {}, {}, {}};
    } else {
      return {WindowCommandLine::Action::UsageError, {}, "unknown option '" + arg + "'", arg};
    }
  }
  return cl;
}

bool IsToolkitOption(std::string_view arg) {
  // Qt 6's QGuiApplication, QApplication and xcb options; Qt reads each with
  // one dash or two, and those with a value also as "-name=value".
  static constexpr std::array<std::string_view, 24> kNames{"platform",      "platformpluginpath",
                                                           "platformtheme", "plugin",
                                                           "qmljsdebugger", "qwindowgeometry",
                                                           "qwindowicon",   "qwindowtitle",
                                                           "reverse",       "session",
                                                           "display",       "geometry",
                                                           "title",         "icon",
                                                           "name",          "dialogs",
                                                           "nograb",        "dograb",
                                                           "visual",        "cmap",
                                                           "style",         "stylesheet",
                                                           "widgetcount",   "testability"};
  if (arg.size() < 2 || arg[0] != '-') return false;
  // Takes off the dashes, then the value: "--style=x" becomes "style". Without a '=', find() gives
  // npos and substr() keeps the whole name.
  arg.remove_prefix(arg[1] == '-' ? 2 : 1);
  arg = arg.substr(0, arg.find('='));
  return std::find(kNames.begin(), kNames.end(), arg) != kNames.end();
}

std::string AbsolutePath(const std::string& path) {
  std::string_view rest = path;
  if (!rest.empty() && rest.front() == '/') return path;
  // "././/a" loses "./" twice and then the spare slash, leaving "a"; a path of just "./" is kept,
  // as nothing would be left of it.
  while (rest.size() > 2 && rest.substr(0, 2) == "./") {
    rest.remove_prefix(2);
    while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  }
  // Given no buffer, getcwd() allocates one that free() must release. If it fails, the path goes
  // back unchanged and still relative.
  std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
  if (!cwd) return path;
  std::string absolute(cwd.get());
  if (absolute.empty() || absolute.back() != '/') absolute.push_back('/');
  return absolute.append(rest);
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
