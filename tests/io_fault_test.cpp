// A failure at every I/O point of a run, one point at a time: opening the
// source, each read, creating the temporary corrected file, each write, the
// sync, the close and the final rename. Whatever fails, the user is told,
// "Done" is not added, the source is unchanged, no partial or temporary file
// is left and a corrected file of an earlier run stays as it was.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <new>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli.h"
#include "fault_env.h"
#include "fault_fixture.h"
#include "messages.h"
#include "recording_progress.h"
#include "repair_run.h"
#include "robust_fixtures.h"
#include "test_files.h"

namespace t310 {
namespace {

using test::CountingEnv;
using test::IoOp;
using test::IoOpName;
using test::IoPoint;
using test::kEarlier;
using test::kSmallCorrected;
using test::kSmallSource;
using test::LineStart;
using test::ReadFile;
using test::RecordingProgress;
using test::WriteFile;
using ::testing::HasSubstr;
using ::testing::Not;

// A source whose lines 2 and 3 are together longer than the corrected file's
// 64 KiB buffer, so that copying the header section already writes to the
// file, followed by 3000 samples, whose rows take several more writes. Left
// rises to 0.5 for 50 samples in every 100 and falls back to 0: 30 reps.
// Right does the same at 0.4 over 75 in every 150: 20 reps.
std::string LargeSource() {
  std::string s = "Key Number,99,Name,Large\r\nNotes," + std::string(40000, 'n') + "\r\nExercise," +
                  std::string(40000, 'e') + "\r\nRate\r\nRep #\r\n2, 5\r\n0\r\nDateTime\r\n";
  for (int i = 0; i < 3000; ++i) {
    s += "1600000000.0000, 10, ";
    s += i % 100 < 50 ? "0.5000" : "0.0000";
    s += ", 1.0, " + std::to_string(10 + i % 7) + ", 10, ";
    s += i % 150 < 75 ? "0.4000" : "0.0000";
    s += ", 1.0, 40.0, 0.00, 0.00\r\n";
  }
  return s;
}

struct Expected {
  RunOutcome outcome;
  RunReason reason;
  std::string event;  // the last thing the user is told
};

// What the rules give when the point numbered k (from 1) of a run whose clean
// points are `clean` fails with code. Up to line 5 the header section is being
// copied: a failure there goes to the error report, later ones are warnings.
// A look at the source's state belongs to opening it before the first read,
// and to reading it after the last.
Expected ExpectedFor(const std::vector<IoPoint>& clean, int k, int code,
                     std::uint64_t repSectionStart, const std::string& source,
                     const std::string& corrected) {
  const IoPoint& p = clean[static_cast<std::size_t>(k - 1)];
  const std::string ioResult = ", IOResult = " + std::to_string(code);
  const std::string report = "error: " + std::to_string(code);
  bool repSectionBegun = false;
  bool readBegun = false;
  for (int i = 0; i < k - 1; ++i) {
    const IoPoint& q = clean[static_cast<std::size_t>(i)];
    if (q.op == IoOp::Read && q.offset >= repSectionStart) repSectionBegun = true;
    if (q.op == IoOp::Read) readBegun = true;
  }
  switch (p.op) {
    case IoOp::OpenFolder:
    case IoOp::Open:
      return {RunOutcome::Refused, RunReason::CannotOpen,
              "warning: Cannot open " + source + ioResult};
    case IoOp::Stat:
      if (!readBegun)
        return {RunOutcome::Refused, RunReason::CannotOpen,
                "warning: Cannot open " + source + ioResult};
      return {RunOutcome::Failed, RunReason::CannotRead,
              "warning: Cannot read " + source + ioResult};
    case IoOp::FileState:
    case IoOp::Create:
      return {RunOutcome::Refused, RunReason::CannotCreate,
              "warning: Cannot create " + corrected + ioResult};
    case IoOp::Read:
      if (p.offset < repSectionStart) return {RunOutcome::Failed, RunReason::CannotRead, report};
      return {RunOutcome::Failed, RunReason::CannotRead,
              "warning: Cannot read " + source + ioResult};
    case IoOp::Rewind:
      return {RunOutcome::Failed, RunReason::CannotRead,
              "warning: Cannot read " + source + ioResult};
    case IoOp::Append:
      if (!repSectionBegun) return {RunOutcome::Failed, RunReason::CannotWrite, report};
      return {RunOutcome::Failed, RunReason::CannotWrite,
              "warning: Cannot write " + corrected + ioResult};
    default:
      return {RunOutcome::Failed, RunReason::CannotWrite,
              "warning: Cannot write " + corrected + ioResult};
  }
}

std::string Describe(const std::vector<IoPoint>& points, int k) {
  const IoPoint& p = points[static_cast<std::size_t>(k - 1)];
  std::ostringstream s;
  s << "point " << k << " of " << points.size() << ": " << IoOpName(p.op);
  if (p.op == IoOp::Read || p.op == IoOp::Append) s << " at byte " << p.offset;
  return s.str();
}

class IoFaultTest : public test::FaultFixture {
 protected:
  // Runs source text `content` once without a fault through a CountingEnv
  // and returns its points; the run must repair the file.
  std::vector<IoPoint> CleanPoints(const std::string& content, std::size_t chunk,
                                   RunResult* result = nullptr) {
    WriteFile(source, content);
    std::remove(corrected.c_str());
    CountingEnv env(chunk);
    RecordingProgress progress;
    RunResult r = RepairEngine(&env).ProcessFile(source, echo, progress);
    EXPECT_EQ(r.Outcome, RunOutcome::Done);
    EXPECT_EQ(progress.DoneCount(), 1);
    if (result != nullptr) *result = r;
    cleanCorrected = ReadFile(corrected);
    return env.points();
  }

