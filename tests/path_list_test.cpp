#include "path_list.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "path_test_values.h"

namespace t310 {
namespace {

const std::wstring kFolder = L"C:\\Program Files\\T310 Correx\\bin";

std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}

TEST(PathEntryNamesFolder, Table) {
  struct Case {
    std::wstring entry;
    bool names;
  };
  const Case cases[] = {
      {kFolder, true},
      {L"c:\\PROGRAM FILES\\t310 correx\\BIN", true},
      {kFolder + L"\\", true},
      {kFolder + L"\\\\", true},
      {L"\"" + kFolder + L"\"", true},
      {L"\"C:\\Program Files\"\\T310 Correx\\bin", true},  // quotes anywhere are dropped
      {kFolder + L"2", false},
      {L"C:\\Program Files\\T310 Correx", false},
      {L" " + kFolder, false},  // a space is part of the name
      {kFolder + L" ", false},
      // Windows takes '/' for '\\'.
      {L"C:/Program Files/T310 Correx/bin", true},
      {L"c:/program files\\t310 correx/bin/", true},
      {L"C:/Program Files/T310 Correx", false},
      {L"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PathEntryNamesFolder(c.entry, kFolder), c.names) << Narrow(c.entry);
  }
  // Letters beyond A to Z match only as they are.
  EXPECT_TRUE(PathEntryNamesFolder(L"C:\\Mess\u00e4pparate\\BIN", L"c:\\mess\u00e4pparate\\bin"));
  EXPECT_FALSE(PathEntryNamesFolder(L"C:\\MESS\u00c4PPARATE\\bin", L"C:\\Mess\u00e4pparate\\bin"));
  // No folder is named by nothing, or by backslashes alone.
  EXPECT_FALSE(PathEntryNamesFolder(L"", L""));
  EXPECT_FALSE(PathEntryNamesFolder(L"\\", L"\\\\"));
}

// A resolver stands in for Windows' reading of an entry: both the entry and
// the folder are resolved, without their quotes, before they are compared.
std::wstring ResolveTestEntry(std::wstring_view text) {
  if (text == L"%T%\\bin") return kFolder;
  if (text == L"C:\\PROGRA~1\\T310CO~1") return L"C:\\Program Files\\T310 Correx";
  return std::wstring(text);
}

TEST(PathEntryNamesFolder, ResolvesEntryAndFolder) {
  EXPECT_TRUE(PathEntryNamesFolder(L"%T%\\bin", kFolder, ResolveTestEntry));
  EXPECT_TRUE(PathEntryNamesFolder(L"\"%T%\\bin\"", kFolder, ResolveTestEntry));
  EXPECT_TRUE(PathEntryNamesFolder(kFolder, L"%T%\\bin", ResolveTestEntry));
  EXPECT_TRUE(PathEntryNamesFolder(L"C:\\PROGRA~1\\T310CO~1", L"C:\\Program Files\\T310 Correx\\",
                                   ResolveTestEntry));
  EXPECT_FALSE(PathEntryNamesFolder(L"%T%\\bin", kFolder));
  EXPECT_FALSE(PathEntryNamesFolder(L"%T%\\bin2", kFolder, ResolveTestEntry));
}

struct EditCase {
  std::wstring before;
  std::wstring folder;
  std::wstring after;
  PathEdit result;
};

TEST(AddFolderToPath, Table) {
  const std::wstring quotedSemicolon = L"\"D:\\Lab;Data\\bin\"";
  // 32,767 characters with the folder and its ';'.
  const std::wstring fits(kMaxPathLength - kFolder.size() - 1, L'x');
  const std::wstring fitsTrailing = std::wstring(kMaxPathLength - kFolder.size() - 2, L'x') + L";";
  const std::wstring tooLong(40000, L'x');
  const EditCase cases[] = {
      {L"", kFolder, kFolder, PathEdit::kChanged},
      {L"C:\\Windows", kFolder, L"C:\\Windows;" + kFolder, PathEdit::kChanged},
      // A trailing ';' stays the value's last character.
      {L"C:\\Windows;", kFolder, L"C:\\Windows;" + kFolder + L";", PathEdit::kChanged},
      {L";", kFolder, L";" + kFolder + L";", PathEdit::kChanged},
      {L"A;;B", kFolder, L"A;;B;" + kFolder, PathEdit::kChanged},
      {L"A; ", kFolder, L"A; ;" + kFolder, PathEdit::kChanged},
      {L"%SystemRoot%\\system32;%SystemRoot%", kFolder,
       L"%SystemRoot%\\system32;%SystemRoot%;" + kFolder, PathEdit::kChanged},
      // On it already, in another spelling: nothing added.
      {L"A;c:\\program files\\t310 correx\\BIN\\;B", kFolder,
       L"A;c:\\program files\\t310 correx\\BIN\\;B", PathEdit::kUnchanged},
      {L"A;\"" + kFolder + L"\"", kFolder, L"A;\"" + kFolder + L"\"", PathEdit::kUnchanged},
      // Names that only look like it.
      {L"A;" + kFolder + L"2", kFolder, L"A;" + kFolder + L"2;" + kFolder, PathEdit::kChanged},
      {L"C:\\Program Files\\T310 Correx", kFolder, L"C:\\Program Files\\T310 Correx;" + kFolder,
       PathEdit::kChanged},
      {L"\"" + kFolder + L";C:\\x\"", kFolder, L"\"" + kFolder + L";C:\\x\";" + kFolder,
       PathEdit::kChanged},
      {quotedSemicolon + L";C:\\c", kFolder, quotedSemicolon + L";C:\\c;" + kFolder,
       PathEdit::kChanged},
      // A folder with a ';' is quoted.
      {L"A", L"D:\\Lab;Data\\bin", L"A;" + quotedSemicolon, PathEdit::kChanged},
      {L"A;" + quotedSemicolon, L"D:\\Lab;Data\\bin", L"A;" + quotedSemicolon,
       PathEdit::kUnchanged},
      // A quote never closed would swallow the folder.
      {L"A;\"C:\\x;B", kFolder, L"A;\"C:\\x;B", PathEdit::kUnclosedQuote},
      {L"\"", kFolder, L"\"", PathEdit::kUnclosedQuote},
      // ...but a value that has the folder is left alone before that matters.
      {kFolder + L";\"C:\\x", kFolder, kFolder + L";\"C:\\x", PathEdit::kUnchanged},
      // Up to the longest value Windows allows, with the ';' added before or
      // after the folder; past it, nothing is added.
      {fits, kFolder, fits + L";" + kFolder, PathEdit::kChanged},
      {fits + L"x", kFolder, fits + L"x", PathEdit::kTooLong},
      {fitsTrailing, kFolder, fitsTrailing + kFolder + L";", PathEdit::kChanged},
      {fitsTrailing + L";", kFolder, fitsTrailing + L";", PathEdit::kTooLong},
      {tooLong, kFolder, tooLong, PathEdit::kTooLong},
      {tooLong + L";" + kFolder, kFolder, tooLong + L";" + kFolder, PathEdit::kUnchanged},
  };
  for (const EditCase& c : cases) {
    std::wstring path = c.before;
    EXPECT_EQ(AddFolderToPath(path, c.folder), c.result) << Narrow(c.before);
    EXPECT_EQ(path, c.after) << Narrow(c.before);
  }
}

TEST(RemoveFolderFromPath, Table) {
  const EditCase cases[] = {
      {kFolder, kFolder, L"", PathEdit::kChanged},
      {L"A;" + kFolder, kFolder, L"A", PathEdit::kChanged},
      {L"A;" + kFolder + L";", kFolder, L"A;", PathEdit::kChanged},
      {kFolder + L";A", kFolder, L"A", PathEdit::kChanged},
      {L"A;" + kFolder + L";B", kFolder, L"A;B", PathEdit::kChanged},
      {L"A;;B;" + kFolder, kFolder, L"A;;B", PathEdit::kChanged},
      {L";;" + kFolder, kFolder, L";", PathEdit::kChanged},
      {L"A;c:\\PROGRAM FILES\\t310 correx\\bin\\", kFolder, L"A", PathEdit::kChanged},
      {L"A;\"" + kFolder + L"\";B", kFolder, L"A;B", PathEdit::kChanged},
      {L"A;\"D:\\Lab;Data\\bin\";B", L"D:\\Lab;Data\\bin", L"A;B", PathEdit::kChanged},
      // Every entry that names it goes, wherever it stands: a user may have
      // doubled it, or spelt it again by hand.
      {kFolder + L";A;" + kFolder, kFolder, L"A", PathEdit::kChanged},
      {L"A;" + kFolder + L";" + kFolder, kFolder, L"A", PathEdit::kChanged},
      {kFolder + L";" + kFolder, kFolder, L"", PathEdit::kChanged},
      {kFolder + L";A;" + kFolder + L";", kFolder, L"A;", PathEdit::kChanged},
      {L"A;" + kFolder + L";B;c:/program files/t310 correx/bin/;C", kFolder, L"A;B;C",
       PathEdit::kChanged},
      {L"A;B", kFolder, L"A;B", PathEdit::kUnchanged},
      {L"", kFolder, L"", PathEdit::kUnchanged},
      {L"A;" + kFolder + L"2", kFolder, L"A;" + kFolder + L"2", PathEdit::kUnchanged},
      {L"\"x;" + kFolder + L"\"", kFolder, L"\"x;" + kFolder + L"\"", PathEdit::kUnchanged},
  };
  for (const EditCase& c : cases) {
    std::wstring path = c.before;
    EXPECT_EQ(RemoveFolderFromPath(path, c.folder), c.result) << Narrow(c.before);
    EXPECT_EQ(path, c.after) << Narrow(c.before);
  }
}

// Of any length and shape, the value after the add is the value before with
// the folder and one ';' put in, and the removal gives back the value before.
TEST(PathEdits, AddThenRemoveGivesBackTheValue) {
  for (const std::size_t length :
       {std::size_t{0}, std::size_t{500}, std::size_t{1010}, std::size_t{1100}, std::size_t{4000},
        kMaxPathLength - kFolder.size() - 1}) {
    for (const PathShape shape : {PathShape::kPlain, PathShape::kTrailingSemicolon}) {
      const std::wstring before = RealisticPath(length, shape);
      ASSERT_EQ(before.size(), length);
      std::wstring path = before;
      ASSERT_EQ(AddFolderToPath(path, kFolder), PathEdit::kChanged) << length;
      EXPECT_EQ(path, ExpectedPathWithFolder(before, kFolder)) << length;
      ASSERT_EQ(RemoveFolderFromPath(path, kFolder), PathEdit::kChanged) << length;
      EXPECT_EQ(path, before) << length;
    }
  }
}

}  // namespace
}  // namespace t310
