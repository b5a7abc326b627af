// Built programs run in a folder, and the few file-name matters that differ
// between POSIX systems and Windows. One source file per platform
// (process_runner_posix.cpp, process_runner_win32.cpp) holds what each does.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace t310::test {

// How a program run by RunProgram() ended: its exit status (-1 when it did not
// exit), and what it wrote to standard output and standard error.
struct ProgramRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Variables set for a program on top of this process's environment.
using Environment = std::vector<std::pair<std::string, std::string>>;

// This process's number.
int ProcessId();

// A path given as UTF-8, as the engine keeps paths, for the standard
// library's file calls (which on Windows would read a plain string in the
// ANSI code page); Utf8Of() goes the other way. POSIX paths are bytes, taken
// as they are.
std::filesystem::path PathOf(std::string_view utf8);
std::string Utf8Of(const std::filesystem::path& path);

// Whether the file system can name a file so: control characters and
// backslashes are allowed on POSIX systems only.
bool FileNameAllowed(std::string_view name);

// Runs program with args in folder, with environment set on top of this
// process's; what it writes to standard error goes through folder/stderr.txt,
// which is left there. Line ends in both texts are "\n" whatever the platform
// writes.
ProgramRun RunProgram(const std::string& folder, const Environment& environment,
                      const std::string& program, const std::vector<std::string>& args);

}  // namespace t310::test
