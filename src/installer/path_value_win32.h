// The PATH value of an environment key in the registry (the user's
// HKCU\Environment or the system's Session Manager\Environment), edited for
// the installer's PATH entry: read whole, whatever its length, changed by
// path_list's add or remove, and written back under its own name with the type
// it had (REG_SZ or REG_EXPAND_SZ) and the terminating nulls it had, so that
// nothing but the one entry and its separator changes.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace t310 {

enum class PathValueStatus {
  kChanged,
  // Adding only: there was no PATH value; it was made as Windows makes one,
  // REG_EXPAND_SZ named "Path", holding the folder.
  kCreated,
  // Adding: the folder is on the PATH already. Removing: it is not on it, or
  // there is no PATH value.
  kUnchanged,
  // Nothing was written; `error` says why.
  kFailed,
};

struct PathValueOutcome {
  PathValueStatus status;
  std::string error;  // plain ASCII
};

// `key` is open with KEY_QUERY_VALUE and KEY_SET_VALUE. A value that is not
// text (another registry type), that holds a null before its end, or whose
// size is not a whole number of characters is refused, as is (for adding) a
// value with a quote that is never closed or one that the folder would make
// longer than kMaxPathLength. An entry names the folder as path_list.h
// compares them, after Windows' own reading of it: in a REG_EXPAND_SZ value
// with its environment variables expanded ("%ProgramFiles%\\..."), and an 8.3
// name of an existing folder made long ("C:\\PROGRA~1\\..."). Removing takes
// every entry that names the folder.
PathValueOutcome AddFolderToPathValue(HKEY key, std::wstring_view folder);

// With `deleteIfEmpty`, a value left empty by the removal is deleted (as when
// the add created it).
PathValueOutcome RemoveFolderFromPathValue(HKEY key, std::wstring_view folder, bool deleteIfEmpty);

}  // namespace t310
