/*
 * Converts whole strings between UTF-8 and UTF-16 with the Windows API, asking first for the
 * length needed and then filling a buffer of that size.
 */
#include "wide_text_win32.h"

#include <windows.h>

#include <climits>

namespace t310 {

bool WideFromUtf8(std::string_view utf8, std::wstring* wide) {
  wide->clear();
  if (utf8.empty()) return true;
  if (utf8.size() > static_cast<std::size_t>(INT_MAX)) return false;
  const int n = static_cast<int>(utf8.size());
  const int need = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), n, nullptr, 0);
  if (need <= 0) return false;
  wide->resize(static_cast<std::size_t>(need));
  if (::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), n, wide->data(), need) !=
      need) {
    wide->clear();
    return false;
  }
  return true;
}

std::string Utf8FromWide(std::wstring_view wide) {
  // One UTF-16 unit gives at most three UTF-8 bytes, so up to INT_MAX / 3 units the byte count
  // still fits the int that the API returns.
  if (wide.empty() || wide.size() > static_cast<std::size_t>(INT_MAX / 3)) return {};
  const int n = static_cast<int>(wide.size());
  const int need = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, nullptr, 0, nullptr, nullptr);
  if (need <= 0) return {};
  std::string out(static_cast<std::size_t>(need), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, out.data(), need, nullptr, nullptr);
  return out;
}

}  // namespace t310
