// What the POSIX file-access layer adds to env.h.
#pragma once

#include <string>

namespace t310 {

// The IOResult code of an errno value from an operation on path: ENOENT is
// "file not found" when path's folder exists and "path not found" when it
// does not; the other values the table in io_result.h knows map to their
// codes; any other value is kept as it is.
int IoResultFromErrno(int error, const std::string& path);

}  // namespace t310