  // Fails point k with code, with or without a corrected file of an earlier
  // run in the folder, and checks everything the user and the folder show.
  void FailOnePoint(const std::string& content, std::size_t chunk,
                    const std::vector<IoPoint>& clean, int k, int code, bool earlier) {
    SCOPED_TRACE(Describe(clean, k) + ", code " + std::to_string(code) +
                 (earlier ? ", earlier corrected file" : ", no earlier corrected file"));
    WriteFile(source, content);
    std::remove(corrected.c_str());
    if (earlier) WriteFile(corrected, kEarlier);
    const Expected want = ExpectedFor(clean, k, code, LineStart(content, 6), source, corrected);
    CountingEnv env(chunk);
    env.FailAt(k, code);
    RecordingProgress progress;

    RunResult r = RepairEngine(&env).ProcessFile(source, echo, progress);

    ASSERT_EQ(env.failedPoint(), k) << "the run did not reach the point";
    const IoOp op = clean[static_cast<std::size_t>(k - 1)].op;
    EXPECT_EQ(env.points()[static_cast<std::size_t>(k - 1)].op, op);
    EXPECT_EQ(r.Outcome, want.outcome);
    EXPECT_EQ(r.Reason, want.reason);
    EXPECT_EQ(progress.DoneCount(), 0);
    ASSERT_FALSE(progress.events.empty());
    EXPECT_EQ(progress.events.back(), want.event);
    EXPECT_EQ(progress.warnings.size() + progress.ioErrors.size(), 1u);
    EXPECT_EQ(ReadFile(source), content);
    if (op == IoOp::SyncFolder) {
      // The move itself went through: the complete new file is in place,
      // but it is not known to be durable, so the run is not done.
      EXPECT_EQ(dir.Names(), (std::set<std::string>{"run.csv", "runFIXED.csv"}));
      EXPECT_EQ(ReadFile(corrected), cleanCorrected);
      return;
    }
    // Nothing is moved into place once something has failed.
    if (op != IoOp::Replace) {
      EXPECT_EQ(env.Count(IoOp::Replace), 0);
    }
    if (earlier) {
      EXPECT_EQ(dir.Names(), (std::set<std::string>{"run.csv", "runFIXED.csv"}));
      EXPECT_EQ(ReadFile(corrected), kEarlier);
    } else {
      EXPECT_EQ(dir.Names(), std::set<std::string>{"run.csv"});
    }
  }

