// The Windows file-access layer's own rules: its codes, its path forms, and
// what a read-only source and a long path do to a run.
#include <windows.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli.h"
#include "env_win32.h"
#include "robust_fixtures.h"
#include "test_files.h"
#include "wide_text_win32.h"

namespace t310 {
namespace {

using ::t310::test::kSmallCorrected;
using ::t310::test::kSmallSource;
using ::t310::test::ReadFile;
using ::t310::test::TempDir;
using ::t310::test::WriteFile;

DWORD Attributes(const std::string& path) {
  std::wstring wide;
  EXPECT_TRUE(Win32Path(path, &wide));
  return ::GetFileAttributesW(wide.c_str());
}

// t310fix's whole run on the given files; the status, and stdout + stderr.
int RunTool(const std::vector<std::string>& args, std::string* output) {
  std::ostringstream out, err;
  const int status = RunT310Fix(args, out, err, EchoSettings{});
  *output = out.str() + err.str();
  return status;
}

TEST(Win32Env, CodesAreTheSystemsValues) {
  struct Case {
    unsigned long error;
    int code;
  } cases[] = {
      {ERROR_FILE_NOT_FOUND, 2},
      {ERROR_PATH_NOT_FOUND, 3},
      {ERROR_ACCESS_DENIED, 5},
      {ERROR_SHARING_VIOLATION, 32},
      {ERROR_FILE_EXISTS, 80},
      {ERROR_DISK_FULL, 112},
      {ERROR_IO_DEVICE, 1117},
      {ERROR_LOCK_VIOLATION, 33},
      {ERROR_BAD_NETPATH, 53},
      // Values that mean what a code of the table means read as that code.
      {ERROR_HANDLE_DISK_FULL, 112},
      {ERROR_ALREADY_EXISTS, 80},
      {ERROR_NO_DATA, 109},
      {ERROR_OUTOFMEMORY, 8},
      // A failure that left no value is not success.
      {ERROR_SUCCESS, 1117},
  };
  for (const Case& c : cases) EXPECT_EQ(IoResultFromWin32Error(c.error), c.code) << c.error;
}

TEST(Win32Env, PathForms) {
  std::wstring wide;
  EXPECT_TRUE(Win32Path("C:\\data\\M\xC3\xBCller.csv", &wide));
  EXPECT_EQ(wide, L"C:\\data\\M\u00FCller.csv");

  const std::string longName(300, 'a');
  EXPECT_TRUE(Win32Path("C:\\data/" + longName, &wide));
  EXPECT_EQ(wide, L"\\\\?\\C:\\data\\" + std::wstring(300, L'a'));
  EXPECT_TRUE(Win32Path("\\\\server\\share\\" + longName, &wide));
  EXPECT_EQ(wide, L"\\\\?\\UNC\\server\\share\\" + std::wstring(300, L'a'));
  EXPECT_TRUE(Win32Path("\\\\?\\C:\\" + longName, &wide));
  EXPECT_EQ(wide, L"\\\\?\\C:\\" + std::wstring(300, L'a'));

  EXPECT_FALSE(Win32Path("C:\\bad\xC3(.csv", &wide));
}

// Removes folders made one inside the other, deepest first, with the files
// in them: the standard library's remove_all cannot reach that deep here.
class DeepFolders {
 public:
  DeepFolders() = default;
  DeepFolders(const DeepFolders&) = delete;
  DeepFolders& operator=(const DeepFolders&) = delete;
  ~DeepFolders() {
    for (auto it = folders_.rbegin(); it != folders_.rend(); ++it) {
      WIN32_FIND_DATAW found;
      HANDLE search = ::FindFirstFileW((*it + L"\\*").c_str(), &found);
      if (search != INVALID_HANDLE_VALUE) {
        do {
          if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            ::DeleteFileW((*it + L"\\" + found.cFileName).c_str());
          }
        } while (::FindNextFileW(search, &found));
        ::FindClose(search);
      }
      ::RemoveDirectoryW(it->c_str());
    }
  }
  bool Make(const std::string& folder) {
    std::wstring wide;
    if (!Win32Path(folder, &wide) || !::CreateDirectoryW(wide.c_str(), nullptr)) return false;
    folders_.push_back(wide);
    return true;
  }

 private:
  std::vector<std::wstring> folders_;
};

TEST(Win32Env, RepairsAFileDeeperThanTheClassicPathLimit) {
  TempDir dir;
  DeepFolders deep;
  std::string folder = dir.str();
  while (folder.size() < 300) {
    folder += "\\" + std::string(40, 'f');
    ASSERT_TRUE(deep.Make(folder)) << ::GetLastError();
  }
  const std::string source = folder + "\\run.csv";
  {
    std::wstring wide;
    ASSERT_TRUE(Win32Path(source, &wide));
    HANDLE h = ::CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ::WriteFile(h, kSmallSource.data(), static_cast<DWORD>(kSmallSource.size()), &written, nullptr);
    ::CloseHandle(h);
  }
  std::string output;
  EXPECT_EQ(RunTool({source}, &output), 0) << output;
  std::wstring corrected;
  ASSERT_TRUE(Win32Path(folder + "\\runFIXED.csv", &corrected));
  HANDLE h = ::CreateFileW(corrected.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << ::GetLastError();
  std::string bytes(kSmallCorrected.size() + 16, '\0');
  DWORD read = 0;
  ::ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
  ::CloseHandle(h);
  bytes.resize(read);
  EXPECT_EQ(bytes, kSmallCorrected);
}

TEST(Win32Env, ReadOnlySourceGivesReadOnlyCorrectedFileThatIsNotReplaced) {
  TempDir dir;
  const std::string source = dir / "run.csv";
  const std::string corrected = dir / "runFIXED.csv";
  WriteFile(source, kSmallSource);
  std::wstring wide;
  ASSERT_TRUE(Win32Path(source, &wide));
  ASSERT_TRUE(::SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY));

  std::string output;
  EXPECT_EQ(RunTool({source}, &output), 0) << output;
  EXPECT_EQ(ReadFile(corrected), kSmallCorrected);
  EXPECT_NE(Attributes(corrected) & FILE_ATTRIBUTE_READONLY, 0u);

  // As on a copy made read-only: a second run may not replace it.
  EXPECT_NE(RunTool({source}, &output), 0);
  EXPECT_NE(output.find("Cannot create " + corrected + ", IOResult = 5"), std::string::npos)
      << output;
  EXPECT_EQ(ReadFile(corrected), kSmallCorrected);
  EXPECT_EQ(dir.Names(), (std::set<std::string>{"run.csv", "runFIXED.csv"}));

  // Left writable, so that the folder can be removed.
  ::SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
  ASSERT_TRUE(Win32Path(corrected, &wide));
  ::SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace
}  // namespace t310
