// t310correx.exe: the main window on Windows. Files named on the command line
// run one after another once the window is shown, as if chosen in File >
// Open; the window stays open until it is closed.
#include <windows.h>

#include <exception>

#include "command_line_win32.h"
#include "form_texts.h"
#include "main_form_win32.h"
#include "process_setup.h"
#include "unix_time.h"
#include "win32_dialogs.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int showCommand) {
  t310::SetUpProcess();
  t310::win32::UsePerMonitorDpi();
  // The UTC offset and the system decimal separator are fixed once, before
  // the window exists, as every timestamp text depends on them.
  const t310::TimeSettings timeSettings = t310::CaptureTimeSettings();

  t310::win32::Win32Dialogs dialogs;
  try {
    t310::win32::TMainForm form(dialogs, timeSettings);
    dialogs.SetOwner(form.Handle());
    form.Show(showCommand);
    form.OpenFiles(t310::win32::CommandLineFiles(::GetCommandLineW()));
    return t310::win32::RunMessageLoop(form);
  } catch (const std::exception& e) {
    dialogs.SetOwner(nullptr);
    dialogs.ShowError(e.what());
    return 1;
  }
}
