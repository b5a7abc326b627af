// What a batch says in t310fix and the windows alike: the reps it changes,
// the line that names each file, the time it has taken and has left; and
// the durable write of a whole file that the windows save tables with.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "batch_summary.h"
#include "batch_timing.h"
#include "fault_env.h"
#include "memory_env.h"
#include "output_file.h"

namespace t310 {
namespace {

using namespace std::chrono_literals;

TEST(BatchTextsTest, ChangedRepsAsTheCheckListsThem) {
  const struct {
    std::vector<int> left, right;
    const char* text;
  } cases[] = {
      {{}, {}, ""},
      {{3, 4}, {1, 3, 4}, "left 3-4; right 1, 3-4"},
      {{}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 15}, "right 1-12, 15"},
      {{3, 7}, {}, "left 3, 7"},
      {{99}, {98, 99}, "left 99; right 98-99"},
  };
  for (const auto& c : cases) EXPECT_EQ(ChangedRepsText({c.left, c.right}), c.text);
  EXPECT_EQ(BatchFileLine(37, 300, "2024/03/run.csv"), "File 37 of 300: 2024/03/run.csv");
}

TEST(BatchTimingTest, TheRestAtThePaceSoFarOnceItCanBeJudged) {
  const struct {
    int ended;
    double done;
    int total;
    std::chrono::milliseconds elapsed;
    std::optional<long long> left;
  } cases[] = {
      {0, 0.9, 10, 60s, std::nullopt},     // no file has ended
      {3, 3.5, 10, 1900ms, std::nullopt},  // too soon
      {1, 1.0, 10, 2s, 18},
      {37, 37.5, 300, 75s, 525},  // 75 / 37.5 * 262.5
      {10, 10.0, 10, 9s, 0},
      {2, 2.25, 3, 3s, 1},  // 3 / 2.25 * 0.75 = 1
  };
  for (const auto& c : cases) {
    const auto left = TimeLeft(c.ended, c.done, c.total, c.elapsed);
    ASSERT_EQ(left.has_value(), c.left.has_value()) << c.done;
    if (left) {
      EXPECT_EQ(left->count(), *c.left) << c.done;
    }
  }
}

TEST(BatchTimingTest, DurationsAsAClockAndInWords) {
  EXPECT_EQ(ClockText(0s), "0:00");
  EXPECT_EQ(ClockText(42s), "0:42");
  EXPECT_EQ(ClockText(725s), "12:05");
  EXPECT_EQ(ClockText(3723s), "1:02:03");
  const struct {
    long long seconds;
    const char* text;
  } cases[] = {
      {0, "About 5 seconds left"},
      {5, "About 5 seconds left"},
      {6, "About 10 seconds left"},
      {54, "About 55 seconds left"},
      {56, "About 1 minute left"},
      {89, "About 1 minute left"},
      {90, "About 2 minutes left"},
      {725, "About 12 minutes left"},
      {89 * 60 + 29, "About 89 minutes left"},
      {90 * 60, "About 1 hour 30 minutes left"},
      {2 * 3600 + 4 * 60, "About 2 hours left"},
      {2 * 3600 + 6 * 60, "About 2 hours 10 minutes left"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TimeLeftText(std::chrono::seconds(c.seconds)), c.text) << c.seconds;
  }
}

// A whole file written as a corrected file is: a failure at any point
// leaves the file that was there as it was, and nothing beside it.
TEST(WriteWholeFileTest, CompleteOrNotAtAll) {
  const std::string path = "/out/table.csv";
  const std::string bytes = "File,Outcome\r\n" + std::string(200000, 'x') + "\r\n";
  test::MemoryEnv memory;
  memory.AddFile(path, "old");
  ASSERT_TRUE(WriteWholeFile(&memory, path, bytes).ok());
  EXPECT_EQ(memory.FileAt(path), bytes);
  EXPECT_EQ(memory.Names("/out/"), (std::set<std::string>{"table.csv"}));

  for (int point = 1;; ++point) {
    SCOPED_TRACE(point);
    memory.AddFile(path, "old");
    test::CountingEnv counting(16, &memory);
    counting.FailAt(point, 5);
    const IoStatus s = WriteWholeFile(&counting, path, bytes);
    if (s.ok()) {
      // Past the last call: every point has been failed.
      EXPECT_GT(point, 3);
      break;
    }
    EXPECT_EQ(s.code, 5);
    // Once moved, a failed folder sync leaves the new file in place.
    const std::string now = *memory.FileAt(path);
    EXPECT_TRUE(now == "old" || now == bytes);
    EXPECT_EQ(memory.Names("/out/"), (std::set<std::string>{"table.csv"}));
  }
  EXPECT_EQ(WriteWholeFile(&memory, "/out/", bytes).code, 2);
}

}  // namespace
}  // namespace t310
