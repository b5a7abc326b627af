// The installer's PATH entry end to end: the real setup program and its
// uninstaller, run silently with /ADD_TO_PATH_CURRENT_USER or
// /ADD_TO_PATH_ALL_USERS against PATH values of 0 to 4,000 characters (and
// none), read back byte for byte; and the WM_SETTINGCHANGE "Environment" that
// each change sends, received by a window of this program.
//
// Run by scripts/build-windows once the packages are made, on an X display of
// its own, with T310_SETUP (the setup program) and T310_INSTALL_DIR (the
// folder it installs into) in the environment. Both PATHs are set back to what
// they were at the start. The uninstaller runs in place (_?=, as the setup
// runs an earlier one), so that its end is the end of its process; it cannot
// delete itself then, which this program does after it.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "path_test_values.h"
#include "raw_registry_value_win32.h"

namespace t310 {
namespace {

struct Scope {
  const char* name;
  HKEY root;
  const wchar_t* subkey;
  const wchar_t* option;
};

const Scope kUser = {"current user", HKEY_CURRENT_USER, L"Environment",
                     L"/ADD_TO_PATH_CURRENT_USER"};
const Scope kSystem = {"all users", HKEY_LOCAL_MACHINE,
                       L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment",
                       L"/ADD_TO_PATH_ALL_USERS"};

std::wstring Environment(const wchar_t* name) {
  const wchar_t* value = ::_wgetenv(name);
  return value == nullptr ? std::wstring() : std::wstring(value);
}

class ScopeKey {
 public:
  explicit ScopeKey(const Scope& scope) {
    EXPECT_EQ(::RegOpenKeyExW(scope.root, scope.subkey, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key_),
              ERROR_SUCCESS)
        << scope.name;
  }
  ~ScopeKey() {
    if (key_ != nullptr) ::RegCloseKey(key_);
  }
  std::optional<RawValue> Get() const { return ReadRawValue(key_, L"PATH"); }
  void Set(const std::optional<RawValue>& value) const {
    if (value) {
      EXPECT_EQ(WriteRawValue(key_, L"PATH", *value), ERROR_SUCCESS);
    } else {
      const LSTATUS status = ::RegDeleteValueW(key_, L"PATH");
      EXPECT_TRUE(status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND) << status;
    }
  }

 private:
  HKEY key_ = nullptr;
};

// The "Environment" broadcasts this program's window has received.
int environmentBroadcasts = 0;

LRESULT CALLBACK BroadcastWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SETTINGCHANGE && lParam != 0 &&
      std::wstring(reinterpret_cast<const wchar_t*>(lParam)) == L"Environment") {
    ++environmentBroadcasts;
  }
  return ::DefWindowProcW(window, message, wParam, lParam);
}

// Runs `commandLine` to its end, taking this program's messages meanwhile (a
// window that takes none would hold up a broadcast); its exit status, or -1
// when it could not be started or did not end within two minutes.
int RunToEnd(std::wstring commandLine) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // Under Wine, starting a program that a process which has just ended wrote
  // or ran (the uninstaller right after the install) now and then fails with
  // a sharing violation or an internal error until the server has let go of
  // the file; such a start is tried again for a while.
  for (int attempt = 1;; ++attempt) {
    if (::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                         &startup, &process)) {
      break;
    }
    const DWORD error = ::GetLastError();
    const bool passing = error == ERROR_SHARING_VIOLATION || error == ERROR_INTERNAL_ERROR;
    if (!passing || attempt == 40) {
      ADD_FAILURE() << "cannot start the program, error " << error << " (attempt " << attempt
                    << ")";
      return -1;
    }
    ::Sleep(250);
  }
  ::CloseHandle(process.hThread);
  const ULONGLONG deadline = ::GetTickCount64() + 120000;
  DWORD waited = WAIT_TIMEOUT;
  while (waited != WAIT_OBJECT_0 && ::GetTickCount64() < deadline) {
    waited = ::MsgWaitForMultipleObjects(1, &process.hProcess, FALSE, 1000, QS_ALLINPUT);
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&message);
  }
  DWORD status = static_cast<DWORD>(-1);
  if (waited == WAIT_OBJECT_0) {
    ::GetExitCodeProcess(process.hProcess, &status);
  } else {
    ADD_FAILURE() << "the program did not end within two minutes";
    ::TerminateProcess(process.hProcess, 1);
  }
  ::CloseHandle(process.hProcess);
  return static_cast<int>(status);
}

struct Case {
  const char* what;
  const Scope* scope;
  // Nothing: no PATH value at all.
  std::optional<RawValue> before;
  // The PATH is left as it is: the installation's folder is on it already,
  // or it cannot take it.
  bool leftAlone = false;
  // 2: the PATH cannot take the folder; the rest is installed, and the setup
  // says so by its exit status.
  int installStatus = 0;
};

