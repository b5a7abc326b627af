// Built programs started by hand on Windows: handles for what they read and
// write, and their end (process_runner.h has what every platform offers).
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "process_runner.h"

namespace t310::test {

std::wstring Wide(std::string_view utf8);

// One argument quoted so that the program's C runtime (CommandLineToArgvW's
// rules) gives it back unchanged.
std::wstring QuotedArgument(const std::wstring& arg);

// Text a Windows program wrote, with its CR LF line ends made LF.
std::string WithLfLineEnds(std::string text);

// Starts program with args in folder. Its standard output and error are out
// and err, which must be inheritable, or INVALID_HANDLE_VALUE for none at all
// (as a closed descriptor on POSIX systems); its input is the null device.
// flags go to CreateProcessW, and so does environment (a UTF-16 block, or
// nullptr for this process's). Returns the process's handle, or nullptr.
HANDLE StartProgram(const std::string& program, const std::vector<std::string>& args,
                    const std::string& folder, HANDLE out, HANDLE err,
                    DWORD flags = CREATE_NO_WINDOW, wchar_t* environment = nullptr);

// A file the started program writes to: created for writing, inheritable.
HANDLE InheritableFile(const std::string& path, DWORD disposition = CREATE_ALWAYS);

// Waits for the process to end, closes its handle and returns its exit code.
DWORD WaitForExit(HANDLE process);

}  // namespace t310::test
