// The PATH value edited in the registry, on a scratch key of the test's own
// (HKCU\Software\T310 Correx tests\...): the bytes, the type and the name as
// RegQueryValueExW and RegEnumValueW give them back.
#include "path_value_win32.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "path_list.h"
#include "path_test_values.h"
#include "raw_registry_value_win32.h"

namespace t310 {
namespace {

const std::wstring kFolder = L"C:\\Program Files\\T310 Correx\\bin";

class PathValueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    keyName_ =
        L"Software\\T310 Correx tests\\PathValue-" + std::to_wstring(::GetCurrentProcessId());
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, keyName_.c_str(), 0, nullptr,
                                REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &key_, nullptr),
              ERROR_SUCCESS);
    // A neighbour that no edit may touch.
    Set(L"TEMP", {REG_EXPAND_SZ, TextBytes(L"%USERPROFILE%\\AppData\\Local\\Temp", 1)});
  }
  void TearDown() override {
    if (key_ != nullptr) ::RegCloseKey(key_);
    ::RegDeleteTreeW(HKEY_CURRENT_USER, keyName_.c_str());
    ::RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\T310 Correx tests");
  }

  void Set(const wchar_t* name, const RawValue& value) {
    ASSERT_EQ(WriteRawValue(key_, name, value), ERROR_SUCCESS);
  }
  std::optional<RawValue> Get(const wchar_t* name) { return ReadRawValue(key_, name); }
  std::set<std::wstring> Names() {
    std::set<std::wstring> names;
    wchar_t name[256];
    for (DWORD i = 0;; ++i) {
      DWORD length = 256;
      if (::RegEnumValueW(key_, i, name, &length, nullptr, nullptr, nullptr, nullptr) !=
          ERROR_SUCCESS) {
        return names;
      }
      names.emplace(name, length);
    }
  }
  void ExpectNeighbourUntouched() {
    EXPECT_EQ(Get(L"TEMP"),
              (RawValue{REG_EXPAND_SZ, TextBytes(L"%USERPROFILE%\\AppData\\Local\\Temp", 1)}));
  }

  std::wstring keyName_;
  HKEY key_ = nullptr;
};

// Of any length, either text type, with no, one or two terminating nulls and
// the name in any case: the add puts in exactly the folder and its ';', the
// removal gives back every byte.
TEST_F(PathValueTest, EditKeepsTypeNameAndEveryOtherByte) {
  const wchar_t* const names[] = {L"Path", L"PATH", L"path"};
  int n = 0;
  for (const std::size_t length :
       {std::size_t{0}, std::size_t{500}, std::size_t{1010}, std::size_t{1100}, std::size_t{4000},
        kMaxPathLength - kFolder.size() - 1}) {
    for (const DWORD type : {REG_SZ, REG_EXPAND_SZ}) {
      for (const std::size_t nulls : {0, 1, 2}) {
        const PathShape shape = n % 2 ? PathShape::kTrailingSemicolon : PathShape::kPlain;
        const wchar_t* name = names[n++ % 3];
        const std::wstring before = RealisticPath(length, shape);
        const RawValue original{type, TextBytes(before, nulls)};
        Set(name, original);
        SCOPED_TRACE(::testing::Message()
                     << "length " << length << ", type " << type << ", " << nulls << " nulls");

        PathValueOutcome outcome = AddFolderToPathValue(key_, kFolder);
        EXPECT_EQ(outcome.status, PathValueStatus::kChanged) << outcome.error;
        EXPECT_EQ(Get(name),
                  (RawValue{type, TextBytes(ExpectedPathWithFolder(before, kFolder), nulls)}));
        EXPECT_EQ(Names(), (std::set<std::wstring>{L"TEMP", name}));

        outcome = RemoveFolderFromPathValue(key_, kFolder, false);
        EXPECT_EQ(outcome.status, PathValueStatus::kChanged) << outcome.error;
        EXPECT_EQ(Get(name), original);
        EXPECT_EQ(Names(), (std::set<std::wstring>{L"TEMP", name}));
        ExpectNeighbourUntouched();
        ASSERT_EQ(::RegDeleteValueW(key_, name), ERROR_SUCCESS);
      }
    }
  }
}

