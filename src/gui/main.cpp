#include <QApplication>
#include <iostream>
#include <string>
#include <vector>

#include "command_line.h"
#include "main_form.h"
#include "process_setup.h"
#include "unix_time.h"
#include "window_setup.h"

namespace {

// Prints what --version, --help or a wrong option ask for and returns the
// exit status, or -1 to go on.
int Answer(const t310::WindowCommandLine& cl) {
  using Action = t310::WindowCommandLine::Action;
  switch (cl.What) {
    case Action::Version:
      std::cout << t310::WindowVersionText() << std::flush;
      return 0;
    case Action::Help:
      std::cout << t310::WindowHelpText() << std::flush;
      return 0;
    case Action::UsageError:
      std::cerr << "t310correx: " << cl.Problem << '\n' << t310::kWindowUsage << '\n';
      return 2;
    case Action::Run:
      return -1;
  }
  return -1;
}

std::vector<std::string> Arguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything is opened: no file may take the number of a closed
  // standard descriptor, and a stopped run must not leave its temporary file.
  t310::SetUpProcess();

  // --version, --help and a wrong option are answered without a display: the
  // toolkit's own options are only passed over here.
  if (int status = Answer(t310::ParseWindowCommandLine(Arguments(argc, argv), true)); status >= 0) {
    return status;
  }

  // The UTC offset and the system decimal separator are fixed once, before
  // the window exists, as every timestamp text depends on them.
  const t310::TimeSettings timeSettings = t310::CaptureTimeSettings();

  QApplication app(argc, argv);
  // The title of the error report. (A display name would also be appended to
  // the window's caption.)
  QApplication::setApplicationName(QStringLiteral("T310 Correx"));
  QApplication::setDesktopFileName(QStringLiteral("t310correx"));
  QApplication::setWindowIcon(t310::ApplicationIcon());
  t310::KeepNoToolkitSettings();

  // The application object has taken its options out of argv; the rest are
  // read as the bytes they are, as file names need not be valid UTF-8.
  const t310::WindowCommandLine cl = t310::ParseWindowCommandLine(Arguments(argc, argv));
  if (int status = Answer(cl); status >= 0) return status;

  t310::TMainForm MainForm(timeSettings);
  MainForm.show();
  std::vector<std::string> files;
  for (const std::string& file : cl.Files) files.push_back(t310::AbsolutePath(file));
  MainForm.QueueFiles(files);
  return QApplication::exec();
}