  std::string cleanCorrected;  // what the last clean run wrote
};

// The points of a clean run of the small source, read 16 bytes at a time:
// the open of its folder, the open and a look at the open file, two reads for line 1 (26 bytes), a
// look at what is at the corrected name and the create once line 1 has
// passed, the remaining reads up to the one that finds the end, a rewind and
// a second read of the whole file (no read past its end), another look at the
// open file, then one write of the whole corrected file (it fits the buffer),
// the sync, the close, the rename and the sync of the folder.
TEST_F(IoFaultTest, PointsOfACleanRun) {
  RunResult r;
  const std::vector<IoPoint> points = CleanPoints(kSmallSource, 16, &r);
  EXPECT_EQ(ReadFile(corrected), kSmallCorrected);
  EXPECT_EQ(r.RepLines, 1);
  EXPECT_EQ(r.DataLines, 3);
  EXPECT_EQ(r.RepsClosed, (std::array<int, 2>{1, 1}));

  const std::size_t secondReads = (kSmallSource.size() + 15) / 16;
  const std::size_t reads = secondReads + 1;
  std::vector<IoOp> want{IoOp::OpenFolder, IoOp::Open,      IoOp::Stat,  IoOp::Read,
                         IoOp::Read,       IoOp::FileState, IoOp::Create};
  want.insert(want.end(), reads - 2, IoOp::Read);
  want.push_back(IoOp::Rewind);
  want.insert(want.end(), secondReads, IoOp::Read);
  want.insert(want.end(),
              {IoOp::Stat, IoOp::Append, IoOp::Sync, IoOp::Close, IoOp::Replace, IoOp::SyncFolder});
  std::vector<IoOp> got;
  for (const IoPoint& p : points) got.push_back(p.op);
  EXPECT_EQ(got, want);
  ASSERT_EQ(points.size(), want.size());
  EXPECT_EQ(points[points.size() - 8 - secondReads].size, 0u) << "the last read finds the end";
  EXPECT_EQ(points[points.size() - 7].size, kSmallSource.size() % 16)
      << "the second read ends with the file's last byte";
  EXPECT_EQ(points[points.size() - 5].size, kSmallCorrected.size());
}

// Every point of the small source, with two codes (access denied, disk
// full), each with and without an earlier corrected file.
TEST_F(IoFaultTest, EveryPointOfASmallFile) {
  const std::vector<IoPoint> clean = CleanPoints(kSmallSource, 16);
  ASSERT_FALSE(clean.empty());
  for (int k = 1; k <= static_cast<int>(clean.size()); ++k) {
    for (int code : {kIoAccessDenied, kIoDiskFull}) {
      for (bool earlier : {false, true}) {
        FailOnePoint(kSmallSource, 16, clean, k, code, earlier);
      }
    }
  }
}

// The large source: every write, the first and last reads, the reads around
// the start of the rep section and every 199th read in between.
TEST_F(IoFaultTest, EveryWriteAndSampledReadsOfALargeFile) {
  const std::string content = LargeSource();
  RunResult r;
  const std::vector<IoPoint> clean = CleanPoints(content, 64, &r);
  EXPECT_EQ(r.DataLines, 3000);
  EXPECT_EQ(r.RepsClosed, (std::array<int, 2>{30, 20}));
  // Lines 1 to 3 and the empty line, the rep table header, 30 rows, the empty
  // line, the sample table header and 3000 rows.
  const std::string written = ReadFile(corrected);
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 4 + 1 + 30 + 1 + 1 + 3000);

