// t310fix on Windows: the arguments come as UTF-16 from the command line and
// go on as UTF-8, and the output goes through ConsoleOutput.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <exception>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "cli.h"
#include "console_win32.h"
#include "io_result.h"
#include "messages.h"
#include "process_setup.h"
#include "regional_settings.h"
#include "unix_time.h"
#include "wide_text_win32.h"

namespace {

std::vector<std::string> Arguments() {
  std::vector<std::string> args;
  int argc = 0;
  wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
  if (argv == nullptr) return args;
  for (int i = 1; i < argc; ++i) args.push_back(t310::Utf8FromWide(argv[i]));
  ::LocalFree(argv);
  return args;
}

// Whether the standard error and output are consoles, and how wide.
t310::Terminal TerminalOfOutput() {
  t310::Terminal terminal;
  DWORD mode = 0;
  const HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE);
  terminal.errIsTerminal = ::GetConsoleMode(err, &mode) != 0;
  terminal.outIsTerminal = ::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (terminal.errIsTerminal && ::GetConsoleScreenBufferInfo(err, &info)) {
    const int width = info.srWindow.Right - info.srWindow.Left + 1;
    if (width > 0) terminal.width = width;
  }
  return terminal;
}

}  // namespace

int main() {
  t310::SetUpProcess();
  // The UTC offset and the system decimal separator are fixed once, before
  // anything is read, as every timestamp text depends on them.
  const t310::TimeSettings timeSettings = t310::CaptureTimeSettings();

  t310::ConsoleOutput outBuffer(STD_OUTPUT_HANDLE);
  t310::ConsoleOutput errBuffer(STD_ERROR_HANDLE);
  std::ostream out(&outBuffer);
  std::ostream err(&errBuffer);
  try {
    const t310::RegionalSettings screen = t310::CaptureRegionalSettings();
    const t310::EchoSettings echo{screen.ListSeparator, screen, timeSettings};
    // A closed standard output (no handle) fails the first write, as
    // coreutils do: a program with nothing to write there does not fail.
    const int status = t310::RunT310Fix(Arguments(), out, err, echo, nullptr,
                                        t310::StandardOutputFile(), TerminalOfOutput());
    err.flush();
    return status;
  } catch (const std::bad_alloc&) {
    out.flush();
    err << "t310fix: " << t310::IoErrorText(t310::kIoNotEnoughMemory) << ".\n";
    err.flush();
    return 1;
  } catch (const std::exception& e) {
    out.flush();
    err << "t310fix: " << e.what() << '\n';
    err.flush();
    return 1;
  }
}
