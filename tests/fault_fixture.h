// The setting the fault suites share: a temporary folder with the source
// run.csv and the place of its corrected file runFIXED.csv, the progress a
// run reports to, and the corrected file an earlier run left.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "env.h"
#include "fault_env.h"
#include "recording_progress.h"
#include "repair_run.h"
#include "test_files.h"

namespace t310::test {

// What a corrected file of an earlier run holds, to show it is kept.
inline const std::string kEarlier = "corrected by an earlier run\r\n";

class FaultFixture : public ::testing::Test {
 protected:
  // Repairs the source (or path), through env or the real file system.
  RunResult Run(Env* env = nullptr) { return Run(source, env); }
  RunResult Run(const std::string& path, Env* env = nullptr) {
    return RepairEngine(env).ProcessFile(path, echo, progress);
  }

  // The number of the last point of kind op in a clean run of path (the
  // source unless given), read 4096 bytes at a time; the run must repair the
  // file. A corrected file that was not there before is removed again.
  int PointOf(IoOp op) { return PointOf(op, source); }
  int PointOf(IoOp op, const std::string& path) {
    const std::filesystem::path fixed = PathOf(path.substr(0, path.size() - 4) + "FIXED.csv");
    const bool existed = std::filesystem::exists(std::filesystem::symlink_status(fixed));
    CountingEnv clean(4096);
    RecordingProgress p;
    EXPECT_EQ(RepairEngine(&clean).ProcessFile(path, echo, p).Outcome, RunOutcome::Done);
    if (!existed) std::filesystem::remove(fixed);
    return clean.LastPoint(op);
  }

  TempDir dir;
  const std::string source = dir / "run.csv";
  const std::string corrected = dir / "runFIXED.csv";
  // No UTC offset and "." as the system's decimal separator, which the
  // expected files assume.
  EchoSettings echo{.Time = {0, "."}};
  RecordingProgress progress;
};

}  // namespace t310::test
