// Runs on a POSIX system where only the folder's mode bits stand in the way.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "recording_progress.h"
#include "repair_run.h"
#include "run_fixture.h"
#include "test_files.h"
#include "unix_time.h"

namespace t310 {
namespace {

using test::kSource;
using test::RecordingProgress;
using test::TempDir;
using test::WriteFile;
using ::testing::ElementsAre;

class RepairRunPosixTest : public ::testing::Test {
 protected:
  RunResult Run(const std::string& path) {
    RepairEngine engine;
    return engine.ProcessFile(path, echo, progress);
  }

  TempDir dir;
  EchoSettings echo{.Time = {0, "."}};
  RecordingProgress progress{true};
};

TEST_F(RepairRunPosixTest, ReadOnlyFolder) {
  if (::geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
  ASSERT_EQ(::mkdir((dir / "ro").c_str(), 0755), 0);
  WriteFile(dir / "ro/run.csv", kSource);
  ASSERT_EQ(::chmod((dir / "ro").c_str(), 0555), 0);

  EXPECT_EQ(Run(dir / "ro/run.csv").Outcome, RunOutcome::Refused);

  ::chmod((dir / "ro").c_str(), 0755);
  EXPECT_THAT(progress.warnings,
              ElementsAre("Cannot create " + dir / "ro/runFIXED.csv" + ", IOResult = 5"));
}

}  // namespace
}  // namespace t310