TEST_F(PathValueTest, FolderAlreadyThereOrNotThereLeavesTheValue) {
  const RawValue there{REG_SZ,
                       TextBytes(L"C:\\Windows;c:\\program files\\t310 correx\\BIN\\;D:\\x", 1)};
  Set(L"Path", there);
  EXPECT_EQ(AddFolderToPathValue(key_, kFolder).status, PathValueStatus::kUnchanged);
  EXPECT_EQ(Get(L"Path"), there);

  const RawValue notThere{REG_EXPAND_SZ, TextBytes(L"%SystemRoot%\\system32;", 1)};
  Set(L"Path", notThere);
  for (const bool deleteIfEmpty : {false, true}) {
    EXPECT_EQ(RemoveFolderFromPathValue(key_, kFolder, deleteIfEmpty).status,
              PathValueStatus::kUnchanged);
    EXPECT_EQ(Get(L"Path"), notThere);
  }
}

// No PATH value: the add makes one as Windows does; the removal deletes it
// again only when asked to.
TEST_F(PathValueTest, MissingValueIsMadeAndDeletedOnlyWhenAsked) {
  EXPECT_EQ(RemoveFolderFromPathValue(key_, kFolder, true).status, PathValueStatus::kUnchanged);
  EXPECT_EQ(Names(), std::set<std::wstring>{L"TEMP"});

  for (const bool deleteIfEmpty : {true, false}) {
    EXPECT_EQ(AddFolderToPathValue(key_, kFolder).status, PathValueStatus::kCreated);
    EXPECT_EQ(Names(), (std::set<std::wstring>{L"TEMP", L"Path"}));
    EXPECT_EQ(Get(L"Path"), (RawValue{REG_EXPAND_SZ, TextBytes(kFolder, 1)}));
    EXPECT_EQ(RemoveFolderFromPathValue(key_, kFolder, deleteIfEmpty).status,
              PathValueStatus::kChanged);
    if (deleteIfEmpty) {
      EXPECT_EQ(Names(), std::set<std::wstring>{L"TEMP"});
    } else {
      EXPECT_EQ(Get(L"Path"), (RawValue{REG_EXPAND_SZ, TextBytes(L"", 1)}));
    }
  }
  // Left with other folders, it stays whatever was asked.
  Set(L"Path", {REG_EXPAND_SZ, TextBytes(L"D:\\x;" + kFolder, 1)});
  EXPECT_EQ(RemoveFolderFromPathValue(key_, kFolder, true).status, PathValueStatus::kChanged);
  EXPECT_EQ(Get(L"Path"), (RawValue{REG_EXPAND_SZ, TextBytes(L"D:\\x", 1)}));
  ExpectNeighbourUntouched();
}