  const std::uint64_t repSection = LineStart(content, 6);
  std::vector<int> chosen;
  int readNumber = 0;
  const int reads = static_cast<int>(std::count_if(
      clean.begin(), clean.end(), [](const IoPoint& p) { return p.op == IoOp::Read; }));
  for (int k = 1; k <= static_cast<int>(clean.size()); ++k) {
    const IoPoint& p = clean[static_cast<std::size_t>(k - 1)];
    if (p.op != IoOp::Read) {
      chosen.push_back(k);
      continue;
    }
    ++readNumber;
    const bool nearRepSection = p.offset + 128 >= repSection && p.offset <= repSection + 128;
    if (readNumber <= 3 || readNumber > reads - 3 || nearRepSection || readNumber % 199 == 0) {
      chosen.push_back(k);
    }
  }
  // The header copy writes once, the tables (about 270 KB) several times.
  ASSERT_GE(std::count_if(clean.begin(), clean.end(),
                          [](const IoPoint& p) { return p.op == IoOp::Append; }),
            4);
  for (int k : chosen) {
    for (bool earlier : {false, true}) FailOnePoint(content, 64, clean, k, kIoDiskFull, earlier);
  }
}

// The same failures through t310fix: the exit status is 1, standard error
// holds the message, no summary or "Done" is printed, and the next file on
// the command line is still repaired.
TEST_F(IoFaultTest, CommandLineTool) {
  const std::vector<IoPoint> clean = CleanPoints(kSmallSource, 16);
  const std::uint64_t repSection = LineStart(kSmallSource, 6);
  // The first point of every kind, the first read of line 2 (still the header
  // section), the first read of the rep section, the read that finds the end
  // and the look at the source after it.
  const std::uint64_t line2 = LineStart(kSmallSource, 2);
  std::vector<int> chosen;
  std::set<IoOp> seen;
  bool headerRead = false;
  bool repRead = false;
  for (int k = 1; k <= static_cast<int>(clean.size()); ++k) {
    const IoPoint& p = clean[static_cast<std::size_t>(k - 1)];
    const bool firstHeaderRead = p.op == IoOp::Read && !headerRead && p.offset >= line2;
    if (firstHeaderRead) headerRead = true;
    const bool firstRepRead = p.op == IoOp::Read && !repRead && p.offset >= repSection;
    if (firstRepRead) repRead = true;
    const bool endRead = p.op == IoOp::Read && p.size == 0;
    const bool endStat = p.op == IoOp::Stat && p.offset > 0;
    if (seen.insert(p.op).second || firstHeaderRead || firstRepRead || endRead || endStat) {
      chosen.push_back(k);
    }
  }
  // Twelve kinds of point and the four above.
  ASSERT_EQ(chosen.size(), 16u);

  const std::string second = dir / "two.csv";
  const std::string secondCorrected = dir / "twoFIXED.csv";
  for (int k : chosen) {
    for (int code : {kIoAccessDenied, kIoDiskFull}) {
      for (bool echoLines : {false, true}) {
        SCOPED_TRACE(Describe(clean, k) + ", code " + std::to_string(code) +
                     (echoLines ? ", --echo" : ""));
        WriteFile(source, kSmallSource);
        WriteFile(second, kSmallSource);
        std::remove(corrected.c_str());
        std::remove(secondCorrected.c_str());
        const Expected want = ExpectedFor(clean, k, code, repSection, source, corrected);
        std::string message = want.event.substr(want.event.find(": ") + 2);
        // The error report names no file: the tool puts the source in front.
        if (want.event.rfind("error: ", 0) == 0) message = source + ": " + IoErrorText(code) + ".";
        CountingEnv env(16);
        env.FailAt(k, code);
        // One file after the other: the points are numbered through the call.
        std::vector<std::string> args{"-j", "1", source, second};
        if (echoLines) args.insert(args.begin(), "--echo");
        std::ostringstream out;
        std::ostringstream err;

        const int status = RunT310Fix(args, out, err, echo, &env);

        EXPECT_EQ(status, 1);
        EXPECT_EQ(err.str(),
                  "t310fix: " + message + "\n" +
                      (want.outcome == RunOutcome::Refused
                           ? "2 files: 1 repaired, 0 already correct, 1 refused, 0 failed\n"
                           : "2 files: 1 repaired, 0 already correct, 0 refused, 1 failed\n"));
        if (echoLines) {
          // Only the second file's echo ends with "Done".
          const std::string text = out.str();
          const std::size_t secondStart = text.rfind("Key Number,12,Name,Fault\n");
          ASSERT_NE(secondStart, std::string::npos);
          EXPECT_THAT(text.substr(0, secondStart), Not(HasSubstr("Done")));
          EXPECT_EQ(text.substr(text.size() - 5), "Done\n");
        } else {
          EXPECT_EQ(out.str(), test::SmallSummary(second, secondCorrected));
        }
        // A failed folder sync comes after the move: the first file's repair
        // is in place, only not known to be durable.
        const bool moved = clean[static_cast<std::size_t>(k - 1)].op == IoOp::SyncFolder;
        std::set<std::string> names{"run.csv", "two.csv", "twoFIXED.csv"};
        if (moved) names.insert("runFIXED.csv");
        EXPECT_EQ(dir.Names(), names);
        EXPECT_EQ(ReadFile(secondCorrected), kSmallCorrected);
      }
    }
  }
}

// Records what a run tells it, and runs out of memory at the call numbered
// throwAt (from 1) that shows an echo line or a caption; 0 for never.
class ShortOfMemoryProgress : public RecordingProgress {
 public:
  explicit ShortOfMemoryProgress(int throwAt) : throwAt_(throwAt) {}
  void SetLabel(ProgressLabel label, std::string_view caption) override {
    Count();
    RecordingProgress::SetLabel(label, caption);
  }
  void AppendLine(std::string_view line) override {
    Count();
    RecordingProgress::AppendLine(line);
  }
  int calls = 0;

