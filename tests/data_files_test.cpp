// The files a batch runs: folders walked on the real file system (names in
// any case and script, their order, corrected files, links, folders that
// cannot be listed) and names given outright.
#include "data_files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "env.h"
#include "io_result.h"
#include "test_files.h"

namespace t310 {
namespace {

using test::PathOf;
using test::TempDir;
using test::WriteFile;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// A folder tree in a temporary folder, its paths written with "/" and made
// with the platform's delimiter.
class DataFilesTest : public ::testing::Test {
 protected:
  // The path of rel under the temporary folder, "" for the folder itself.
  std::string At(const std::string& rel) const {
    const char delimiter = PathDelimiters().front();
    std::string path = root.str();
    if (rel.empty()) return path;
    path += delimiter;
    for (char c : rel) path += c == '/' ? delimiter : c;
    return path;
  }
  void Folder(const std::string& rel) { std::filesystem::create_directories(PathOf(At(rel))); }
  // A file, and the folders it lies in.
  void File(const std::string& rel) {
    if (rel.find('/') != std::string::npos) Folder(rel.substr(0, rel.rfind('/')));
    WriteFile(At(rel), "x");
  }

  // Each item as its path, and its code where it failed.
  static std::vector<std::string> Listed(const std::vector<BatchItem>& items) {
    std::vector<std::string> out;
    for (const BatchItem& item : items) {
      out.push_back(item.ErrorCode == 0 ? item.Path
                                        : item.Path + " (" + std::to_string(item.ErrorCode) + ")");
    }
    return out;
  }
  std::vector<std::string> Walked(const std::vector<std::string>& args,
                                  NamedFiles named = NamedFiles::AsGiven, Env* env = nullptr) {
    return Listed(CollectDataFiles(args, named, env));
  }