// A value that cannot be edited as text is refused with a reason, and not a
// byte of it changes.
TEST_F(PathValueTest, ValueThatIsNotPlainTextIsRefusedUntouched) {
  struct Case {
    const char* what;
    RawValue value;
    bool refusedForRemoval;
  };
  const std::vector<BYTE> odd = {'C', 0, ':'};
  const DWORD number = 5;
  const Case cases[] = {
      {"a list of texts", {REG_MULTI_SZ, TextBytes(L"C:\\x;" + kFolder, 2)}, true},
      {"binary", {REG_BINARY, TextBytes(L"C:\\x;" + kFolder, 1)}, true},
      {"a number",
       {REG_DWORD, std::vector<BYTE>(reinterpret_cast<const BYTE*>(&number),
                                     reinterpret_cast<const BYTE*>(&number) + sizeof number)},
       true},
      {"a null inside", {REG_SZ, TextBytes(std::wstring(L"C:\\x\0;", 6) + kFolder, 1)}, true},
      {"half a character", {REG_EXPAND_SZ, odd}, true},
      // Only an add could be swallowed by the quote, or pass the limit.
      {"a quote never closed", {REG_SZ, TextBytes(L"C:\\x;\"D:\\y", 1)}, false},
      {"32,767 characters",
       {REG_EXPAND_SZ, TextBytes(RealisticPath(kMaxPathLength, PathShape::kPlain), 1)},
       false},
      {"one character short of room",
       {REG_SZ, TextBytes(RealisticPath(kMaxPathLength - kFolder.size(), PathShape::kPlain), 1)},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Set(L"Path", c.value);
    const PathValueOutcome added = AddFolderToPathValue(key_, kFolder);
    EXPECT_EQ(added.status, PathValueStatus::kFailed);
    EXPECT_FALSE(added.error.empty());
    EXPECT_EQ(Get(L"Path"), c.value);
    const PathValueOutcome removed = RemoveFolderFromPathValue(key_, kFolder, true);
    EXPECT_EQ(removed.status,
              c.refusedForRemoval ? PathValueStatus::kFailed : PathValueStatus::kUnchanged);
    EXPECT_EQ(removed.error.empty(), !c.refusedForRemoval);
    EXPECT_EQ(Get(L"Path"), c.value);
  }
  ExpectNeighbourUntouched();
}

// The entry as a user may have written it again by hand: with an environment
// variable (expanded only in a REG_EXPAND_SZ value, as Windows does), with
// '/', doubled. The add finds it there, the removal takes every one of them.
TEST_F(PathValueTest, EntryRewrittenByHandIsItsFolder) {
  ASSERT_TRUE(::SetEnvironmentVariableW(L"T310_PATH_TEST_ROOT", L"C:\\Program Files"));
  struct Case {
    const char* what;
    DWORD type;
    std::wstring text;
    std::wstring removed;  // the text after the removal, or the text itself
  };
  const Case cases[] = {
      {"a variable", REG_EXPAND_SZ, L"A;%T310_PATH_TEST_ROOT%\\T310 Correx\\bin;B", L"A;B"},
      {"a variable, not expanded", REG_SZ, L"A;%T310_PATH_TEST_ROOT%\\T310 Correx\\bin;B",
       L"A;%T310_PATH_TEST_ROOT%\\T310 Correx\\bin;B"},
      {"slashes", REG_SZ, L"A;C:/Program Files/T310 Correx/bin/", L"A"},
      {"twice", REG_EXPAND_SZ, L"A;" + kFolder + L";B;%T310_PATH_TEST_ROOT%\\t310 correx\\BIN\\;C",
       L"A;B;C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RawValue original{c.type, TextBytes(c.text, 1)};
    const bool names = c.removed != c.text;
    Set(L"Path", original);
    EXPECT_EQ(AddFolderToPathValue(key_, kFolder).status,
              names ? PathValueStatus::kUnchanged : PathValueStatus::kChanged);
    Set(L"Path", original);
    EXPECT_EQ(RemoveFolderFromPathValue(key_, kFolder, false).status,
              names ? PathValueStatus::kChanged : PathValueStatus::kUnchanged);
    EXPECT_EQ(Get(L"Path"), (RawValue{c.type, TextBytes(c.removed, 1)}));
  }
  ::SetEnvironmentVariableW(L"T310_PATH_TEST_ROOT", nullptr);
  ExpectNeighbourUntouched();
}

// An 8.3 name of the folder, where the file system gives it one.
TEST_F(PathValueTest, ShortNameOfTheFolderIsItsFolder) {
  wchar_t temp[MAX_PATH + 1];
  ASSERT_GT(::GetTempPathW(MAX_PATH + 1, temp), 0u);
  const std::wstring root =
      std::wstring(temp) + L"T310 Correx path test " + std::to_wstring(::GetCurrentProcessId());
  const std::wstring folder = root + L"\\Program Files bin";
  ASSERT_TRUE(::CreateDirectoryW(root.c_str(), nullptr)) << ::GetLastError();
  ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr)) << ::GetLastError();
  wchar_t shortName[MAX_PATH + 1];
  const DWORD length = ::GetShortPathNameW(folder.c_str(), shortName, MAX_PATH + 1);
  const std::wstring shortFolder(shortName, length > 0 && length <= MAX_PATH ? length : 0);
  if (shortFolder.empty() || shortFolder.find(L'~') == std::wstring::npos) {
    ::RemoveDirectoryW(folder.c_str());
    ::RemoveDirectoryW(root.c_str());
    GTEST_SKIP() << "this file system gives the folder no 8.3 name";
  }
  Set(L"Path", {REG_SZ, TextBytes(L"A;" + shortFolder + L";B", 1)});
  EXPECT_EQ(AddFolderToPathValue(key_, folder).status, PathValueStatus::kUnchanged);
  EXPECT_EQ(RemoveFolderFromPathValue(key_, folder, false).status, PathValueStatus::kChanged);
  EXPECT_EQ(Get(L"Path"), (RawValue{REG_SZ, TextBytes(L"A;B", 1)}));
  EXPECT_TRUE(::RemoveDirectoryW(folder.c_str()));
  EXPECT_TRUE(::RemoveDirectoryW(root.c_str()));
}

}  // namespace
}  // namespace t310
