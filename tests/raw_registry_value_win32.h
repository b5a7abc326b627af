// Registry values as the registry stores them (type and bytes), for the tests
// of the installer's PATH entry: written and read back exactly, compared and
// printed byte for byte.
#pragma once

#include <windows.h>

#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace t310 {

struct RawValue {
  DWORD type;
  std::vector<BYTE> bytes;
  bool operator==(const RawValue& other) const {
    return type == other.type && bytes == other.bytes;
  }
};

inline void PrintTo(const RawValue& value, std::ostream* out) {
  *out << "type " << value.type << ", " << value.bytes.size() << " bytes:";
  for (BYTE b : value.bytes) *out << ' ' << static_cast<int>(b);
}

// `text` and `nulls` null characters after it, as a text value holds them.
inline std::vector<BYTE> TextBytes(const std::wstring& text, std::size_t nulls) {
  std::wstring all = text;
  all.append(nulls, L'\0');
  std::vector<BYTE> bytes(all.size() * sizeof(wchar_t));
  if (!bytes.empty()) std::memcpy(bytes.data(), all.data(), bytes.size());
  return bytes;
}

// Sets the value to exactly these bytes: a null after them in memory would
// be taken for a forgotten terminator of a text and stored too.
inline LSTATUS WriteRawValue(HKEY key, const wchar_t* name, const RawValue& value) {
  std::vector<BYTE> bytes = value.bytes;
  bytes.insert(bytes.end(), {'?', '?'});
  return ::RegSetValueExW(key, name, 0, value.type, bytes.data(),
                          static_cast<DWORD>(value.bytes.size()));
}

// The value, or nothing when there is none.
inline std::optional<RawValue> ReadRawValue(HKEY key, const wchar_t* name) {
  for (;;) {
    DWORD type = 0;
    DWORD size = 0;
    if (::RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
      return std::nullopt;
    }
    RawValue value{type, std::vector<BYTE>(size)};
    const LSTATUS status =
        ::RegQueryValueExW(key, name, nullptr, &value.type, value.bytes.data(), &size);
    if (status == ERROR_MORE_DATA) continue;
    if (status != ERROR_SUCCESS) return std::nullopt;
    value.bytes.resize(size);
    return value;
  }
}

}  // namespace t310