std::wstring Folder() {
  return Environment(L"T310_INSTALL_DIR") + L"\\bin";
}

RawValue Text(DWORD type, const std::wstring& text) {
  return {type, TextBytes(text, 1)};
}

// Realistic values of each length and both types, in both places, some with
// a trailing ';'; a user with no PATH; a user who has the folder already
// (spelt otherwise), whose PATH stays as it is; one with a quote never closed,
// which would take the folder in, and one as long as Windows allows, which
// cannot take it: both are left as they are.
std::vector<Case> Cases() {
  const auto path = [](std::size_t length, PathShape shape) {
    return RealisticPath(length, shape);
  };
  const PathShape plain = PathShape::kPlain;
  const PathShape trailing = PathShape::kTrailingSemicolon;
  std::wstring folderThere = RealisticPath(600, plain) + L";";
  for (wchar_t c : Folder()) folderThere.push_back(c >= L'a' && c <= L'z' ? c - L'a' + L'A' : c);
  folderThere += L"\\;" + RealisticPath(500, trailing);
  return {
      {"no PATH", &kUser, std::nullopt},
      {"0 characters", &kUser, Text(REG_EXPAND_SZ, L"")},
      {"500 characters", &kUser, Text(REG_SZ, path(500, trailing))},
      {"1,010 characters", &kUser, Text(REG_EXPAND_SZ, path(1010, plain))},
      {"1,100 characters", &kUser, Text(REG_SZ, path(1100, plain))},
      {"4,000 characters", &kUser, Text(REG_EXPAND_SZ, path(4000, trailing))},
      {"the folder on it already", &kUser, Text(REG_EXPAND_SZ, folderThere), true},
      {"a quote never closed", &kUser, Text(REG_SZ, L"C:\\Tools;\"D:\\Lab Data\\bin"), true, 2},
      {"32,767 characters", &kUser, Text(REG_EXPAND_SZ, path(32767, plain)), true, 2},
      {"0 characters", &kSystem, Text(REG_EXPAND_SZ, L"")},
      {"500 characters", &kSystem, Text(REG_EXPAND_SZ, path(500, plain))},
      {"1,010 characters", &kSystem, Text(REG_SZ, path(1010, trailing))},
      {"1,100 characters", &kSystem, Text(REG_EXPAND_SZ, path(1100, trailing))},
      {"4,000 characters", &kSystem, Text(REG_SZ, path(4000, plain))},
  };
}

class InstallerPath : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    userBefore_ = ScopeKey(kUser).Get();
    systemBefore_ = ScopeKey(kSystem).Get();
  }
  static void TearDownTestSuite() {
    ScopeKey(kUser).Set(userBefore_);
    ScopeKey(kSystem).Set(systemBefore_);
  }

  void SetUp() override {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = BroadcastWindowProc;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"T310InstallerPathCheck";
    ::RegisterClassW(&windowClass);
    // Top-level (broadcasts reach no message-only window), never shown.
    window_ = ::CreateWindowExW(0, windowClass.lpszClassName, L"", WS_OVERLAPPEDWINDOW, 0, 0, 10,
                                10, nullptr, nullptr, windowClass.hInstance, nullptr);
    ASSERT_NE(window_, nullptr) << ::GetLastError();
  }
  void TearDown() override { ::DestroyWindow(window_); }

  static std::optional<RawValue> userBefore_;
  static std::optional<RawValue> systemBefore_;
  HWND window_ = nullptr;
};

std::optional<RawValue> InstallerPath::userBefore_;
std::optional<RawValue> InstallerPath::systemBefore_;

