// The Windows file-access layer's own rules: its codes, its path forms, and
// what a read-only source and a long path do to a run.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cli.h"
#include "data_files.h"
#include "env_win32.h"
#include "process_setup.h"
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
  // Folders in top, one in the other, until the path of the deepest is past
  // the classic limit; that path, or "" when one cannot be made.
  std::string MakePastTheClassicLimit(const std::string& top) {
    std::string folder = top;
    while (folder.size() < 300) {
      folder += "\\" + std::string(40, 'f');
      if (!Make(folder)) return "";
    }
    return folder;
  }

 private:
  std::vector<std::wstring> folders_;
};

// Writes bytes to a new file at path, however long.
bool MakeFile(const std::string& path, std::string_view bytes) {
  std::wstring wide;
  if (!Win32Path(path, &wide)) return false;
  HANDLE h = ::CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  ::CloseHandle(h);
  return ok && written == bytes.size();
}

TEST(Win32Env, RepairsAFileDeeperThanTheClassicPathLimit) {
  TempDir dir;
  DeepFolders deep;
  const std::string folder = deep.MakePastTheClassicLimit(dir.str());
  ASSERT_NE(folder, "") << ::GetLastError();
  const std::string source = folder + "\\run.csv";
  ASSERT_TRUE(MakeFile(source, kSmallSource)) << ::GetLastError();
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

// A junction at link to the folder target (a full path), made as mklink /J
// makes one: an empty folder given a mount point's reparse data.
bool MakeJunction(const std::string& link, const std::string& target) {
  std::wstring wideLink, wideTarget;
  if (!WideFromUtf8(link, &wideLink) || !WideFromUtf8(target, &wideTarget) ||
      !::CreateDirectoryW(wideLink.c_str(), nullptr)) {
    return false;
  }
  const std::wstring substitute = L"\\??\\" + wideTarget;
  // Tag, data length and a reserved word; then the two names' offsets and
  // lengths in bytes, and the names, each ended by a null.
  std::vector<unsigned char> buffer(16 + (substitute.size() + wideTarget.size() + 2) * 2);
  auto put16 = [&buffer](std::size_t at, std::size_t value) {
    buffer[at] = static_cast<unsigned char>(value & 0xff);
    buffer[at + 1] = static_cast<unsigned char>(value >> 8);
  };
  const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
  std::memcpy(buffer.data(), &tag, 4);
  put16(4, buffer.size() - 8);
  put16(8, 0);
  put16(10, substitute.size() * 2);
  put16(12, (substitute.size() + 1) * 2);
  put16(14, wideTarget.size() * 2);
  std::memcpy(buffer.data() + 16, substitute.c_str(), (substitute.size() + 1) * 2);
  std::memcpy(buffer.data() + 16 + (substitute.size() + 1) * 2, wideTarget.c_str(),
              (wideTarget.size() + 1) * 2);
  HANDLE h = ::CreateFileW(wideLink.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD returned = 0;
  const bool made =
      ::DeviceIoControl(h, FSCTL_SET_REPARSE_POINT, buffer.data(),
                        static_cast<DWORD>(buffer.size()), nullptr, 0, &returned, nullptr) != 0;
  ::CloseHandle(h);
  if (!made) ::RemoveDirectoryW(wideLink.c_str());
  return made;
}

// A folder walk below the classic path limit's reach: paths keep the
// folder's delimiter and come back whole.
TEST(Win32Env, WalksAFolderDeeperThanTheClassicPathLimit) {
  TempDir dir;
  DeepFolders deep;
  const std::string folder = deep.MakePastTheClassicLimit(dir.str());
  ASSERT_NE(folder, "") << ::GetLastError();
  ASSERT_TRUE(MakeFile(folder + "\\run.csv", kSmallSource));
  ASSERT_TRUE(MakeFile(dir / "a.csv", kSmallSource));

  const std::vector<BatchItem> items = CollectDataFiles({dir.str()}, NamedFiles::AsGiven);

  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].Path, dir.str() + "\\a.csv");
  EXPECT_EQ(items[1].Path, folder + "\\run.csv");
  EXPECT_EQ(items[1].ErrorCode, 0);
}

// A junction or a symbolic link to a folder below a named folder is not
// walked into; named itself, it is.
TEST(Win32Env, LinksToFoldersAreNotFollowedBelowANamedFolder) {
  TempDir root, elsewhere;
  WriteFile(elsewhere / "d.csv", "x");
  WriteFile(root / "a.csv", "x");
  WriteFile(root / "z.csv", "x");
  std::vector<std::string> links;
  if (MakeJunction(root / "junction", elsewhere.str())) links.push_back(root / "junction");
  std::wstring link, target;
  if (WideFromUtf8(root / "symlink", &link) && WideFromUtf8(elsewhere.str(), &target) &&
      ::CreateSymbolicLinkW(
          link.c_str(), target.c_str(),
          SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) &&
      ::GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES) {
    // (Wine 8 reports success and makes nothing.)
    links.push_back(root / "symlink");
  }
  if (links.empty()) {
    GTEST_SKIP() << "neither a junction nor a symbolic link to a folder can be made here (Wine 8 "
                    "supports no reparse point)";
  }

  std::vector<std::string> walked;
  for (const BatchItem& item : CollectDataFiles({root.str()}, NamedFiles::AsGiven)) {
    walked.push_back(item.Path);
  }
  EXPECT_EQ(walked, (std::vector<std::string>{root / "a.csv", root / "z.csv"}));
  for (const std::string& named : links) {
    SCOPED_TRACE(named);
    const std::vector<BatchItem> items = CollectDataFiles({named}, NamedFiles::AsGiven);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].Path, named + "\\d.csv");
  }
  for (const std::string& made : links) {
    std::wstring wide;
    if (WideFromUtf8(made, &wide)) ::RemoveDirectoryW(wide.c_str());
  }
}

// The list of temporary files the control handler removes, filled and
// emptied by many threads at once as parallel runs do: it takes as many
// files as it says, refuses one more, and every place comes free again.
TEST(Win32Env, TemporaryFilesRegisteredOnManyThreadsAtOnce) {
  constexpr int kThreads = 16;
  constexpr int kEach = static_cast<int>(kMostTemporaryFiles) / kThreads;
  auto name = [](int thread, int n) {
    return "C:\\nowhere\\.t310correx-test-" + std::to_string(thread) + "-" + std::to_string(n);
  };
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    std::atomic<int> refused{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        for (int n = kEach; n < 500; ++n) {
          if (!RegisterTemporaryFile(-1, name(t, n))) ++refused;
          ForgetTemporaryFile(name(t, n));
        }
        for (int n = 0; n < kEach; ++n) {
          if (!RegisterTemporaryFile(-1, name(t, n))) ++refused;
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(refused, 0);
    EXPECT_FALSE(RegisterTemporaryFile(-1, "C:\\nowhere\\one too many"));
    for (int t = 0; t < kThreads; ++t) {
      for (int n = 0; n < kEach; ++n) ForgetTemporaryFile(name(t, n));
    }
  }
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
