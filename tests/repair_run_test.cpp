#include "repair_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "fault_env.h"
#include "recording_progress.h"
#include "run_fixture.h"
#include "source_format.h"
#include "test_files.h"
#include "unix_time.h"

namespace t310 {
namespace {

using test::CountingEnv;
using test::IoOp;
using test::kEcho1;
using test::kEcho2;
using test::kExpectedCorrected;
using test::kRepTableLine;
using test::kSampleTableLine;
using test::kSource;
using test::kZeroRow;
using test::ReadFile;
using test::RecordingProgress;
using test::TempDir;
using test::WriteFile;
using ::testing::ElementsAre;

class RepairRunTest : public ::testing::Test {
 protected:
  RunResult Run(const std::string& path, Env* env = nullptr) {
    RepairEngine engine(env);
    return engine.ProcessFile(path, echo, progress);
  }

  TempDir dir;
  EchoSettings echo{.Time = {0, "."}};  // UTC, the C locale's settings: '.', ',' and "%m/%d/%y"
  RecordingProgress progress{true};     // label captions too
};

TEST_F(RepairRunTest, FullRun) {
  const std::string source = dir / "Run.CSV";
  WriteFile(source, kSource);

  RunResult r = Run(source);

  EXPECT_EQ(r.Outcome, RunOutcome::Done);
  EXPECT_EQ(r.CorrectedPath, dir / "RunFIXED.csv");
  EXPECT_EQ(r.RepLines, 2);
  EXPECT_EQ(r.DataLines, 7);
  EXPECT_EQ(r.RepsClosed, (std::array<int, 2>{2, 1}));
  EXPECT_EQ(r.RepRows, 2);
  EXPECT_EQ(ReadFile(dir / "RunFIXED.csv"), kExpectedCorrected);
  EXPECT_EQ(ReadFile(source), kSource);
  EXPECT_EQ(dir.Names(), (std::set<std::string>{"Run.CSV", "RunFIXED.csv"}));
  EXPECT_THAT(
      progress.events,
      ElementsAre(
          "NameLabel: Current Source File = " + source, "line: Key Number,77,Test",
          "line: Header two", "line: Header three", "line: Header four",
          "RepLinesLabel: Rep Lines Read = 1", std::string("line: ") + kEcho1,
          "RepLinesLabel: Rep Lines Read = 2", std::string("line: ") + kEcho2,
          "line: 1608336000.00, 100, 0.000, 0.00, 0.0, 100, 0.000, 0.00, 0.0, 0.10, 0.20",
          "DataLinesLabel: Data Lines Read = 1",
          "line: 1608336000.01, 200, 0.100, 1.00, 200.0, 150, 0.050, 0.50, 75.0, 1.5, -1.5",
          "DataLinesLabel: Data Lines Read = 2",
          "line: 1608336000.02, 300, 0.200, 1.50, 450.0, 300, 0.200, 1.20, 360.0",
          "DataLinesLabel: Data Lines Read = 3", "line: 123456.7, 1, 0.9, 1, 1, 1, 0.9",
          "DataLinesLabel: Data Lines Read = 4",
          "line: 1608336000.04, 250, 0.150, -0.50, -125.0, 280, 0.030, 0.10, 28.0, 0.5, 0.5",
          "DataLinesLabel: Data Lines Read = 5", "line: ", "DataLinesLabel: Data Lines Read = 6",
          "line: 1608336000.06, 90.5, 0.300, 2.25, 203.6, 100, 0.300, 1.00, 100.0, 0, 0",
          "DataLinesLabel: Data Lines Read = 7", "line: Done"));
}

// A front end that does not show the counts (as t310fix) is handed them
// as numbers: no caption text is built for it, line by line.
TEST_F(RepairRunTest, CountsReachTheFrontEndAsNumbers) {
  class CountsOnly final : public RecordingProgress {
   public:
    void SetLabel(ProgressLabel label, std::string_view caption) override {
      ++labelsSet;
      RecordingProgress::SetLabel(label, caption);
    }
    void SetCount(ProgressLabel label, std::string_view caption, int count) override {
      counts.push_back(std::string(label == ProgressLabel::RepLinesLabel ? "rep " : "data ") +
                       std::string(caption) + std::to_string(count));
    }
    int labelsSet = 0;
    std::vector<std::string> counts;
  } countsOnly;
  const std::string source = dir / "run.csv";
  WriteFile(source, kSource);

  RepairEngine engine;
  ASSERT_EQ(engine.ProcessFile(source, echo, countsOnly).Outcome, RunOutcome::Done);

  EXPECT_EQ(countsOnly.labelsSet, 1) << "the file name only";
  EXPECT_EQ(countsOnly.lastCaption[0], "Current Source File = " + source);
  EXPECT_THAT(countsOnly.counts, ElementsAre("rep Rep Lines Read = 1", "rep Rep Lines Read = 2",
                                             "data Data Lines Read = 1", "data Data Lines Read = 2",
                                             "data Data Lines Read = 3", "data Data Lines Read = 4",
                                             "data Data Lines Read = 5", "data Data Lines Read = 6",
                                             "data Data Lines Read = 7"));
  EXPECT_EQ(ReadFile(dir / "runFIXED.csv"), kExpectedCorrected);
}

TEST_F(RepairRunTest, EchoFollowsTheScreenSettingsAndTheFileDoesNot) {
  const std::string source = dir / "run.csv";
  WriteFile(source, kSource);
  echo.ListSeparator = ";";
  echo.Screen.DecimalSeparator = ",";
  echo.Screen.ShortDateFormat = "%d/%m/%Y";
  echo.Screen.DateSeparator = ".";
  echo.Time = {-3600, ","};  // one hour east

  ASSERT_EQ(Run(source).Outcome, RunOutcome::Done);

  EXPECT_EQ(progress.lines[4],
            "1; 500,0; 120,5; 0,5000; 0,2500; 1,200; 0,800; 800,00; 700,00; 19.12.2020 "
            "1:00:00,250; 19.12.2020 1:00:01,500; 1500,5; 1400,3; 0,35; 0,45");
  EXPECT_EQ(ReadFile(dir / "runFIXED.csv"), kExpectedCorrected);
}

TEST_F(RepairRunTest, TwoRunsOnOneEngineStartAfresh) {
  // The second file has fewer data lines: none of the first run's samples may
  // reach its corrected file or its detection.
  WriteFile(dir / "a.csv", kSource);
  WriteFile(dir / "b.csv",
            "Key Number\r\n2\r\n3\r\n4\r\n5\r\n0\r\nheader\r\n"
            "1608336000.00, 1, 0.5, 1, 10, 1, 0.5, 1, 10\r\n");
  const auto isZero = [](const TSample& s) {
    return std::memcmp(&s, &ZeroSample, sizeof(TSample)) == 0;
  };
  RepairEngine engine;
  EXPECT_TRUE(std::all_of(engine.Samples().begin(), engine.Samples().end(), isZero));
  ASSERT_EQ(engine.ProcessFile(dir / "a.csv", echo, progress).Outcome, RunOutcome::Done);
  RunResult second = engine.ProcessFile(dir / "b.csv", echo, progress);
  ASSERT_EQ(second.Outcome, RunOutcome::Done);
  EXPECT_EQ(second.RepsClosed, (std::array<int, 2>{0, 0}));
  EXPECT_EQ(ReadFile(dir / "bFIXED.csv"),
            "Key Number\r\n2\r\n3\r\n\r\n" + kRepTableLine + "\r\n" + kSampleTableLine +
                "1608336000.0000, 1.000, 0.5000, 1.0000, 10.0, 1.000, 0.5000, 1.0000, 10.0, "
                "0.00, 0.00\r\n");
  // The table holds only the second file's sample; a refused run empties it.
  EXPECT_FALSE(isZero(engine.Samples()[0]));
  EXPECT_TRUE(std::all_of(engine.Samples().begin() + 1, engine.Samples().end(), isZero));
  engine.ProcessFile(dir / "cFIXED.csv", echo, progress);
  EXPECT_TRUE(std::all_of(engine.Samples().begin(), engine.Samples().end(), isZero));
}

// The refusals, in the order the run checks them. None leaves a file behind.
TEST_F(RepairRunTest, Refusals) {
  ASSERT_TRUE(std::filesystem::create_directory(dir / "runsFIXED"));
  const std::string ok = "Key Number\r\n2\r\n3\r\n4\r\n5\r\n0\r\nh\r\n";
  const struct {
    std::string name;
    std::string file;  // written unless empty
    std::string content;
    std::string path;  // the path handed to the run
    std::string warning;
    bool named;  // NameLabel was set (the source was opened)
    RunReason reason;
    bool warningNamesPath;  // the warning concerns the path handed to the run
  } cases[] = {
      {"FIXED in the name", "runFIXED.csv", ok, dir / "runFIXED.csv",
       "Can not process an already processed file, " + dir / "runFIXED.csv", false,
       RunReason::AlreadyProcessed, true},
      {"FIXED in a folder", "runsFIXED/run.csv", ok, dir / "runsFIXED/run.csv",
       "Can not process an already processed file, " + dir / "runsFIXED/run.csv", false,
       RunReason::AlreadyProcessed, true},
      {"file not found", "", "", dir / "none.csv",
       "Cannot open " + dir / "none.csv" + ", IOResult = 2", false, RunReason::CannotOpen, true},
      {"path not found", "", "", dir / "nowhere/none.csv",
       "Cannot open " + dir / "nowhere/none.csv" + ", IOResult = 3", false, RunReason::CannotOpen,
       true},
      {"no Key Number", "a.csv", "Key number\r\n", dir / "a.csv", "File format not recognized",
       true, RunReason::FormatNotRecognized, false},
      {"empty file", "a.csv", "", dir / "a.csv", "File format not recognized", true,
       RunReason::FormatNotRecognized, false},
      {"Key Number on line 2 only", "a.csv", "x\r\nKey Number\r\n", dir / "a.csv",
       "File format not recognized", true, RunReason::FormatNotRecognized, false},
      {"translated", "a.csv", "Translated Key Number\r\n", dir / "a.csv",
       "Can not display a translated file", true, RunReason::TranslatedFile, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.file.empty()) WriteFile(dir / c.file, c.content);
    const std::set<std::string> before = dir.Names();
    progress = RecordingProgress(true);

    RunResult r = Run(c.path);

    EXPECT_EQ(r.Outcome, RunOutcome::Refused);
    EXPECT_THAT(progress.warnings, ElementsAre(c.warning));
    EXPECT_EQ(r.Reason, c.reason);
    EXPECT_THAT(progress.reasons, ElementsAre(c.reason));
    const std::string concerned = c.warningNamesPath ? c.path : "";
    EXPECT_EQ(r.ReasonPath, concerned);
    EXPECT_THAT(progress.warnedPaths, ElementsAre(concerned));
    EXPECT_TRUE(progress.lines.empty());
    EXPECT_EQ(progress.events.size(), c.named ? 2u : 1u);
    EXPECT_EQ(dir.Names(), before);
    if (!c.file.empty()) {
      EXPECT_EQ(ReadFile(dir / c.file), c.content);
    }
  }
}

TEST_F(RepairRunTest, LowerCaseFixedIsAccepted) {
  WriteFile(dir / "runfixed.csv", "Key Number\r\n2\r\n3\r\n4\r\n5\r\n");
  EXPECT_EQ(Run(dir / "runfixed.csv").Outcome, RunOutcome::Done);
  EXPECT_EQ(ReadFile(dir / "runfixedFIXED.csv"),
            "Key Number\r\n2\r\n3\r\n\r\n" + kRepTableLine + "\r\n" + kSampleTableLine);
}

TEST_F(RepairRunTest, CorrectedFileThatCannotBeCreated) {
  WriteFile(dir / "run.csv", kSource);
  ASSERT_TRUE(std::filesystem::create_directory(dir / "runFIXED.csv"));

  const RunResult r = Run(dir / "run.csv");

  EXPECT_EQ(r.Outcome, RunOutcome::Refused);
  EXPECT_EQ(r.Reason, RunReason::CannotCreate);
  EXPECT_EQ(r.ReasonPath, dir / "runFIXED.csv");
  EXPECT_THAT(progress.warnings,
              ElementsAre("Cannot create " + dir / "runFIXED.csv" + ", IOResult = 5"));
  EXPECT_EQ(dir.Names(), (std::set<std::string>{"run.csv", "runFIXED.csv"}));
}

// Every failure after the corrected file was created: the user is told, no
// "Done", the source unchanged, no partial or temporary file, and the
// corrected file of an earlier run intact.
TEST_F(RepairRunTest, FailuresLeaveNoPartialFileAndKeepTheEarlierOne) {
  const std::string source = dir / "run.csv";
  const std::string corrected = dir / "runFIXED.csv";
  WriteFile(source, kSource);
  const std::string sourceSize = std::to_string(std::string(kSource).size());
  // Reads of 16 bytes at a time, so that a small file takes many reads.
  const struct {
    std::string name;
    IoOp op;
    int nth;  // of the calls of kind op
    std::string event;
  } cases[] = {
      {"write", IoOp::Append, 1, "warning: Cannot write " + corrected + ", IOResult = 28"},
      {"sync", IoOp::Sync, 1, "warning: Cannot write " + corrected + ", IOResult = 28"},
      {"close", IoOp::Close, 1, "warning: Cannot write " + corrected + ", IOResult = 28"},
      {"rename", IoOp::Replace, 1, "warning: Cannot write " + corrected + ", IOResult = 28"},
      {"create", IoOp::Create, 1, "warning: Cannot create " + corrected + ", IOResult = 28"},
      {"read in line 1", IoOp::Read, 1, "error: 28"},
      {"read in line 2", IoOp::Read, 3, "error: 28"},  // bytes 32 to 47: line 2's LF on
      {"read in the rep section", IoOp::Read, 6,
       "warning: Cannot read " + source + ", IOResult = 28"},
      {"read in the data section", IoOp::Read, 30,
       "warning: Cannot read " + source + ", IOResult = 28"},
      // The last read is the one that finds the end of the file.
      {"read at the end", IoOp::Read, static_cast<int>(std::string(kSource).size() / 16 + 2),
       "warning: Cannot read " + source + ", IOResult = 28"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(corrected, "from an earlier run\r\n");
    progress = RecordingProgress(true);
    CountingEnv env(16);
    env.FailAt(c.op, c.nth, 28);

    RunResult r = Run(source, &env);

    ASSERT_NE(env.failedPoint(), 0) << "the run did not reach the call";
    EXPECT_NE(r.Outcome, RunOutcome::Done);
    ASSERT_FALSE(progress.events.empty());
    EXPECT_EQ(progress.events.back(), c.event);
    EXPECT_EQ(std::count(progress.lines.begin(), progress.lines.end(), "Done"), 0);
    EXPECT_EQ(ReadFile(source), kSource);
    EXPECT_EQ(ReadFile(corrected), "from an earlier run\r\n");
    EXPECT_EQ(dir.Names(), (std::set<std::string>{"run.csv", "runFIXED.csv"}));
  }
  // The same environment without a fault repairs the file: the cases above
  // failed for their fault alone.
  CountingEnv none(16);
  EXPECT_EQ(Run(source, &none).Outcome, RunOutcome::Done);
  EXPECT_EQ(ReadFile(corrected), kExpectedCorrected);
}

TEST_F(RepairRunTest, ASuccessfulRunReplacesAnEarlierCorrectedFile) {
  WriteFile(dir / "run.csv", kSource);
  WriteFile(dir / "runFIXED.csv", std::string(100000, 'x'));
  ASSERT_EQ(Run(dir / "run.csv").Outcome, RunOutcome::Done);
  EXPECT_EQ(ReadFile(dir / "runFIXED.csv"), kExpectedCorrected);
}

// A source with the given rep lines and data lines.
std::string SourceWith(const std::vector<std::string>& repLines,
                       const std::vector<std::string>& dataLines) {
  std::string s = "Key Number\r\n2\r\n3\r\n4\r\n5\r\n";
  for (const std::string& line : repLines) s += line + "\r\n";
  s += "\r\nDateTime\r\n";
  for (const std::string& line : dataLines) s += line + "\r\n";
  return s;
}

// Data lines on which the left side closes `reps` reps: up by 0.5, down by 0.5.
std::vector<std::string> UpAndDown(int reps) {
  std::vector<std::string> lines;
  for (int i = 0; i < reps; ++i) {
    lines.push_back("1608336000.0000, 1, 0.5, 1, 10, 1, 0, 0, 0");
    lines.push_back("1608336000.0000, 1, 0.0, 1, 10, 1, 0, 0, 0");
  }
  return lines;
}

// The tables' limits: the last size that fits is repaired, the first that
// does not is refused with a warning naming the limit, and nothing is left.
TEST_F(RepairRunTest, CapacityLimits) {
  const std::string source = dir / "big.csv";
  const std::string limitRep = "Cannot process " + source + ", rep number ";
  const struct {
    std::string name;
    std::string content;
    std::string warning;  // empty: repaired
    std::optional<RunReason> reason;
  } cases[] = {
      {"rep number 99", SourceWith({"99, 5"}, {}), "", {}},
      {"rep number 100", SourceWith({"1", "100, 5"}, {}),
       limitRep + "100 exceeds the limit of 99 reps", RunReason::RepNumberBeyondLimit},
      {"rep number 2147483647", SourceWith({"2147483647"}, {}),
       limitRep + "2147483647 exceeds the limit of 99 reps", RunReason::RepNumberBeyondLimit},
      {"rep number 2147483648 reads as 0", SourceWith({"2147483648"}, {}), "", {}},
      {"40001 data lines", SourceWith({}, std::vector<std::string>(40001, "x")), "", {}},
      {"40002 data lines", SourceWith({}, std::vector<std::string>(40002, "x")),
       "Cannot process " + source + ", its data section exceeds the limit of 40001 lines",
       RunReason::DataSectionBeyondLimit},
      {"99 reps closed", SourceWith({}, UpAndDown(99)), "", {}},
      {"100 reps closed", SourceWith({}, UpAndDown(100)),
       "Cannot process " + source + ", the left side exceeds the limit of 99 reps",
       RunReason::LeftRepsBeyondLimit},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(source, c.content);
    WriteFile(dir / "bigFIXED.csv", "earlier");
    progress = RecordingProgress(true);

    RunResult r = Run(source);

    EXPECT_EQ(r.Reason, c.reason);
    if (c.warning.empty()) {
      EXPECT_EQ(r.Outcome, RunOutcome::Done);
      EXPECT_TRUE(progress.warnings.empty());
      EXPECT_NE(ReadFile(dir / "bigFIXED.csv"), "earlier");
    } else {
      EXPECT_EQ(r.Outcome, RunOutcome::Failed);
      EXPECT_THAT(progress.warnings, ElementsAre(c.warning));
      EXPECT_THAT(progress.reasons, ElementsAre(*c.reason));
      EXPECT_EQ(r.ReasonPath, source);
      EXPECT_EQ(std::count(progress.lines.begin(), progress.lines.end(), "Done"), 0);
      EXPECT_EQ(ReadFile(dir / "bigFIXED.csv"), "earlier");
    }
    EXPECT_EQ(dir.Names(), (std::set<std::string>{"big.csv", "bigFIXED.csv"}));
  }
}

// The sample rows may be formatted on a second thread while the file is
// read: the corrected file is the same as when one thread does everything,
// for a data section shorter than the point where the thread starts, at it,
// and the largest there is.
TEST_F(RepairRunTest, RowsFormattedAlongsideGiveTheSameFile) {
  for (int lines : {3, 1024, 40001}) {
    SCOPED_TRACE(std::to_string(lines) + " data lines");
    std::vector<std::string> data;
    for (int i = 0; i < lines; ++i) {
      // Reps on both sides, within the table's 99.
      const int up = i >= 800 ? 0 : i % 40 < 20 ? i % 40 : 40 - i % 40;
      std::string line = "1608336000." + std::to_string(1000 + i % 9000) + ", " +
                         std::to_string(i) + ", " + std::to_string(up / 10.0) + ", 1.5, " +
                         std::to_string(up * 7) + ", " + std::to_string(-i) + ", " +
                         std::to_string(up / 10.0) + ", 2.5, 3";
      // Among them lines of other shapes, wherever they fall: no sample, no
      // accelerations, a long one, odd numbers.
      if (i % 13 == 5) {
        line = "no sample";
      } else if (i % 11 == 3) {
        line += ",,";
      } else if (i % 17 == 2) {
        line += ", 1.25, -0.75" + std::string(300, ' ') + "9";
      } else if (i % 19 == 7) {
        line += ", -0, 1e5, -.5, 5., 00012.50000000000000000000001";
      } else {
        line += ", 1.25, -0.75";
      }
      data.push_back(line);
    }
    WriteFile(dir / "big.csv", SourceWith({"1, 5, 6"}, data));
    std::string files[2];
    RepairDetails details[2];
    for (bool alongside : {false, true}) {
      RepairEngine engine;
      engine.FormatRowsAlongside(alongside);
      ASSERT_EQ(engine.ProcessFile(dir / "big.csv", echo, progress, &details[alongside]).Outcome,
                RunOutcome::Done)
          << ::testing::PrintToString(progress.warnings);
      files[alongside] = ReadFile(dir / "bigFIXED.csv");
    }
    EXPECT_EQ(files[0], files[1]);
    EXPECT_NE(files[1].find("\r\n1608336000.1001, 1.000, 0.1000, 1.5000, 7.0, -1.000, 0.1000, "
                            "2.5000, 3.0, 1.25, -0.75\r\n"),
              std::string::npos);
    ASSERT_EQ(details[0].Samples.size(), static_cast<std::size_t>(lines));
    ASSERT_EQ(details[1].Samples.size(), static_cast<std::size_t>(lines));
    EXPECT_EQ(
        std::memcmp(details[0].Samples.data(), details[1].Samples.data(), lines * sizeof(TSample)),
        0)
        << "the sample tables differ";
    EXPECT_EQ(details[0].RowCount, details[1].RowCount);
  }
}

TEST_F(RepairRunTest, SectionsAndLineRules) {
  const std::string up = "1608336000.0000, 1, 0.5, 1, 10, 1, 0, 0, 0";
  const std::string down = "1608336000.0000, 1, 0.0, 1, 10, 1, 0, 0, 0";
  const std::string upRow =
      "1608336000.0000, 1.000, 0.5000, 1.0000, 10.0, 1.000, 0.0000, 0.0000, 0.0, 0.00, 0.00\r\n";
  const std::string downRow =
      "1608336000.0000, 1.000, 0.0000, 1.0000, 10.0, 1.000, 0.0000, 0.0000, 0.0, 0.00, 0.00\r\n";
  const std::string head = "Key Number\r\n2\r\n3\r\n\r\n" + kRepTableLine;
  const struct {
    std::string name;
    std::string content;
    std::string corrected;
    int repLines;
    int dataLines;
  } cases[] = {
      // Lines 2 and 3 are read beyond the end: empty.
      {"only line 1", "Key Number",
       "Key Number\r\n\r\n\r\n\r\n" + kRepTableLine + "\r\n" + kSampleTableLine, 0, 0},
      {"no rep lines", SourceWith({}, {up}), head + "\r\n" + kSampleTableLine + upRow, 0, 1},
      // The later line of a rep number wins; the right side closes nothing, so
      // its entry 1 shows the source's values: power 8.
      {"repeated rep number", SourceWith({"1, 5, 6", "1, 7, 8"}, {up, down}),
       head +
           "1, 10.0,  8.0, 0.5000, 0.0000, 1.0000, 0.0000, 1.000, 0.000, 1608336000.000,   0.000,  "
           "0.0,  0.0, 0.0000, 0.0000, 0.0000, 0.0000, 0.000, 0.000,   0.000,   0.000,    0.0,    "
           "0.0, 0.00, 0.00\r\n\r\n" +
           kSampleTableLine + upRow + downRow,
       2, 2},
      {"a rep line of only its number", SourceWith({"7"}, {}), head + "\r\n" + kSampleTableLine, 1,
       0},
      {"rep section ended by a 0 line",
       "Key Number\r\n2\r\n3\r\n4\r\n5\r\n3, 1\r\n0, 9, 9\r\ndata header\r\n" + up,
       head + "\r\n" + kSampleTableLine + upRow, 1, 1},
      {"rep section ended by a letter",
       "Key Number\r\n2\r\n3\r\n4\r\n5\r\nEnd 3, 1\r\ndata header\r\n" + up,
       head + "\r\n" + kSampleTableLine + upRow, 0, 1},
      {"Ctrl-Z ends the data", SourceWith({}, {up, "\x1A" + down, down}),
       head + "\r\n" + kSampleTableLine + upRow, 0, 1},
      // A final empty line is a data line; its zero record falls 0.5 below the
      // anchor and closes the left side's rep.
      {"a final empty line", SourceWith({}, {up, ""}),
       head +
           "1, 10.0,  0.0, 0.5000, 0.0000, 1.0000, 0.0000, 1.000, 0.000, 1608336000.000,   0.000,  "
           "0.0,  0.0, 0.0000, 0.0000, 0.0000, 0.0000, 0.000, 0.000,   0.000,   0.000,    0.0,    "
           "0.0, 0.00, 0.00\r\n\r\n" +
           kSampleTableLine + upRow + kZeroRow,
       0, 2},
      {"LF only", "Key Number\n2\n3\n4\n5\n\ndata header\n" + up + "\n",
       head + "\r\n" + kSampleTableLine + upRow, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir / "s.csv", c.content);
    progress = RecordingProgress(true);
    RunResult r = Run(dir / "s.csv");
    EXPECT_EQ(r.Outcome, RunOutcome::Done);
    EXPECT_EQ(r.RepLines, c.repLines);
    EXPECT_EQ(r.DataLines, c.dataLines);
    EXPECT_EQ(ReadFile(dir / "sFIXED.csv"), c.corrected);
    ASSERT_FALSE(progress.lines.empty());
    EXPECT_EQ(progress.lines.back(), "Done");
    EXPECT_EQ(progress.lines.size(), 4u + c.repLines + c.dataLines + 1);
  }
}

}  // namespace
}  // namespace t310

namespace t310 {
namespace {

// What a run hands to front ends that show it, on the traced fixture.
TEST_F(RepairRunTest, DetailsOfARunAndNothingElseChanges) {
  const std::string source = dir / "run.csv";
  WriteFile(source, kSource);
  const RunResult plain = Run(source);
  const std::vector<std::string> plainEvents = progress.events;
  ASSERT_EQ(ReadFile(dir / "runFIXED.csv"), kExpectedCorrected);
  std::filesystem::remove(dir / "runFIXED.csv");
  progress.events.clear();

  RepairEngine engine;
  RepairDetails d;
  const RunResult r = engine.ProcessFile(source, echo, progress, &d);

  EXPECT_EQ(progress.events, plainEvents);
  EXPECT_EQ(ReadFile(dir / "runFIXED.csv"), kExpectedCorrected);
  EXPECT_EQ(r.RepsClosed, plain.RepsClosed);
  EXPECT_EQ(r.RepRows, plain.RepRows);

  EXPECT_EQ(d.SourcePath, source);
  EXPECT_EQ(d.CorrectedPath, dir / "runFIXED.csv");
  EXPECT_EQ(d.RowCount, 2);
  for (int e = 0; e < MaxReps; ++e) {
    EXPECT_EQ(d.SourceHasEntry[static_cast<std::size_t>(e)], e == 1 || e == 2) << e;
  }
  // Rep lines 1 and 2 as read (power, position, velocity, force, time, work).
  const auto expectEntry = [](const TRepSummary& s, std::array<double, 6> v) {
    EXPECT_DOUBLE_EQ(s.PeakPower, v[0]);
    EXPECT_DOUBLE_EQ(s.PeakPowerPosition, v[1]);
    EXPECT_DOUBLE_EQ(s.PeakPowerVelocity, v[2]);
    EXPECT_DOUBLE_EQ(s.PeakPowerForce, v[3]);
    EXPECT_DOUBLE_EQ(s.PeakPowerTime, v[4]);
    EXPECT_DOUBLE_EQ(s.TotalWork, v[5]);
  };
  expectEntry(d.SourceLeft[1], {500.0, 0.5, 1.2, 800, 1608336000.25, 1500.5});
  expectEntry(d.SourceRight[1], {120.5, 0.25, 0.8, 700, 1608336001.5, 1400.25});
  expectEntry(d.SourceLeft[2], {610.0, 0.45, 1.1, 780, 1608336002.125, 1450.25});
  expectEntry(d.SourceRight[2], {9999.9, 7.5, -3.25, 12, 1608336003.75, 1.05});
  // As written: left 1 from s2, left 2 the zero record, right 1 from s2 and
  // right 2 kept from rep line 2.
  expectEntry(d.Left[1], {450.0, 0.2, 1.5, 300, 1608336000.0201, 1500.5});
  expectEntry(d.Left[2], {0.0, 0.0, 0.0, 0.0, 0.0001, 1450.25});
  expectEntry(d.Right[1], {360.0, 0.2, 1.2, 300, 1608336000.0201, 1400.25});
  expectEntry(d.Right[2], {9999.9, 7.5, -3.25, 12, 1608336003.75, 1.05});

  const auto& left = d.Closed[SideIndex(Side::Left)];
  const auto& right = d.Closed[SideIndex(Side::Right)];
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0].CloseSample, 3u);
  EXPECT_EQ(left[0].PeakSample, std::optional<std::size_t>(2));
  EXPECT_EQ(left[1].CloseSample, 5u);
  EXPECT_EQ(left[1].PeakSample, std::nullopt);
  ASSERT_EQ(right.size(), 1u);
  EXPECT_EQ(right[0].CloseSample, 3u);
  EXPECT_EQ(right[0].PeakSample, std::optional<std::size_t>(2));

