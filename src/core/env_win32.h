// What the Windows file-access layer adds to env.h.
#pragma once

#include <string>

namespace t310 {

// The IOResult code of a GetLastError() value: the value itself, which is
// what the codes are, except that a few values with the same meaning as a
// code of the table in io_result.h read as that code (a full disk as 112, an
// existing file as 80, a closing pipe as 109, no memory as 8), and 0, a
// failure that gave no value, reads as a device error.
int IoResultFromWin32Error(unsigned long error);

// A path in the form the W calls take: UTF-16, with the \\?\ prefix on a
// full path once it is too long for the classic limit. False when path is
// not valid UTF-8.
bool Win32Path(const std::string& path, std::wstring* wide);

}  // namespace t310
