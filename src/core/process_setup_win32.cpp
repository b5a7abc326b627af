// Process set-up on Windows. There are no signals: a console's Ctrl+C,
// Ctrl+Break and close, and the end of the session, reach the program as
// control events on a thread of their own, whose handler removes the
// registered temporary files before the process ends as it would have.
#include <windows.h>

#include <array>
#include <mutex>
#include <string>

#include "process_setup.h"
#include "wide_text_win32.h"

namespace t310 {
namespace {

constexpr std::size_t kSlots = 8;

// Held by the control handler while it removes files and by the file-access
// layer from creating a temporary file until it is registered. Recursive:
// registering takes it again.
std::recursive_mutex& Lock() {
  static std::recursive_mutex lock;
  return lock;
}

std::array<std::wstring, kSlots>& Slots() {
  static std::array<std::wstring, kSlots> slots;
  return slots;
}

BOOL WINAPI OnControlEvent(DWORD) {
  std::lock_guard<std::recursive_mutex> hold(Lock());
  // The files are open for writing by the main thread, shared for deletion
  // only: the name goes now and the file when the process closes it.
  for (const std::wstring& path : Slots()) {
    if (!path.empty()) ::DeleteFileW(path.c_str());
  }
  // The next handler, the system's, ends the process.
  return FALSE;
}

}  // namespace

void SetUpProcess() {
  // A drive with no medium or a lost network drive fails the call with its
  // code instead of stopping the program with a system dialog.
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  ::SetConsoleCtrlHandler(OnControlEvent, TRUE);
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