  EXPECT_EQ(d.IsSample, (std::vector<bool>{true, true, true, false, true, false, true}));
  ASSERT_EQ(d.Samples.size(), 7u);
  EXPECT_DOUBLE_EQ(d.Samples[0].DateTime, 1608336000.0);
  EXPECT_DOUBLE_EQ(d.Samples[2].LeftPower, 450.0);
  EXPECT_DOUBLE_EQ(d.Samples[3].DateTime, 0.0);
  EXPECT_DOUBLE_EQ(d.Samples[6].LeftPower, 203.6);
  EXPECT_DOUBLE_EQ(d.Samples[6].RightPosition, 0.3);
}

// The fixture's rep lines against what the run writes (see the entries in
// DetailsOfARunAndNothingElseChanges): left 1 and 2 and right 1 change,
// right 2 is written as rep line 2 had it. The corrected file read back is
// its own recomputation.
TEST_F(RepairRunTest, ChangedRepsOfARepairAndOfACheck) {
  const std::string source = dir / "run.csv";
  WriteFile(source, kSource);
  const RunResult repaired = Run(source);
  ASSERT_EQ(repaired.Outcome, RunOutcome::Done);
  EXPECT_THAT(repaired.ChangedReps[SideIndex(Side::Left)], ElementsAre(1, 2));
  EXPECT_THAT(repaired.ChangedReps[SideIndex(Side::Right)], ElementsAre(1));
  std::vector<std::string> repairEvents = progress.events;

  std::filesystem::rename(dir / "runFIXED.csv", dir / "again.csv");
  progress = RecordingProgress(true);
  RepairEngine engine;
  engine.CheckOnly(true);
  const RunResult again = engine.ProcessFile(dir / "again.csv", echo, progress);
  EXPECT_EQ(again.Outcome, RunOutcome::Done);
  EXPECT_TRUE(again.ChangedReps[0].empty());
  EXPECT_TRUE(again.ChangedReps[1].empty());

  progress = RecordingProgress(true);
  RepairDetails details;
  const RunResult checked = engine.ProcessFile(source, echo, progress, &details);
  EXPECT_EQ(checked.Outcome, RunOutcome::Done);
  EXPECT_EQ(checked.ChangedReps, repaired.ChangedReps);
  EXPECT_EQ(checked.CorrectedPath, dir / "runFIXED.csv");
  EXPECT_EQ(checked.RepRows, repaired.RepRows);
  EXPECT_EQ(checked.RepsClosed, repaired.RepsClosed);
  // The same echo, counts and labels, only no "Done": nothing was done.
  ASSERT_FALSE(repairEvents.empty());
  EXPECT_THAT(repairEvents.back(), ::testing::HasSubstr(std::string(kDoneLine)));
  repairEvents.pop_back();
  EXPECT_EQ(progress.events, repairEvents);
  // The details a report needs, as a repair gives them.
  EXPECT_EQ(details.RowCount, 2);
  EXPECT_DOUBLE_EQ(details.Left[1].PeakPower, 450.0);
  EXPECT_DOUBLE_EQ(details.SourceRight[1].PeakPower, 120.5);
  EXPECT_EQ(details.Samples.size(), 7u);
  EXPECT_EQ(dir.Names(), (std::set<std::string>{"run.csv", "again.csv"}));
}

// A check creates, writes and moves nothing, so what stands in a repair's
// way does not stop it; what makes the reading unsound still does.
TEST_F(RepairRunTest, ACheckWritesNothing) {
  WriteFile(dir / "run.csv", kSource);
  ASSERT_TRUE(std::filesystem::create_directory(dir / "runFIXED.csv"));
  WriteFile(dir / "other.csv", kSource);
  // Where links can be made, a corrected name that is a link to its source.
  std::error_code noLinks;
  std::filesystem::create_symlink("other.csv", dir / "otherFIXED.csv", noLinks);
  WriteFile(dir / "oneFIXED.csv", kSource);

  CountingEnv env;
  RepairEngine engine(&env);
  engine.CheckOnly(true);
  engine.GuardWrittenFiles(true);
  for (const char* name : {"run.csv", "other.csv", "run.csv"}) {
    SCOPED_TRACE(name);
    progress = RecordingProgress(true);
    const RunResult r = engine.ProcessFile(dir / name, echo, progress);
    EXPECT_EQ(r.Outcome, RunOutcome::Done);
    EXPECT_TRUE(progress.warnings.empty());
  }
  EXPECT_EQ(env.Count(IoOp::Create), 0);
  EXPECT_EQ(env.Count(IoOp::Append), 0);
  EXPECT_EQ(env.Count(IoOp::Replace), 0);
  EXPECT_EQ(env.Count(IoOp::Remove), 0);

  progress = RecordingProgress(true);
  const RunResult fixed = engine.ProcessFile(dir / "oneFIXED.csv", echo, progress);
  EXPECT_EQ(fixed.Outcome, RunOutcome::Refused);
  EXPECT_EQ(fixed.Reason, RunReason::AlreadyProcessed);

  // A line past the limit after the first line fails a check as a repair.
  WriteFile(dir / "long.csv", "Key Number\r\n" + std::string(70000, 'x') + "\r\n");
  progress = RecordingProgress(true);
  const RunResult tooLong = engine.ProcessFile(dir / "long.csv", echo, progress);
  EXPECT_EQ(tooLong.Outcome, RunOutcome::Failed);
  EXPECT_EQ(tooLong.Reason, RunReason::LineTooLong);
  std::set<std::string> names{"run.csv", "runFIXED.csv", "other.csv", "oneFIXED.csv", "long.csv"};
  if (!noLinks) names.insert("otherFIXED.csv");
  EXPECT_EQ(dir.Names(), names);
}

// The wait for the disk is the syncs and the move into place, and it ends
// however they end; a check has none.
TEST_F(RepairRunTest, DiskWaitsSpanTheSyncsAndTheMove) {
  WriteFile(dir / "run.csv", kSource);
  struct Recorder : DiskWait {
    CountingEnv* env = nullptr;
    std::vector<std::string> seen;
    void Begins() override { seen.push_back("begins " + Counts()); }
    void Ends() override { seen.push_back("ends " + Counts()); }
    std::string Counts() const {
      return std::to_string(env->Count(IoOp::Sync)) + " " +
             std::to_string(env->Count(IoOp::Replace)) + " " +
             std::to_string(env->Count(IoOp::SyncFolder));
    }
  };
  const struct {
    const char* name;
    std::optional<IoOp> failing;
    bool check;
    std::vector<std::string> expected;  // syncs, moves, folder syncs
  } cases[] = {
      {"done", std::nullopt, false, {"begins 0 0 0", "ends 1 1 1"}},
      {"the sync fails", IoOp::Sync, false, {"begins 0 0 0", "ends 1 0 0"}},
      {"the move fails", IoOp::Replace, false, {"begins 0 0 0", "ends 1 1 0"}},
      {"a check", std::nullopt, true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CountingEnv env;
    if (c.failing) env.FailAt(*c.failing, 1, 5);
    Recorder recorder;
    recorder.env = &env;
    RepairEngine engine(&env);
    engine.CheckOnly(c.check);
    engine.TellDiskWaits(&recorder);
    const RunResult r = engine.ProcessFile(dir / "run.csv", echo, progress);
    EXPECT_EQ(r.Outcome, c.failing ? RunOutcome::Failed : RunOutcome::Done);
    EXPECT_EQ(recorder.seen, c.expected);
  }
}

TEST_F(RepairRunTest, RunsThatAreNotDoneLeaveTheDetailsAlone) {
  WriteFile(dir / "good.csv", kSource);
  WriteFile(dir / "bad.csv", "Key Number\r\n2\r\n3\r\n4\r\n5\r\n100, 1\r\n");
  WriteFile(dir / "oldFIXED.csv", kSource);
  RepairEngine engine;
  RepairDetails d;
  ASSERT_EQ(engine.ProcessFile(dir / "good.csv", echo, progress, &d).Outcome, RunOutcome::Done);
  EXPECT_EQ(engine.ProcessFile(dir / "bad.csv", echo, progress, &d).Outcome, RunOutcome::Failed);
  EXPECT_EQ(engine.ProcessFile(dir / "oldFIXED.csv", echo, progress, &d).Outcome,
            RunOutcome::Refused);
  EXPECT_EQ(d.SourcePath, dir / "good.csv");
  EXPECT_EQ(d.Samples.size(), 7u);
  EXPECT_EQ(d.RowCount, 2);
}

// Engines on several threads, each repairing another file at the same time
// (as parallel runs do, in one folder), give every file the same corrected
// bytes, echo, labels and warnings as engines running one after another.
TEST_F(RepairRunTest, EnginesOnSeveralThreadsGiveWhatOneAfterAnotherGives) {
  // Sample rows whose positions rise and fall, so that each file closes reps
  // of its own; seed makes each file's values its own.
  auto generated = [](int seed, int lines, int period) {
    std::string text =
        "Key Number," + std::to_string(seed) + "\r\n2\r\n3\r\n4\r\n5\r\n\r\nDateTime\r\n";
    for (int i = 0; i < lines; ++i) {
      const int phase = i % period;
      const int position = (phase < period / 2 ? phase : period - phase) * 198 / period;
      text += std::to_string(1608336000 + i / 100) + "." + std::to_string(10 + i % 90) + ", " +
              std::to_string(100 + (i * seed) % 700) + ", 0." + std::to_string(100 + position) +
              ", 1.5, " + std::to_string((i * 37 + seed) % 900) + ".5, 120, 0." +
              std::to_string(300 - position) + ", 0.25, " + std::to_string((i * 11) % 400) +
              ", 0.5, 0.5\r\n";
    }
    return text;
  };
  const std::vector<std::pair<std::string, std::string>> files = {
      {"a.csv", kSource},
      {"b.csv", generated(1, 12000, 500)},
      {"c.csv", generated(2, 9000, 600)},
      {"d.csv", generated(5, 3000, 900)},
      {"e.csv", "no T310 file\r\n"},
      {"f.csv", "Key Number, Translated\r\n"},
      {"g.csv", std::string(kSource) + "\r\n1608336000.07, x"},
      {"h.csv", generated(7, 20000, 1100)},
      {"i.csv", generated(3, 6000, 40)},  // more reps than the tables hold
  };
  struct Outcome {
    RunOutcome outcome = RunOutcome::Failed;
    std::vector<std::string> events;
    std::optional<std::string> corrected;
  };
  auto repair = [&](std::size_t i, bool alongside) {
    const std::string source = dir / files[i].first;
    RepairEngine engine;
    engine.FormatRowsAlongside(alongside);
    RecordingProgress p(true);
    Outcome o;
    o.outcome = engine.ProcessFile(source, echo, p).Outcome;
    o.events = p.events;
    const std::string corrected = CorrectedFilePath(source);
    if (std::filesystem::exists(test::PathOf(corrected))) {
      o.corrected = ReadFile(corrected);
      std::filesystem::remove(test::PathOf(corrected));
    }
    return o;
  };
  for (const auto& [name, bytes] : files) WriteFile(dir / name, bytes);

  std::vector<Outcome> oneAfterAnother;
  for (std::size_t i = 0; i < files.size(); ++i) oneAfterAnother.push_back(repair(i, false));
  ASSERT_EQ(oneAfterAnother[0].corrected, kExpectedCorrected);
  ASSERT_EQ(oneAfterAnother[4].outcome, RunOutcome::Refused);
  for (std::size_t i : {1, 2, 3, 7}) ASSERT_EQ(oneAfterAnother[i].outcome, RunOutcome::Done) << i;

  for (int round = 0; round < 3; ++round) {
    std::vector<Outcome> together(files.size());
    {
      // All start together, once every thread is there.
      std::mutex lock;
      std::condition_variable ready;
      std::size_t waiting = 0;
      std::vector<std::thread> threads;
      for (std::size_t i = 0; i < files.size(); ++i) {
        threads.emplace_back([&, i] {
          {
            std::unique_lock<std::mutex> hold(lock);
            if (++waiting == files.size()) ready.notify_all();
            ready.wait(hold, [&] { return waiting == files.size(); });
          }
          together[i] = repair(i, round != 0);
        });
      }
      for (std::thread& t : threads) t.join();
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
      SCOPED_TRACE(files[i].first + " in round " + std::to_string(round));
      EXPECT_EQ(together[i].outcome, oneAfterAnother[i].outcome);
      EXPECT_EQ(together[i].events, oneAfterAnother[i].events);
      EXPECT_EQ(together[i].corrected, oneAfterAnother[i].corrected);
    }
    std::set<std::string> sources;
    for (const auto& file : files) sources.insert(file.first);
    EXPECT_EQ(dir.Names(), sources);
  }
}

}  // namespace
}  // namespace t310
