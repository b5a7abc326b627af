#include <sys/ioctl.h>
#include <unistd.h>

#include <exception>
#include <iostream>
#include <new>
#include <streambuf>
#include <string>
#include <vector>

#include "cli.h"
#include "io_result.h"
#include "messages.h"
#include "process_setup.h"
#include "regional_settings.h"
#include "unix_time.h"

namespace {

// Takes no byte: every write to a stream over it fails, as writes to a
// closed descriptor do, and a stream nothing was written to stays good.
class ClosedOutput final : public std::streambuf {};

// Whether the standard error and output are terminals, and how wide.
t310::Terminal TerminalOfOutput() {
  t310::Terminal terminal;
  terminal.errIsTerminal = ::isatty(STDERR_FILENO) == 1;
  terminal.outIsTerminal = ::isatty(STDOUT_FILENO) == 1;
  winsize size{};
  if (terminal.errIsTerminal && ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
    terminal.width = size.ws_col;
  }
  return terminal;
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything is opened: no file may take the number of a closed
  // standard descriptor, and a stopped run must not leave its temporary file.
  t310::SetUpProcess();
  // The UTC offset and the system decimal separator are fixed once, before
  // anything is read, as every timestamp text depends on them.
  const t310::TimeSettings timeSettings = t310::CaptureTimeSettings();
  // A max-size file echoes 40,000 lines.
  std::ios::sync_with_stdio(false);

  // A standard output closed at start is one now only in name: the null
  // device would swallow the summaries. As in coreutils, a program that had
  // something to write there fails; one that had nothing does not.
  ClosedOutput closed;
  std::ostream closedOut(&closed);
  std::ostream& out = t310::StandardOutputClosedAtStart() ? closedOut : std::cout;
  try {
    const t310::RegionalSettings screen = t310::CaptureRegionalSettings();
    const t310::EchoSettings echo{screen.ListSeparator, screen, timeSettings};
    const std::vector<std::string> args(argv + 1, argv + argc);
    return t310::RunT310Fix(args, out, std::cerr, echo, nullptr, t310::StandardOutputFile(),
                            TerminalOfOutput());
  } catch (const std::bad_alloc&) {
    out.flush();
    std::cerr << "t310fix: " << t310::IoErrorText(t310::kIoNotEnoughMemory) << ".\n";
    return 1;
  } catch (const std::exception& e) {
    out.flush();
    std::cerr << "t310fix: " << e.what() << '\n';
    return 1;
  }
}
