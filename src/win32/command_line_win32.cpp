#include "command_line_win32.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "wide_text_win32.h"

namespace t310::win32 {

namespace {

std::wstring FullPathName(const std::wstring& path) {
  const DWORD needed = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return path;
  std::wstring full(needed, L'\0');
  const DWORD got = ::GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
  if (got == 0 || got >= needed) return path;
  full.resize(got);
  return full;
}

bool IsDevicePath(const std::wstring& path) {
  return path.rfind(L"\\\\.\\", 0) == 0;
}

}  // namespace

std::wstring FullPath(const std::wstring& path) {
  std::wstring full = FullPathName(path);
  if (!IsDevicePath(full) || IsDevicePath(path)) return full;
  // A name such as "nul.csv" is taken for the device it names ("\\.\nul");
  // the file the user gave is its folder's full path and its own name, which
  // messages then show.
  const std::size_t nameStart = path.find_last_of(L"\\/:") + 1;  // 0 for none
  const std::wstring folder = path.substr(0, nameStart);
  full = FullPathName(folder.empty() ? std::wstring(L".") : folder);
  if (IsDevicePath(full)) return path;
  if (!full.empty() && full.back() != L'\\') full += L'\\';
  return full + path.substr(nameStart);
}

std::vector<std::string> CommandLineFiles(const wchar_t* commandLine) {
  std::vector<std::string> files;
  int argc = 0;
  wchar_t** argv = ::CommandLineToArgvW(commandLine, &argc);
  if (argv == nullptr) return files;
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] == L'\0') continue;
    files.push_back(Utf8FromWide(FullPath(argv[i])));
  }
  ::LocalFree(argv);
  return files;
}

}  // namespace t310::win32
