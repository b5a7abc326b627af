// PATH values for the tests of the installer's PATH entry: realistic values
// of any length, and what adding a folder must make of them, worked out from
// the rule rather than by the code under test.
#pragma once

#include <cstddef>
#include <iterator>
#include <string>

namespace t310 {

enum class PathShape { kPlain, kTrailingSemicolon };

// A PATH of exactly `length` characters, of entries as developer and lab PCs
// have them: %SystemRoot%-style ones (as a REG_EXPAND_SZ holds them), a
// doubled ";;", several cases, entries with and without a trailing backslash.
// The last entry is cut to fit. kPlain ends in an entry, kTrailingSemicolon
// in ';' (but an empty value is empty).
inline std::wstring RealisticPath(std::size_t length, PathShape shape) {
  static const wchar_t* const kEntries[] = {
      L"%SystemRoot%\\system32",
      L"%SystemRoot%",
      L"%SystemRoot%\\System32\\Wbem",
      L"%SYSTEMROOT%\\System32\\WindowsPowerShell\\v1.0\\",
      L"%SYSTEMROOT%\\System32\\OpenSSH\\",
      L"C:\\Program Files\\Git\\cmd",
      L"C:\\Program Files\\dotnet\\",
      L"",
      L"C:\\Program Files (x86)\\National Instruments\\Shared\\LabVIEW CLI",
      L"C:\\Program Files\\MATLAB\\R2023b\\bin",
      L"C:\\ProgramData\\chocolatey\\bin",
      L"C:\\Program Files\\CMake\\bin",
      L"c:\\tools\\SysInternals",
      L"%USERPROFILE%\\AppData\\Local\\Microsoft\\WindowsApps",
      L"C:\\Users\\lab\\AppData\\Local\\Programs\\Python\\Python311\\Scripts\\",
      L"C:\\Users\\lab\\AppData\\Local\\Programs\\Python\\Python311\\",
      L"C:\\Program Files\\Keysight\\IO Libraries Suite\\bin",
      L"C:\\Program Files (x86)\\IVI Foundation\\VISA\\WinNT\\Bin\\",
  };
  if (length == 0) return L"";
  const std::size_t body = shape == PathShape::kTrailingSemicolon ? length - 1 : length;
  std::wstring path;
  for (std::size_t i = 0; path.size() < body; ++i) {
    if (i > 0) path += L';';
    path += kEntries[i % std::size(kEntries)];
  }
  path.resize(body);
  if (!path.empty() && path.back() == L';') path.back() = L'7';
  if (shape == PathShape::kTrailingSemicolon) path += L';';
  return path;
}

// `before` with `folder` added as the installer adds it: the folder alone in
// an empty value; after a ';' of its own otherwise, or before one when the
// value ended in ';'.
inline std::wstring ExpectedPathWithFolder(const std::wstring& before, const std::wstring& folder) {
  if (before.empty()) return folder;
  if (before.back() == L';') return before + folder + L";";
  return before + L";" + folder;
}

}  // namespace t310