 private:
  void Count() {
    if (++calls == throwAt_) throw std::bad_alloc();
  }
  int throwAt_;
};

// Running out of memory anywhere in a run: after each I/O call, and as the
// front end is told of each line and count. The run fails with the error
// report of code 8 ("Not enough memory"), "Done" is not added, the source is
// unchanged and nothing is left behind: an earlier corrected file stays,
// unless the new one had already been moved over it.
TEST_F(IoFaultTest, OutOfMemoryAnywhereInARun) {
  const std::vector<IoPoint> clean = CleanPoints(kSmallSource, 16);
  ShortOfMemoryProgress counting(0);
  ASSERT_EQ(RepairEngine().ProcessFile(source, echo, counting).Outcome, RunOutcome::Done);
  ASSERT_EQ(counting.lines.back(), "Done");
  struct Case {
    std::string name;
    int ioPoint;   // after which I/O call, or 0
    int frontEnd;  // at which call to the front end, or 0
    bool moved;    // the new file was in place by then
  };
  std::vector<Case> cases;
  for (int k = 1; k <= static_cast<int>(clean.size()); ++k) {
    const IoOp op = clean[static_cast<std::size_t>(k - 1)].op;
    cases.push_back(
        {"after " + Describe(clean, k), k, 0, op == IoOp::Replace || op == IoOp::SyncFolder});
  }
  for (int n = 1; n <= counting.calls; ++n) {
    // The last call adds "Done", once the file is in place.
    cases.push_back({"at call " + std::to_string(n) + " of " + std::to_string(counting.calls) +
                         " to the front end",
                     0, n, n == counting.calls});
  }
  for (const Case& c : cases) {
    for (bool earlier : {false, true}) {
      SCOPED_TRACE(c.name + (earlier ? ", earlier corrected file" : ""));
      WriteFile(source, kSmallSource);
      std::remove(corrected.c_str());
      if (earlier) WriteFile(corrected, kEarlier);
      CountingEnv env(16);
      int calls = 0;
      env.after = [&](const IoPoint&) {
        if (++calls == c.ioPoint) throw std::bad_alloc();
      };
      ShortOfMemoryProgress progress(c.frontEnd);

      const RunResult r = RepairEngine(&env).ProcessFile(source, echo, progress);

      EXPECT_EQ(r.Outcome, RunOutcome::Failed);
      EXPECT_EQ(r.Reason, RunReason::NotEnoughMemory);
      EXPECT_THAT(progress.ioErrors, ::testing::ElementsAre(kIoNotEnoughMemory));
      EXPECT_TRUE(progress.warnings.empty());
      EXPECT_EQ(progress.DoneCount(), 0);
      EXPECT_EQ(ReadFile(source), kSmallSource);
      if (c.moved || earlier) {
        EXPECT_EQ(dir.Names(), (std::set<std::string>{"run.csv", "runFIXED.csv"}));
        EXPECT_EQ(ReadFile(corrected), c.moved ? kSmallCorrected : kEarlier);
      } else {
        EXPECT_EQ(dir.Names(), std::set<std::string>{"run.csv"});
      }
    }
  }
}

// Through t310fix: the file in hand is named with the text of code 8, and
// the batch goes on with the next file.
TEST_F(IoFaultTest, CommandLineToolOutOfMemory) {
  const std::string second = dir / "two.csv";
  WriteFile(source, kSmallSource);
  WriteFile(second, kSmallSource);
  CountingEnv env(16);
  bool thrown = false;
  env.after = [&](const IoPoint& p) {
    if (p.op == IoOp::Append && !thrown) {
      thrown = true;
      throw std::bad_alloc();
    }
  };
  std::ostringstream out;
  std::ostringstream err;

  const int status =
      RunT310Fix(std::vector<std::string>{"-j", "1", source, second}, out, err, echo, &env);

  EXPECT_EQ(status, 1);
  EXPECT_EQ(err.str(), "t310fix: " + source +
                           ": Not enough memory.\n"
                           "2 files: 1 repaired, 0 already correct, 0 refused, 1 failed\n");
  EXPECT_EQ(out.str(), test::SmallSummary(second, dir / "twoFIXED.csv"));
  EXPECT_EQ(dir.Names(), (std::set<std::string>{"run.csv", "two.csv", "twoFIXED.csv"}));
  EXPECT_EQ(ReadFile(dir / "twoFIXED.csv"), kSmallCorrected);
}

}  // namespace
}  // namespace t310
