#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "cli.h"
#include "process_setup.h"
#include "regional_settings.h"
#include "unix_time.h"

int main(int argc, char** argv) {
  // Before anything is opened: no file may take the number of a closed
  // standard descriptor, and a stopped run must not leave its temporary file.
  t310::SetUpProcess();
  // The UTC offset and the system decimal separator are fixed once, before
  // anything is read, as every timestamp text depends on them.
  t310::InitializeTimeModule();
  // A max-size file echoes 40,000 lines.
  std::ios::sync_with_stdio(false);

  try {
    const t310::RegionalSettings screen = t310::CaptureRegionalSettings();
    const t310::EchoSettings echo{screen.ListSeparator, screen};
    const std::vector<std::string> args(argv + 1, argv + argc);
    return t310::RunT310Fix(args, std::cout, std::cerr, echo);
  } catch (const std::exception& e) {
    std::cout.flush();
    std::cerr << "t310fix: " << e.what() << '\n';
    return 1;
  }
}
