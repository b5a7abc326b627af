#include <QApplication>

#include "main_form.h"
#include "unix_time.h"

int main(int argc, char** argv) {
  // The UTC offset and the system decimal separator are fixed once, before
  // the window exists, as every timestamp text depends on them.
  t310::InitializeTimeModule();

  QApplication app(argc, argv);
  // The title of the error report. (A display name would also be appended to
  // the window's caption.)
  QApplication::setApplicationName(QStringLiteral("T310 Correx"));

  t310::TMainForm MainForm;
  MainForm.show();
  return QApplication::exec();
}
