#include "path_value_win32.h"

#include <cstring>
#include <vector>

#include "path_list.h"

namespace t310 {
namespace {

std::string WindowsError(const char* what, LSTATUS status) {
  return std::string(what) + " (Windows error " + std::to_string(status) + ")";
}

// The value as the registry holds it: its name as spelt there, its type, its
// text and the nulls after the text.
struct PathValue {
  std::wstring name;
  DWORD type = 0;
  std::wstring text;
  std::size_t nulls = 0;
};

// The name the key gives its PATH value ("Path", "PATH"...): names are compared
// without case, and the value keeps the spelling it has. Empty when there is
// no such value.
LSTATUS FindPathValueName(HKEY key, std::wstring* name) {
  name->clear();
  // The longest name a value can have, and its null.
  std::vector<wchar_t> buffer(16384);
  for (DWORD index = 0;; ++index) {
    DWORD length = static_cast<DWORD>(buffer.size());
    const LSTATUS status =
        ::RegEnumValueW(key, index, buffer.data(), &length, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) return ERROR_SUCCESS;
    if (status != ERROR_SUCCESS) return status;
    if (::CompareStringOrdinal(buffer.data(), static_cast<int>(length), L"Path", -1, TRUE) ==
        CSTR_EQUAL) {
      name->assign(buffer.data(), length);
      return ERROR_SUCCESS;
    }
  }
}

// Reads the PATH value; false with `error` set when it cannot be read or
// cannot be edited as text. `*exists` is false when there is none.
bool ReadPathValue(HKEY key, PathValue* value, bool* exists, std::string* error) {
  LSTATUS status = FindPathValueName(key, &value->name);
  if (status != ERROR_SUCCESS) {
    *error = WindowsError("cannot list the environment's values", status);
    return false;
  }
  *exists = !value->name.empty();
  if (!*exists) return true;

  std::vector<BYTE> bytes;
  for (;;) {
    DWORD size = 0;
    status = ::RegQueryValueExW(key, value->name.c_str(), nullptr, &value->type, nullptr, &size);
    if (status != ERROR_SUCCESS) break;
    bytes.resize(size);
    status =
        ::RegQueryValueExW(key, value->name.c_str(), nullptr, &value->type, bytes.data(), &size);
    // Grown since its size was asked: ask again.
    if (status == ERROR_MORE_DATA) continue;
    bytes.resize(size);
    break;
  }
  if (status != ERROR_SUCCESS) {
    *error = WindowsError("cannot read the PATH", status);
    return false;
  }
  if (value->type != REG_SZ && value->type != REG_EXPAND_SZ) {
    *error = "the PATH is not text (registry type " + std::to_string(value->type) + ")";
    return false;
  }
  if (bytes.size() % sizeof(wchar_t) != 0) {
    *error = "the PATH's text ends in half a character";
    return false;
  }
  std::wstring all(bytes.size() / sizeof(wchar_t), L'\0');
  if (!bytes.empty()) std::memcpy(all.data(), bytes.data(), bytes.size());
  const std::size_t textEnd = all.find_last_not_of(L'\0') + 1;  // 0 when all nulls
  if (all.find(L'\0') < textEnd) {
    *error = "the PATH holds a null character before its end";
    return false;
  }
  value->text = all.substr(0, textEnd);
  value->nulls = all.size() - textEnd;
  return true;
}

// A PATH entry as Windows takes it: where the folder exists, its 8.3
// components made long ("C:\\PROGRA~1\\..."). Only an entry with a '~' is
// looked up, so that an unreachable network folder on the PATH cannot hold up
// the edit.
std::wstring ResolveEntry(std::wstring_view text) {
  std::wstring entry(text);
  if (entry.find(L'~') == std::wstring::npos) return entry;
  const DWORD need = ::GetLongPathNameW(entry.c_str(), nullptr, 0);
  if (need == 0) return entry;
  std::wstring longName(need, L'\0');
  const DWORD got = ::GetLongPathNameW(entry.c_str(), longName.data(), need);
  if (got == 0 || got >= need) return entry;
  longName.resize(got);
  return longName;
}

// The same for a REG_EXPAND_SZ value, whose entries Windows expands first
// ("%ProgramFiles%\\...").
std::wstring ResolveExpandableEntry(std::wstring_view text) {
  std::wstring entry(text);
  if (entry.find(L'%') != std::wstring::npos) {
    const DWORD need = ::ExpandEnvironmentStringsW(entry.c_str(), nullptr, 0);
    if (need > 0) {
      std::wstring expanded(need, L'\0');
      const DWORD got = ::ExpandEnvironmentStringsW(entry.c_str(), expanded.data(), need);
      if (got > 0 && got <= need) {
        expanded.resize(got - 1);
        entry = expanded;
      }
    }
  }
  return ResolveEntry(entry);
}

static_assert(kMaxPathLength == 32767, "the message above names the limit");

PathEntryResolver ResolverFor(const PathValue& value) {
  return value.type == REG_EXPAND_SZ ? ResolveExpandableEntry : ResolveEntry;
}

LSTATUS WritePathValue(HKEY key, const PathValue& value) {
  std::wstring data = value.text;
  data.append(value.nulls, L'\0');
  const std::size_t size = data.size();
  // A text value with no terminating null would get one if a null followed it
  // in memory (taken for a forgotten terminator, as Windows and Wine do).
  data.push_back(L'?');
  return ::RegSetValueExW(key, value.name.c_str(), 0, value.type,
                          reinterpret_cast<const BYTE*>(data.data()),
                          static_cast<DWORD>(size * sizeof(wchar_t)));
}

}  // namespace

PathValueOutcome AddFolderToPathValue(HKEY key, std::wstring_view folder) {
  PathValue value;
  bool exists = false;
  std::string error;
  if (!ReadPathValue(key, &value, &exists, &error)) return {PathValueStatus::kFailed, error};
  if (!exists) {
    value.name = L"Path";
    value.type = REG_EXPAND_SZ;
    value.nulls = 1;
  }
  switch (AddFolderToPath(value.text, folder, ResolverFor(value))) {
    case PathEdit::kUnchanged:
      return {PathValueStatus::kUnchanged, ""};
    case PathEdit::kUnclosedQuote:
      return {PathValueStatus::kFailed,
              "the PATH has a quote that is never closed, which would take in a folder added "
              "after it"};
    case PathEdit::kTooLong:
      return {PathValueStatus::kFailed,
              "the PATH would be longer than the 32,767 characters Windows allows"};
    case PathEdit::kChanged:
      break;
  }
  const LSTATUS status = WritePathValue(key, value);
  if (status != ERROR_SUCCESS) {
    return {PathValueStatus::kFailed, WindowsError("cannot write the PATH", status)};
  }
  return {exists ? PathValueStatus::kChanged : PathValueStatus::kCreated, ""};
}

PathValueOutcome RemoveFolderFromPathValue(HKEY key, std::wstring_view folder, bool deleteIfEmpty) {
  PathValue value;
  bool exists = false;
  std::string error;
  if (!ReadPathValue(key, &value, &exists, &error)) return {PathValueStatus::kFailed, error};
  if (!exists ||
      RemoveFolderFromPath(value.text, folder, ResolverFor(value)) == PathEdit::kUnchanged) {
    return {PathValueStatus::kUnchanged, ""};
  }
  LSTATUS status;
  if (deleteIfEmpty && value.text.empty()) {
    status = ::RegDeleteValueW(key, value.name.c_str());
  } else {
    status = WritePathValue(key, value);
  }
  if (status != ERROR_SUCCESS) {
    return {PathValueStatus::kFailed, WindowsError("cannot write the PATH", status)};
  }
  return {PathValueStatus::kChanged, ""};
}

}  // namespace t310
