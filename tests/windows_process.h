// Built programs started with the standard handles a test gives them, as
// another Windows program would start them. Windows only.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "test_files.h"

namespace t310::test {

// Starts program with args in folder. Its standard output and error are out
// and err, which must be inheritable, or INVALID_HANDLE_VALUE for none at all
// (as a closed descriptor on POSIX systems); its input is the null device.
// flags go to CreateProcessW. Returns the process's handle, or nullptr.
inline HANDLE StartProgram(const std::string& program, const std::vector<std::string>& args,
                           const std::string& folder, HANDLE out, HANDLE err,
                           DWORD flags = CREATE_NO_WINDOW) {
  std::wstring line = QuotedArgument(Wide(program));
  for (const std::string& a : args) line += L" " + QuotedArgument(Wide(a));
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE in = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                            OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = in;
  start.hStdOutput = out;
  start.hStdError = err;
  PROCESS_INFORMATION process{};
  const BOOL started = ::CreateProcessW(Wide(program).c_str(), line.data(), nullptr, nullptr, TRUE,
                                        flags, nullptr, Wide(folder).c_str(), &start, &process);
  ::CloseHandle(in);
  if (!started) return nullptr;
  ::CloseHandle(process.hThread);
  return process.hProcess;
}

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
