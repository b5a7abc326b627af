// Handles for built programs started with StartProgram() (test_files.h):
// files they write to, and their end. Windows only.
#pragma once

#include <windows.h>

#include <string>

#include "test_files.h"

namespace t310::test {

// A file the started program writes to: created for writing, inheritable.
inline HANDLE InheritableFile(const std::string& path, DWORD disposition = CREATE_ALWAYS) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return ::CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       &inherit, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Waits for the process to end, closes its handle and returns its exit code.
inline DWORD WaitForExit(HANDLE process) {
  ::WaitForSingleObject(process, INFINITE);
  DWORD code = 0;
  ::GetExitCodeProcess(process, &code);
  ::CloseHandle(process);
  return code;
}

}  // namespace t310::test
