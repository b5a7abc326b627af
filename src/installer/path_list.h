// One folder added to or removed from a PATH value as Windows keeps it (the
// "Path" value of the user's or the system's environment in the registry),
// for the installer's PATH entry.
//
// A PATH is a list of folders separated by ';'. As the command prompt reads
// it, a folder may be quoted, and a ';' between quotes belongs to the folder.
// An edit adds or removes one folder and the separator that goes with each
// entry of it; every other character of the value stays as it was: empty
// entries (";;"), a trailing ';', other folders as they are spelt, of any
// length. Removing what an add put there gives back the value before the add.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace t310 {

// The longest value an environment variable may hold, in characters: an add
// that would make the PATH longer is refused, as Windows would cut it.
inline constexpr std::size_t kMaxPathLength = 32767;

// What an entry (or the folder) stands for before it is compared, given by
// the caller: on Windows with environment variables expanded and 8.3 names
// made long (path_value_win32.h). Without one, an entry stands for itself.
using PathEntryResolver = std::wstring (*)(std::wstring_view text);

// Whether the PATH entry `entry` (as the value holds it, quotes and all) names
// `folder`. Quotes do not count (the command prompt drops them), nor do
// trailing backslashes; '/' is taken for '\', as Windows takes it; the
// letters A to Z match either case. Other letters match only as they are:
// such a folder spelt in another case is taken for another one, so it is
// added once more and removed again on its own. Both are first resolved by
// `resolve`, where one is given.
bool PathEntryNamesFolder(std::wstring_view entry, std::wstring_view folder,
                          PathEntryResolver resolve = nullptr);

enum class PathEdit {
  kChanged,
  // Adding: an entry names the folder already. Removing: none does.
  kUnchanged,
  // Adding: the value has a quote that is never closed, which would take the
  // new folder into the quoted entry; the value is left as it is.
  kUnclosedQuote,
  // Adding: the value would be longer than kMaxPathLength; it is left as it
  // is.
  kTooLong,
};

// Adds `folder` as the last entry of `path`, unless an entry names it already.
// An empty value becomes the folder; otherwise the folder goes after the last
// ';', followed by one of its own when the value ended in ';' (so "A;B;" gives
// "A;B;folder;"), or after a ';' added to the value ("A;B" gives
// "A;B;folder"). A folder holding ';' is added between quotes.
PathEdit AddFolderToPath(std::wstring& path, std::wstring_view folder,
                         PathEntryResolver resolve = nullptr);

// Removes every entry of `path` that names `folder` (a user may have spelt
// it again by hand, or doubled it), each with the ';' after it, or the one
// before it when it is the last entry; the only entry leaves an empty value.
PathEdit RemoveFolderFromPath(std::wstring& path, std::wstring_view folder,
                              PathEntryResolver resolve = nullptr);

}  // namespace t310
