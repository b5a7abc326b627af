// Stand-in for the window program: repairs each file named on the command
// line, then shows a plain window until it is closed.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <string>
#include <string_view>

#include "process_setup.h"
#include "progress.h"
#include "regional_settings.h"
#include "repair_run.h"
#include "unix_time.h"
#include "wide_text_win32.h"

namespace {

// Drops everything ProcessFile reports, so the repairs put nothing on the screen through it.
class SilentProgress : public t310::Progress {
 public:
  void SetLabel(t310::ProgressLabel, std::string_view) override {}
  void AppendLine(std::string_view) override {}
  void Warn(std::string_view) override {}
  void ReportIoError(int) override {}
};

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Posts WM_QUIT, which makes GetMessageW return 0 and so ends the loop in wWinMain; without it
  // the process would outlive its window.
  if (message == WM_DESTROY) {
    ::PostQuitMessage(0);
    return 0;
  }
  return ::DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  t310::SetUpProcess();
  t310::InitializeTimeModule();

  // Captured once before the loop, so that every file of this run is handled under the same
  // settings.
  const t310::RegionalSettings screen = t310::CaptureRegionalSettings();
  const t310::EchoSettings echo{screen.ListSeparator, screen};
  t310::RepairEngine engine;
  SilentProgress progress;
  int argc = 0;
  wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
  // argv[0] is the program itself, so the files start at 1. A null argv, when the command line
  // could not be split, skips the repairs and the window still opens.
  for (int i = 1; argv != nullptr && i < argc; ++i) {
    engine.ProcessFile(t310::Utf8FromWide(argv[i]), echo, progress);
  }
  // The pointers and the strings are one block, so a single LocalFree releases both.
  if (argv != nullptr) ::LocalFree(argv);

  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(1));
  windowClass.hCursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
  // A window class takes a system colour as its index plus one, since index 0 would read as no
  // brush.
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = L"T310CorrexStub";
  ::RegisterClassW(&windowClass);
  HWND window =
      ::CreateWindowW(L"T310CorrexStub", L"T310 Correx", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                      CW_USEDEFAULT, 400, 200, nullptr, nullptr, instance, nullptr);
  // Also reached when the class was not registered, as no window can then be made of it.
  if (window == nullptr) return 1;
  ::ShowWindow(window, show);

  MSG message;
  // GetMessageW returns -1 on an error, which a plain truth test would take for a message.
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  return 0;
}
