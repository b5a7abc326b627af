// t310pathentry.exe: the installer's and the uninstaller's edit of the PATH,
// run from their plug-ins folder (NSIS's own strings hold 1,023 characters,
// fewer than many a PATH has).
//
//   t310pathentry add user|system FOLDER
//   t310pathentry remove user|system FOLDER [--delete-if-empty]
//
// "user" is HKCU\Environment, "system" the environment of all users. After a
// change, every top-level window is told that the environment changed
// (WM_SETTINGCHANGE "Environment", as Windows' own editor does), waiting at
// most 5 s for each and not at all for a window that hangs.
//
// Exit status: 0 the PATH was changed; 1 it was left as it was (the folder was
// on it already, or was not on it); 2 (add) there was no PATH value, and one
// was made; 3 it could not be changed, and the standard error says why; 4 the
// command line is wrong.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "path_value_win32.h"

namespace {

constexpr int kChanged = 0;
constexpr int kUnchanged = 1;
constexpr int kCreated = 2;
constexpr int kFailed = 3;
constexpr int kUsage = 4;

std::vector<std::wstring> Arguments() {
  std::vector<std::wstring> args;
  int argc = 0;
  wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
  if (argv == nullptr) return args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  ::LocalFree(argv);
  return args;
}

int Usage() {
  std::fputs(
      "usage: t310pathentry add user|system FOLDER\n"
      "       t310pathentry remove user|system FOLDER [--delete-if-empty]\n",
      stderr);
  return kUsage;
}

int Failed(const std::string& why) {
  std::fprintf(stderr, "t310pathentry: %s\n", why.c_str());
  return kFailed;
}

// A folder the PATH can hold as one entry: a quote could not be written inside
// quotes, and a name of backslashes alone names no folder.
bool IsFolderName(const std::wstring& folder) {
  return folder.find_first_not_of(L'\\') != std::wstring::npos &&
         folder.find_first_of(std::wstring(L"\"\0", 2)) == std::wstring::npos;
}

}  // namespace

int main() {
  const std::vector<std::wstring> args = Arguments();
  if (args.size() < 3 || args.size() > 4) return Usage();
  const bool add = args[0] == L"add";
  if (!add && args[0] != L"remove") return Usage();
  const bool allUsers = args[1] == L"system";
  if (!allUsers && args[1] != L"user") return Usage();
  const std::wstring& folder = args[2];
  if (!IsFolderName(folder)) return Usage();
  const bool deleteIfEmpty = args.size() == 4;
  if (deleteIfEmpty && (add || args[3] != L"--delete-if-empty")) return Usage();

  HKEY key = nullptr;
  LSTATUS status;
  if (allUsers) {
    status = ::RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                             L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment", 0,
                             KEY_QUERY_VALUE | KEY_SET_VALUE, &key);
  } else {
    status =
        ::RegCreateKeyExW(HKEY_CURRENT_USER, L"Environment", 0, nullptr, REG_OPTION_NON_VOLATILE,
                          KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key, nullptr);
  }
  if (status != ERROR_SUCCESS) {
    return Failed("cannot open the " + std::string(allUsers ? "system's" : "user's") +
                  " environment (Windows error " + std::to_string(status) + ")");
  }
  const t310::PathValueOutcome outcome =
      add ? t310::AddFolderToPathValue(key, folder)
          : t310::RemoveFolderFromPathValue(key, folder, deleteIfEmpty);
  ::RegCloseKey(key);

  switch (outcome.status) {
    case t310::PathValueStatus::kUnchanged:
      return kUnchanged;
    case t310::PathValueStatus::kFailed:
      return Failed(outcome.error);
    case t310::PathValueStatus::kChanged:
    case t310::PathValueStatus::kCreated:
      break;
  }
  DWORD_PTR answer = 0;
  ::SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0,
                        reinterpret_cast<LPARAM>(L"Environment"), SMTO_ABORTIFHUNG, 5000, &answer);
  return outcome.status == t310::PathValueStatus::kCreated ? kCreated : kChanged;
}
