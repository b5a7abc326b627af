// The files named on the window program's command line.
#pragma once

#include <string>
#include <vector>

namespace t310::win32 {

// The arguments after the program's name, each made an absolute path against
// the current folder, as UTF-8.
std::vector<std::string> CommandLineFiles(const wchar_t* commandLine);

// path made absolute against the current folder; path itself when Windows
// cannot. A file whose name Windows reserves for a device ("nul.csv",
// "com1.csv") keeps its name in its folder rather than becoming "\\.\nul",
// so that what the window says of it names the file the user gave.
std::wstring FullPath(const std::wstring& path);

}  // namespace t310::win32