  TempDir root;
};

TEST(IsDataFileNameTest, EndsInCsvInAnyCase) {
  struct Case {
    const char* name;
    bool data;
  } cases[] = {{"run.csv", true},   {"RUN.CSV", true},    {"r.CsV", true},
               {".csv", true},      {"csv", false},       {"run.csv.bak", false},
               {"run.csvx", false}, {"run_csv", false},   {"run.tsv", false},
               {"", false},         {"dir/run.cSv", true}};
  for (const Case& c : cases) EXPECT_EQ(IsDataFileName(c.name), c.data) << c.name;
}

// A folder stands for its data files in the byte order of their names (no
// two of which differ only in case here, for Windows' sake), each
// subfolder's files where the subfolder's name sorts (so "sub" and its files
// come before "sub.csv", though "sub/" sorts after "sub." as a path), names
// in other scripts intact; corrected files and other names are left out.
TEST_F(DataFilesTest, FolderGivesItsDataFilesInByteOrderDepthFirst) {
  for (const char* rel :
       {"b.csv", "A.CSV", "Z.csv", "c.CsV", "D.Csv", "sub.csv", "notes.txt", "run.csv.bak",
        "runFIXED.csv", "A FIXED copy.csv", "sub/z.csv", "sub/y.txt", "sub/deeper/k.CSV",
        "sub/deeper/kFIXED.csv", "corrected FIXED/r.csv", "empty.csv/.keep",
        "\xC3\xA9t\xC3\xA9.csv", "\xCE\xA9\xCE\xBC\xCE\xB5\xCE\xB3\xCE\xB1.csv",
        "\xD0\x96\xD1\x83\xD1\x80\xD0\xBD\xD0\xB0\xD0\xBB/\xD1\x8F.csv"}) {
    File(rel);
  }
  Folder("nothing here");

  EXPECT_THAT(Walked({At("")}),
              ElementsAre(At("A.CSV"), At("D.Csv"), At("Z.csv"), At("b.csv"), At("c.CsV"),
                          At("sub/deeper/k.CSV"), At("sub/z.csv"), At("sub.csv"),
                          At("\xC3\xA9t\xC3\xA9.csv"),                         // é (C3)
                          At("\xCE\xA9\xCE\xBC\xCE\xB5\xCE\xB3\xCE\xB1.csv"),  // Ω (CE)
                          At("\xD0\x96\xD1\x83\xD1\x80\xD0\xBD\xD0\xB0\xD0\xBB/\xD1\x8F.csv")));
}

// A named folder that ends in a delimiter gets none added; one named twice
// is walked twice, in the order of the names.
TEST_F(DataFilesTest, NamedFolderEndingInADelimiter) {
  Folder("d");
  File("d/a.csv");
  const std::string named = At("d") + PathDelimiters().front();

  EXPECT_THAT(Walked({named, At("d")}), ElementsAre(named + "a.csv", At("d/a.csv")));
}

// Names given outright: t310fix takes a file whatever its name (the run then
// refuses a corrected file, or reports a missing one, as for any file); a
// drop takes only data files' names. Folders among them stand for their
// files in their place.
TEST_F(DataFilesTest, NamedFilesAsGivenOrOnlyDataFiles) {
  File("notes.txt");
  File("runFIXED.csv");
  File("f/x.csv");
  const std::vector<std::string> args = {At("notes.txt"),    At("missing.csv"), At("f"),
                                         At("runFIXED.csv"), At("missing.txt"), ""};

  EXPECT_THAT(Walked(args, NamedFiles::AsGiven),
              ElementsAre(At("notes.txt"), At("missing.csv"), At("f/x.csv"), At("runFIXED.csv"),
                          At("missing.txt"), ""));
  EXPECT_THAT(Walked(args, NamedFiles::DataFiles),
              ElementsAre(At("missing.csv"), At("f/x.csv"), At("runFIXED.csv")));
}

// A folder whose own path holds "FIXED" is walked like any other: its files
// go to the runs, which refuse them with their reason, rather than vanish
// without a word.
TEST_F(DataFilesTest, NamedFolderWhosePathHoldsFixed) {
  File("UNFIXED/a.csv");
  File("UNFIXED/aFIXED.csv");

  EXPECT_THAT(Walked({At("UNFIXED")}), ElementsAre(At("UNFIXED/a.csv")));
}

// A folder that cannot be listed is reported in its place with the code of
// the failure, and the walk goes on; a named one likewise.
TEST_F(DataFilesTest, FolderThatCannotBeListedIsReportedInItsPlace) {
  class FailingList final : public EnvWrapper {
   public:
    FailingList(std::string path) : EnvWrapper(Env::Default()), path_(std::move(path)) {}
    IoStatus ListFolder(const std::string& path, std::vector<FolderEntry>* entries) override {
      if (path == path_) return {kIoDeviceError};
      return EnvWrapper::ListFolder(path, entries);
    }

   private:
    std::string path_;
  };
  File("a.csv");
  File("m/b.csv");
  File("z.csv");
  FailingList sub(At("m"));
  FailingList named(At(""));

  EXPECT_THAT(
      Walked({At("")}, NamedFiles::AsGiven, &sub),
      ElementsAre(At("a.csv"), At("m") + " (" + std::to_string(kIoDeviceError) + ")", At("z.csv")));
  EXPECT_THAT(Walked({At(""), At("z.csv")}, NamedFiles::DataFiles, &named),
              ElementsAre(At("") + " (" + std::to_string(kIoDeviceError) + ")", At("z.csv")));
}

// Links below a named folder: one to a file counts as that file, one to a
// folder is not followed (as find does), one that leads nowhere is left
// out; a named link to a folder is followed. Where the system will not make
// links for this user, the test says so.
TEST_F(DataFilesTest, LinksToFoldersAreFollowedOnlyWhenNamed) {
  const TempDir elsewhere;
  WriteFile(elsewhere / "outside.csv", "x");
  std::filesystem::create_directories(PathOf(elsewhere / "f"));
  WriteFile(elsewhere / "f/d.csv", "x");
  Folder("w");
  File("w/plain.csv");
  std::error_code ec;
  std::filesystem::create_symlink(PathOf(elsewhere / "outside.csv"), PathOf(At("w/file link.csv")),
                                  ec);
  if (!ec) {
    std::filesystem::create_directory_symlink(PathOf(elsewhere / "f"), PathOf(At("w/folder link")),
                                              ec);
  }
  if (!ec) {
    std::filesystem::create_symlink(PathOf(elsewhere / "gone.csv"), PathOf(At("w/broken.csv")), ec);
  }
  if (ec) GTEST_SKIP() << "no symbolic links here: " << ec.message();

  EXPECT_THAT(Walked({At("w")}), ElementsAre(At("w/file link.csv"), At("w/plain.csv")));
  EXPECT_THAT(Walked({At("w/folder link")}), ElementsAre(At("w/folder link/d.csv")));
}

// A tree many folders deep.
TEST_F(DataFilesTest, DeepTree) {
  std::string rel = "t";
  std::vector<std::string> expected;
  for (int level = 0; level < 40; ++level) {
    Folder(rel);
    File(rel + "/f.csv");
    expected.push_back(At(rel + "/f.csv"));
    rel += "/t";
  }
  // Each folder's "f.csv" sorts before its "t".
  EXPECT_THAT(Walked({At("t")}), ElementsAreArray(expected));
}

}  // namespace
}  // namespace t310
