// Process set-up on Windows. There are no signals: a console's Ctrl+C,
// Ctrl+Break and close, and the end of the session, reach the program as
// control events on a thread of their own, whose handler removes the
// registered temporary files and ends the process as Windows' own handler
// would have.
#include <windows.h>

#include <array>
#include <mutex>
#include <string>

#include "process_setup.h"
#include "wide_text_win32.h"

namespace t310 {
namespace {

bool g_standardOutputClosed = false;

// Held by the control handler while it removes files, by the file-access
// layer from creating a temporary file until it is registered, and by every
// change of the list, from whichever thread. Recursive: registering takes it
// again.
std::recursive_mutex& Lock() {
  static std::recursive_mutex lock;
  return lock;
}

std::array<std::wstring, kMostTemporaryFiles>& Slots() {
  static std::array<std::wstring, kMostTemporaryFiles> slots;
  return slots;
}

BOOL WINAPI OnControlEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      break;
    default:
      return FALSE;  // left to the next handler
  }
  // Held to the end: no thread creates another file meanwhile.
  Lock().lock();
  // The files are open for writing by the main thread, shared for deletion
  // only: the name goes now and the file when the process closes it.
  for (const std::wstring& path : Slots()) {
    if (!path.empty()) ::DeleteFileW(path.c_str());
  }
  // The status Windows' own handler ends a process with, so that no caller
  // takes an interrupted run for a success. At once: nothing of the run may
  // go on, and no static object is torn down under the main thread.
  ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(STATUS_CONTROL_C_EXIT));
  return TRUE;
}

}  // namespace

void SetUpProcess() {
  // A drive with no medium or a lost network drive fails the call with its
  // code instead of stopping the program with a system dialog.
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  g_standardOutputClosed = out == nullptr || out == INVALID_HANDLE_VALUE;
  ::SetConsoleCtrlHandler(OnControlEvent, TRUE);
}

bool StandardOutputClosedAtStart() {
  return g_standardOutputClosed;
}

FileState StandardOutputFile() {
  FileState state;
  const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  BY_HANDLE_FILE_INFORMATION info;
  if (out != nullptr && out != INVALID_HANDLE_VALUE && ::GetFileType(out) == FILE_TYPE_DISK &&
      ::GetFileInformationByHandle(out, &info) &&
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    // As the file-access layer identifies a file: volume and file index.
    state.exists = true;
    state.device = info.dwVolumeSerialNumber;
    state.inode = static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
  }
  return state;
}

bool RegisterTemporaryFile(int, const std::string& path) {
  std::wstring wide;
  if (!WideFromUtf8(path, &wide)) return false;
  std::lock_guard<std::recursive_mutex> hold(Lock());
  for (std::wstring& slot : Slots()) {
    if (!slot.empty()) continue;
    slot = std::move(wide);
    return true;
  }
  return false;
}

void ForgetTemporaryFile(const std::string& path) {
  std::wstring wide;
  if (!WideFromUtf8(path, &wide)) return;
  std::lock_guard<std::recursive_mutex> hold(Lock());
  for (std::wstring& slot : Slots()) {
    if (slot == wide) slot.clear();
  }
}

TerminatingSignalsHeld::TerminatingSignalsHeld() {
  Lock().lock();
}

TerminatingSignalsHeld::~TerminatingSignalsHeld() {
  Lock().unlock();
}

}  // namespace t310
