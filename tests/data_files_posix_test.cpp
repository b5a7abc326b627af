// The walk through folders where POSIX file systems differ from Windows':
// names that differ only in case or are no UTF-8, pipes, and permissions.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "data_files.h"
#include "test_files.h"

namespace t310 {
namespace {

using test::TempDir;
using test::WriteFile;
using ::testing::ElementsAre;

std::vector<std::string> Walked(const std::string& folder) {
  std::vector<std::string> out;
  for (const BatchItem& item : CollectDataFiles({folder}, NamedFiles::AsGiven)) {
    out.push_back(item.ErrorCode == 0 ? item.Path
                                      : item.Path + " (" + std::to_string(item.ErrorCode) + ")");
  }
  return out;
}

// Names in the byte order of their bytes: upper case before lower, bytes
// from 0x80 (here no UTF-8 at all) after both. A pipe with a data file's name
// is no file.
TEST(DataFilesPosixTest, NamesInByteOrderAndOnlyRegularFiles) {
  const TempDir dir;
  for (const char* name : {"b.csv", "a.csv", "A.csv", "B.CSV", "\xff.csv", "\x80.csv", "_.csv"}) {
    WriteFile(dir / name, "x");
  }
  ASSERT_EQ(::mkfifo((dir / "pipe.csv").c_str(), 0600), 0);

  EXPECT_THAT(Walked(dir.str()),
              ElementsAre(dir / "A.csv", dir / "B.CSV", dir / "_.csv", dir / "a.csv", dir / "b.csv",
                          dir / "\x80.csv", dir / "\xff.csv"));
}

// A subfolder the user may not list is reported in its place as access
// denied (5), and the walk goes on past it. Root lists any folder: as root
// the walk runs as user nobody.
TEST(DataFilesPosixTest, UnreadableSubfolder) {
  const TempDir dir;
  WriteFile(dir / "a.csv", "x");
  ASSERT_EQ(::mkdir((dir / "locked").c_str(), 0700), 0);
  WriteFile(dir / "locked/hidden.csv", "x");
  WriteFile(dir / "z.csv", "x");
  ASSERT_EQ(::chmod(dir.str().c_str(), 0755), 0);
  ASSERT_EQ(::chmod((dir / "locked").c_str(), 0), 0);
  const std::vector<std::string> expected = {dir / "a.csv", dir / "locked (5)", dir / "z.csv"};

  if (::geteuid() != 0) {
    const std::vector<std::string> walked = Walked(dir.str());
    ::chmod((dir / "locked").c_str(), 0700);
    EXPECT_EQ(walked, expected);
    return;
  }
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    ::_exit(Walked(dir.str()) == expected ? 0 : 1);
  }
  int status = -1;
  ::waitpid(pid, &status, 0);
  ::chmod((dir / "locked").c_str(), 0700);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "cannot become user nobody (65534)";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the walk as user nobody listed other than expected";
}

}  // namespace
}  // namespace t310