TEST_F(InstallerPath, AddsAndRemovesExactlyItsEntry) {
  const std::wstring setup = Environment(L"T310_SETUP");
  const std::wstring dir = Environment(L"T310_INSTALL_DIR");
  ASSERT_FALSE(setup.empty() || dir.empty()) << "T310_SETUP and T310_INSTALL_DIR name the setup "
                                                "program and its folder";
  // The other place holds a PATH of its own, which neither run may touch.
  const RawValue otherUser = Text(REG_EXPAND_SZ,
                                  L"%USERPROFILE%\\AppData\\Local\\Microsoft\\"
                                  L"WindowsApps;C:\\Users\\lab\\bin");
  for (const Case& c : Cases()) {
    SCOPED_TRACE(std::string(c.scope->name) + ", " + c.what);
    const bool user = c.scope == &kUser;
    const ScopeKey target(*c.scope);
    const ScopeKey other(user ? kSystem : kUser);
    target.Set(c.before);
    other.Set(user ? systemBefore_ : otherUser);
    const std::optional<RawValue> otherBefore = other.Get();
    ASSERT_EQ(target.Get(), c.before);

    environmentBroadcasts = 0;
    EXPECT_EQ(RunToEnd(L"\"" + setup + L"\" /S " + c.scope->option), c.installStatus)
        << "the install";
    if (c.leftAlone) {
      EXPECT_EQ(target.Get(), c.before);
    } else {
      // The text before with the folder and one ';', of the same type and
      // with the same terminator; a new value as Windows makes one.
      const DWORD type = c.before ? c.before->type : REG_EXPAND_SZ;
      std::wstring text;
      if (c.before) {
        text.assign(reinterpret_cast<const wchar_t*>(c.before->bytes.data()),
                    c.before->bytes.size() / sizeof(wchar_t) - 1);
      }
      EXPECT_EQ(target.Get(), Text(type, ExpectedPathWithFolder(text, Folder())));
      EXPECT_GT(environmentBroadcasts, 0) << "the install sent no WM_SETTINGCHANGE";
    }
    EXPECT_EQ(other.Get(), otherBefore) << "the install";

    environmentBroadcasts = 0;
    EXPECT_EQ(RunToEnd(L"\"" + dir + L"\\Uninstall.exe\" /S _?=" + dir), 0) << "the uninstall";
    EXPECT_EQ(target.Get(), c.before) << "the uninstall";
    if (!c.leftAlone) {
      EXPECT_GT(environmentBroadcasts, 0) << "the uninstall sent no WM_SETTINGCHANGE";
    }
    EXPECT_EQ(other.Get(), otherBefore) << "the uninstall";
    // All but the uninstaller itself is gone.
    EXPECT_TRUE(::DeleteFileW((dir + L"\\Uninstall.exe").c_str())) << ::GetLastError();
    ASSERT_TRUE(::RemoveDirectoryW(dir.c_str()))
        << "the uninstaller left files in " << ::GetLastError();
  }
}

// After the install the user rewrote the entry by hand, in a form Windows
// reads as the same folder: the uninstall still takes it off, and the PATH is
// as it was before the install.
TEST_F(InstallerPath, UninstallFindsItsEntryRewrittenByHand) {
  const std::wstring setup = Environment(L"T310_SETUP");
  const std::wstring dir = Environment(L"T310_INSTALL_DIR");
  ASSERT_FALSE(setup.empty() || dir.empty());
  const std::wstring programFiles = Environment(L"ProgramFiles");
  ASSERT_EQ(dir.rfind(programFiles + L"\\", 0), 0u) << "the check installs into Program Files";

  const std::wstring before = RealisticPath(500, PathShape::kPlain);
  const char* const forms[] = {"%ProgramFiles%", "slashes", "twice", "8.3 name"};
  const ScopeKey user(kUser);
  for (const char* form : forms) {
    SCOPED_TRACE(form);
    user.Set(Text(REG_EXPAND_SZ, before));
    ASSERT_EQ(RunToEnd(L"\"" + setup + L"\" /S /ADD_TO_PATH_CURRENT_USER"), 0) << "the install";
    ASSERT_EQ(user.Get(), Text(REG_EXPAND_SZ, ExpectedPathWithFolder(before, Folder())));

    std::wstring entry = Folder();
    if (form == forms[0]) {
      entry = L"%ProgramFiles%" + Folder().substr(programFiles.size());
    } else if (form == forms[1]) {
      for (wchar_t& c : entry) {
        if (c == L'\\') c = L'/';
      }
    } else if (form == forms[2]) {
      entry = Folder() + L";" + before.substr(0, before.find(L';')) + L";" + Folder();
    } else {
      // Known only once the folder exists.
      wchar_t shortName[MAX_PATH + 1];
      const DWORD length = ::GetShortPathNameW(Folder().c_str(), shortName, MAX_PATH + 1);
      if (length > 0 && length <= MAX_PATH) entry.assign(shortName, length);
      if (entry.find(L'~') == std::wstring::npos) {
        std::printf("the install folder has no 8.3 name here: that form is not checked\n");
      }
    }
    user.Set(Text(REG_EXPAND_SZ, before + L";" + entry));

    EXPECT_EQ(RunToEnd(L"\"" + dir + L"\\Uninstall.exe\" /S _?=" + dir), 0) << "the uninstall";
    // "twice" put a copy of the PATH's first entry in between, which stays.
    const std::wstring after =
        form == forms[2] ? before + L";" + before.substr(0, before.find(L';')) : before;
    EXPECT_EQ(user.Get(), Text(REG_EXPAND_SZ, after));
    EXPECT_TRUE(::DeleteFileW((dir + L"\\Uninstall.exe").c_str())) << ::GetLastError();
    ASSERT_TRUE(::RemoveDirectoryW(dir.c_str()));
  }
}

}  // namespace
}  // namespace t310
