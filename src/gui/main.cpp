#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <iostream>
#include <string>
#include <vector>

#include "command_line.h"
#include "main_form.h"
#include "process_setup.h"
#include "unix_time.h"

namespace {

// Prints what --version and --help ask for and returns the exit status, or -1
// to go on. Qt's own options (-platform ...) are only known once the
// application object has taken them out, so an unknown option is only an
// error then.
int Answer(const t310::WindowCommandLine& cl, bool qtOptionsRemoved) {
  using Action = t310::WindowCommandLine::Action;
  switch (cl.What) {
    case Action::Version:
      std::cout << t310::WindowVersionText() << std::flush;
      return 0;
    case Action::Help:
      std::cout << t310::WindowHelpText() << std::flush;
      return 0;
    case Action::UsageError:
      if (!qtOptionsRemoved) return -1;
      std::cerr << "t310correx: " << cl.Problem << '\n' << t310::kWindowUsage << '\n';
      return 2;
    case Action::Run:
      return -1;
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything is opened: no file may take the number of a closed
  // standard descriptor, and a stopped run must not leave its temporary file.
  t310::SetUpProcess();

  // --version and --help work without a display.
  const std::vector<std::string> raw(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (int status = Answer(t310::ParseWindowCommandLine(raw), false); status >= 0) return status;

  // The UTC offset and the system decimal separator are fixed once, before
  // the window exists, as every timestamp text depends on them.
  t310::InitializeTimeModule();

  QApplication app(argc, argv);
  // The title of the error report. (A display name would also be appended to
  // the window's caption.)
  QApplication::setApplicationName(QStringLiteral("T310 Correx"));
  QApplication::setDesktopFileName(QStringLiteral("t310correx"));
  QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("t310correx")));

  std::vector<std::string> args;
  const QStringList qtArgs = QApplication::arguments();
  for (qsizetype i = 1; i < qtArgs.size(); ++i) {
    args.push_back(QFile::encodeName(qtArgs[i]).toStdString());
  }
  const t310::WindowCommandLine cl = t310::ParseWindowCommandLine(args);
  if (int status = Answer(cl, true); status >= 0) return status;

  t310::TMainForm MainForm;
  MainForm.show();
  QStringList files;
  for (const std::string& file : cl.Files) {
    files.append(QFileInfo(QFile::decodeName(file.c_str())).absoluteFilePath());
  }
  MainForm.QueueFiles(files);
  return QApplication::exec();
}
