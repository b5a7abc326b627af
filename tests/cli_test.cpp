#include "cli.h"
#include "terminal_screen.h"

#include "batch_summary.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <chrono>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "fault_env.h"
#include "io_result.h"
#include "regex_matchers.h"
#include "robust_fixtures.h"
#include "test_files.h"
#include "unix_time.h"

namespace t310 {
namespace {

namespace fs = std::filesystem;
using test::MatchesRegex;
using test::ProgramRun;
using test::ReadFile;
using test::RunProgram;
using test::TempDir;
using test::WriteFile;
using ::testing::AllOf;
using ::testing::Eq;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Two rep lines (the second one short), the empty line that ends the rep
// section and five samples. Left rises 0 -> 0.3 -> 0.5 and falls to 0.2, which
// is more than 0.039 below its top: one rep closed. Right rises 0 -> 0.1 ->
// 0.4 and falls to 0.3 (0.1 below its top): one rep closed. The falls to 0.05
// close nothing more, as no rise has been seen since.
constexpr std::string_view kSource =
    "Key Number,7,Name,Test\r\n"
    "Date,06/15/20\r\n"
    "Exercise,Leg Press\r\n"
    "Settings,Level 3\r\n"
    "Rep #, L-R Peak PWR Pwr,, and the other columns\r\n"
    "1, 512.34, 9999.99, 0.4567, 12.5, 1.23456, -2.5, 812.3456, 0.001, 1592222400.123, "
    "1592222461.5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 123.45, 6789.05, 0.125, 0.3\r\n"
    "2, 87.6, -15.04, 0.3, 0.35, 0.9, 1.1, 640.5, 655, 1592222405.25, 1592222406.75, "
    "1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 45.6, 48.8, 0.21, 0.19\r\n"
    "\r\n"
    "DateTime, Left Force, Left Position, and the other columns\r\n"
    "1592222400.0000, 100.0, 0.0000, 0.000, 0.0, 90.0, 0.0000, 0.000, 0.0, 0.00, 0.00\r\n"
    "1592222400.0200, 300.0, 0.3000, 1.500, 450.0, 250.0, 0.1000, 0.500, 125.0, 1.10, 0.90\r\n"
    "1592222400.0400, 320.0, 0.5000, 1.000, 320.0, 280.0, 0.4000, 1.500, 420.0, -0.50, 0.20\r\n"
    "1592222400.0600, 150.0, 0.2000, -1.500, -225.0, 260.0, 0.3000, -0.500, -130.0, -2.00, "
    "-1.00\r\n"
    "1592222400.0800, 120.0, 0.0500, -0.750, -90.0, 100.0, 0.0500, -1.250, -125.0, 0.00, 0.00\r\n";

// What the text box receives for kSource under the C locale's settings and a
// UTC offset of 0: header lines 1 to 4, one echo line per rep line (values
// after ", "; %5.1f, %1.4f, %2.3f, %4.2f, timestamp, %6.1f and %3.2f pairs,
// halves away from zero: 0.125 -> 0.13, 9999.99 -> 10000.0), the data lines
// unchanged and "Done". Line 5, the empty line and the data header are not
// echoed.
constexpr std::string_view kEcho =
    "Key Number,7,Name,Test\n"
    "Date,06/15/20\n"
    "Exercise,Leg Press\n"
    "Settings,Level 3\n"
    "1, 512.3, 10000.0, 0.4567, 12.5000, 1.235, -2.500, 812.35, 0.00, 06/15/20 12:00:00.123, "
    "06/15/20 12:01:01.500,  123.5, 6789.1, 0.13, 0.30\n"
    "2,  87.6, -15.0, 0.3000, 0.3500, 0.900, 1.100, 640.50, 655.00, 06/15/20 12:00:05.250, "
    "06/15/20 12:00:06.750,   45.6,   48.8, 0.21, 0.19\n"
    "1592222400.0000, 100.0, 0.0000, 0.000, 0.0, 90.0, 0.0000, 0.000, 0.0, 0.00, 0.00\n"
    "1592222400.0200, 300.0, 0.3000, 1.500, 450.0, 250.0, 0.1000, 0.500, 125.0, 1.10, 0.90\n"
    "1592222400.0400, 320.0, 0.5000, 1.000, 320.0, 280.0, 0.4000, 1.500, 420.0, -0.50, 0.20\n"
    "1592222400.0600, 150.0, 0.2000, -1.500, -225.0, 260.0, 0.3000, -0.500, -130.0, -2.00, -1.00\n"
    "1592222400.0800, 120.0, 0.0500, -0.750, -90.0, 100.0, 0.0500, -1.250, -125.0, 0.00, 0.00\n"
    "Done\n";

// A corrected file read back as a source: its rep table is what the
// recomputation gives, so it is already correct.
const std::string& kGood = test::kSmallCorrected;

// kGood with rep 1's right peak power corrupt: a check names right rep 1.
std::string RightCorrupt() {
  std::string text = kGood;
  const std::string rep1 = "1, 165.0, 120.0,";
  text.replace(text.find(rep1), rep1.size(), "1, 165.0, 999.9,");
  return text;
}

// RightCorrupt() with rep lines 3 and 4 besides, for which no rep is made:
// both sides of entries 3 and 4 change (to no row), rep 2 has no line and
// no row and stays.
std::string WithGaps() {
  std::string text = RightCorrupt();
  const std::string end = "  50.5,   60.5, 0.25, 0.35\r\n";
  const std::string extra =
      ", 100.0, 200.0, 0.5, 0.6, 1.0, 1.1, 300, 310, 1600000000.5, 1600000001.5, "
      "0,0,0,0,0,0,0,0,0,0, 50.5, 60.5, 0.25, 0.35\r\n";
  text.insert(text.find(end) + end.size(), "3" + extra + "4" + extra);
  return text;
}

// A rep number past the tables: the run fails (after the corrected file was
// begun, in a repair).
constexpr std::string_view kBeyondLimit = "Key Number\r\n2\r\n3\r\n4\r\n5\r\n100, 1.0\r\n";

struct ToolRun {
  int status;
  std::string out;
  std::string err;
};

class CliTest : public ::testing::Test {
 protected:
  ToolRun Run(const std::vector<std::string>& args, Env* env = nullptr) {
    std::ostringstream out;
    std::ostringstream err;
    const int status = RunT310Fix(args, out, err, echo, env);
    return {status, out.str(), err.str()};
  }

  TempDir dir;
  EchoSettings echo{.Time = {0, "."}};  // UTC and the C locale's: '.', ',' and "%m/%d/%y"
};

// Replaces every "{dir}" in text by the scratch folder.
std::string InDir(std::string text, const TempDir& dir) {
  for (std::size_t at; (at = text.find("{dir}")) != std::string::npos;) {
    text.replace(at, 5, dir.str());
  }
  return text;
}

struct ExitCase {
  const char* name;
  std::vector<std::string> args;  // "{dir}" stands for the scratch folder
  int status;
  ::testing::Matcher<std::string> out;
  ::testing::Matcher<std::string> err;
  bool repaired;  // whether {dir}/runFIXED.csv exists afterwards
};

// What a check prints for the fixtures of ExitStatusAndOutput.
const char* const kRunChanges =
    "{dir}/run.csv: rep table would change: left reps 1-2; right reps 1-2\n";
const char* const kGoodAgrees = "{dir}/good.csv: rep table agrees\n";
const char* const kBigFails =
    "t310fix: Cannot process {dir}/big.csv, rep number 100 exceeds the limit of 99 reps\n";
const char* const kNotesRefused = "t310fix: {dir}/notes.csv: File format not recognized\n";
const char* const kGoodSummary =
    "{dir}/good.csv -> {dir}/goodFIXED.csv: 1 rep lines, 3 data lines, reps closed: left 1, "
    "right 1\n";

const char* const kSummary =
    "{dir}/run.csv -> {dir}/runFIXED.csv: 2 rep lines, 5 data lines, reps closed: left 1, "
    "right 1\n";
// t310fix --report on kSource: rep 1 closes on both sides (left with the 450
// sample, right with the 420 one); rep line 2 has no row in the corrected
// file. Columns are right-aligned to their headers, " *" marks a recomputed
// value that differs, and a blank line ends each file's report.
const char* const kReport =
    "{dir}/run.csv -> {dir}/runFIXED.csv\n"
    "Reps closed: left 1, right 1; rep rows written: 1\n"
    "Rep  Left source  Left recomputed    Right source  Right recomputed\n"
    "  1        512.3            450.0 *       10000.0             420.0 *\n"
    "  2         87.6                - *         -15.0                 - *\n"
    "* the recomputed peak power differs from the source\n"
    "\n";
// The complaint line followed by the one-line usage.
const char* const kUsageError = "t310fix: [^\n]+\nUsage: t310fix [^\n]+\n";

std::vector<ExitCase> ExitCases() {
  return {
      {.name = "NoArguments",
       .args = {},
       .status = 2,
       .out = Eq(""),
       .err = MatchesRegex(kUsageError),
       .repaired = false},
      {.name = "UnknownOption",
       .args = {"--bogus", "{dir}/run.csv"},
       .status = 2,
       .out = Eq(""),
       .err = AllOf(MatchesRegex(kUsageError), HasSubstr("--bogus")),
       .repaired = false},
      {.name = "OnlyOptions",
       .args = {"--echo"},
       .status = 2,
       .out = Eq(""),
       .err = MatchesRegex(kUsageError),
       .repaired = false},
      {.name = "Help",
       .args = {"--help"},
       .status = 0,
       .out = StartsWith("Usage: t310fix"),
       .err = Eq(""),
       .repaired = false},
      {.name = "Version",
       .args = {"--version"},
       .status = 0,
       .out = MatchesRegex("t310fix [0-9]+\\.[0-9]+\\.[0-9]+\n"),
       .err = Eq(""),
       .repaired = false},
      {.name = "GoodFile",
       .args = {"{dir}/run.csv"},
       .status = 0,
       .out = Eq(kSummary),
       .err = Eq(""),
       .repaired = true},
      // The missing file comes first: the good one after it is still repaired.
      {.name = "MissingThenGood",
       .args = {"{dir}/absent.csv", "{dir}/run.csv"},
       .status = 1,
       .out = Eq(kSummary),
       .err = Eq("t310fix: Cannot open {dir}/absent.csv, IOResult = 2\n"
                 "2 files: 1 repaired, 0 already correct, 1 refused, 0 failed\n"),
       .repaired = true},
      {.name = "AlreadyProcessed",
       .args = {"{dir}/oldFIXED.csv"},
       .status = 1,
       .out = Eq(""),
       .err = Eq("t310fix: Can not process an already processed file, {dir}/oldFIXED.csv\n"),
       .repaired = false},
      {.name = "OptionsEnd",
       .args = {"--", "{dir}/run.csv"},
       .status = 0,
       .out = Eq(kSummary),
       .err = Eq(""),
       .repaired = true},
      {.name = "EchoAfterFile",
       .args = {"{dir}/run.csv", "--echo"},
       .status = 0,
       .out = Eq(kEcho),
       .err = Eq(""),
       .repaired = true},
      {.name = "Report",
       .args = {"--report", "{dir}/run.csv"},
       .status = 0,
       .out = Eq(kReport),
       .err = Eq(""),
       .repaired = true},
      {.name = "ReportSkipsARefusedFile",
       .args = {"--report", "{dir}/oldFIXED.csv", "{dir}/run.csv"},
       .status = 1,
       .out = Eq(kReport),
       .err = Eq("t310fix: Can not process an already processed file, {dir}/oldFIXED.csv\n"
                 "2 files: 1 repaired, 0 already correct, 1 refused, 0 failed\n"),
       .repaired = true},
      // One engine runs file after file; each echo begins with a line
      // naming its file and ends with its own "Done".
      {.name = "EchoTwoFiles",
       .args = {"--echo", "{dir}/run.csv", "{dir}/two.csv"},
       .status = 0,
       .out = Eq("File 1 of 2: {dir}/run.csv\n" + std::string(kEcho) +
                 "File 2 of 2: {dir}/two.csv\n" + std::string(kEcho)),
       .err = Eq("2 files: 2 repaired, 0 already correct, 0 refused, 0 failed\n"),
       .repaired = true},
      // As cp will not overwrite a file it has just created: the second
      // source would replace the first one's repair.
      {.name = "OneCorrectedNameTwice",
       .args = {"{dir}/run.csv", "{dir}/run.csv.bak"},
       .status = 1,
       .out = Eq(kSummary),
       .err = Eq(
           "t310fix: Cannot process {dir}/run.csv.bak, its corrected file {dir}/runFIXED.csv was "
           "already written in this batch\n"
           "2 files: 1 repaired, 0 already correct, 1 refused, 0 failed\n"),
       .repaired = true},
      {.name = "TheSameFileTwice",
       .args = {"--echo", "{dir}/run.csv", "{dir}/run.csv"},
       .status = 1,
       .out =
           Eq("File 1 of 2: {dir}/run.csv\n" + std::string(kEcho) + "File 2 of 2: {dir}/run.csv\n"),
       .err = Eq("t310fix: Cannot process {dir}/run.csv, its corrected file {dir}/runFIXED.csv was "
                 "already written in this batch\n"
                 "2 files: 1 repaired, 0 already correct, 1 refused, 0 failed\n"),
       .repaired = true},
      // Messages that name no file get the source's name in front.
      {.name = "FormatNotRecognized",
       .args = {"{dir}/notes.csv", "{dir}/run.csv"},
       .status = 1,
       .out = Eq(kSummary),
       .err = Eq("t310fix: {dir}/notes.csv: File format not recognized\n"
                 "2 files: 1 repaired, 0 already correct, 1 refused, 0 failed\n"),
       .repaired = true},
      // Checks write nothing; their status is that of cmp and diff.
      {.name = "CheckAgrees",
       .args = {"--check", "{dir}/good.csv"},
       .status = 0,
       .out = Eq(kGoodAgrees),
       .err = Eq(""),
       .repaired = false},
      {.name = "CheckSomeWouldChange",
       .args = {"--check", "{dir}/run.csv", "{dir}/good.csv"},
       .status = 1,
       .out = Eq(std::string(kRunChanges) + kGoodAgrees),
       .err = Eq("2 files: 1 would change, 1 already correct, 0 refused, 0 failed\n"),
       .repaired = false},
      {.name = "CheckNamesTheRepsBySide",
       .args = {"--check", "{dir}/gaps.csv", "{dir}/right.csv"},
       .status = 1,
       .out = Eq("{dir}/gaps.csv: rep table would change: left reps 3-4; right reps 1, 3-4\n"
                 "{dir}/right.csv: rep table would change: right reps 1\n"),
       .err = Eq("2 files: 2 would change, 0 already correct, 0 refused, 0 failed\n"),
       .repaired = false},
      {.name = "CheckRefused",
       .args = {"--check", "{dir}/notes.csv", "{dir}/good.csv"},
       .status = 2,
       .out = Eq(kGoodAgrees),
       .err = Eq(std::string(kNotesRefused) +
                 "2 files: 0 would change, 1 already correct, 1 refused, 0 failed\n"),
       .repaired = false},
      {.name = "CheckFailed",
       .args = {"--check", "{dir}/big.csv", "{dir}/run.csv"},
       .status = 2,
       .out = Eq(kRunChanges),
       .err = Eq(std::string(kBigFails) +
                 "2 files: 1 would change, 0 already correct, 0 refused, 1 failed\n"),
       .repaired = false},
      {.name = "CheckQuiet",
       .args = {"--check", "--quiet", "{dir}/run.csv", "{dir}/good.csv"},
       .status = 1,
       .out = Eq(""),
       .err = Eq(""),
       .repaired = false},
      {.name = "CheckQuietKeepsProblemsAndTheSummary",
       .args = {"--quiet", "--check", "{dir}/notes.csv", "{dir}/run.csv"},
       .status = 2,
       .out = Eq(""),
       .err = Eq(std::string(kNotesRefused) +
                 "2 files: 1 would change, 0 already correct, 1 refused, 0 failed\n"),
       .repaired = false},
      // The table follows the line of a file that would change only.
      {.name = "CheckReport",
       .args = {"--check", "--report", "{dir}/run.csv", "{dir}/good.csv"},
       .status = 1,
       .out = Eq(std::string(kRunChanges) + kReport + kGoodAgrees),
       .err = Eq("2 files: 1 would change, 1 already correct, 0 refused, 0 failed\n"),
       .repaired = false},
      {.name = "CheckEcho",
       .args = {"--echo", "--check", "{dir}/run.csv"},
       .status = 1,
       .out = Eq(std::string(kEcho.substr(0, kEcho.size() - 5)) + kRunChanges),
       .err = Eq(""),
       .repaired = false},
      // A repair counts a file whose rep table was already right apart.
      {.name = "RepairSummary",
       .args = {"{dir}/good.csv", "{dir}/run.csv"},
       .status = 0,
       .out = Eq(std::string(kGoodSummary) + kSummary),
       .err = Eq("2 files: 1 repaired, 1 already correct, 0 refused, 0 failed\n"),
       .repaired = true},
      {.name = "RepairFailed",
       .args = {"{dir}/big.csv", "{dir}/run.csv"},
       .status = 1,
       .out = Eq(kSummary),
       .err = Eq(std::string(kBigFails) +
                 "2 files: 1 repaired, 0 already correct, 0 refused, 1 failed\n"),
       .repaired = true},
      {.name = "RepairQuiet",
       .args = {"--quiet", "{dir}/good.csv", "{dir}/run.csv"},
       .status = 0,
       .out = Eq(""),
       .err = Eq(""),
       .repaired = true},
      {.name = "RepairQuietKeepsProblemsAndTheSummary",
       .args = {"--quiet", "{dir}/notes.csv", "{dir}/run.csv"},
       .status = 1,
       .out = Eq(""),
       .err = Eq(std::string(kNotesRefused) +
                 "2 files: 1 repaired, 0 already correct, 1 refused, 0 failed\n"),
       .repaired = true},
      // How many files run at once changes nothing of what is printed.
      {.name = "JobsAsOneArgument",
       .args = {"-j2", "{dir}/run.csv"},
       .status = 0,
       .out = Eq(kSummary),
       .err = Eq(""),
       .repaired = true},
      {.name = "JobsAsTwoArguments",
       .args = {"{dir}/run.csv", "--jobs", "3"},
       .status = 0,
       .out = Eq(kSummary),
       .err = Eq(""),
       .repaired = true},
      {.name = "JobsWithAnEqualsSign",
       .args = {"--jobs=1", "{dir}/run.csv"},
       .status = 0,
       .out = Eq(kSummary),
       .err = Eq(""),
       .repaired = true},
      {.name = "JobsPastTheCap",
       .args = {"-j", "100000000000000000000", "{dir}/run.csv"},
       .status = 0,
       .out = Eq(kSummary),
       .err = Eq(""),
       .repaired = true},
  };
}

// Usage errors: nothing is run, whatever else is given.
std::vector<ExitCase> UsageErrorCases() {
  const std::vector<std::vector<std::string>> calls = {
      {"{dir}/run.csv", "-j"},
      {"-j0", "{dir}/run.csv"},
      {"-j", "0", "{dir}/run.csv"},
      {"-j", "-1", "{dir}/run.csv"},
      {"-jx", "{dir}/run.csv"},
      {"-j", "2x", "{dir}/run.csv"},
      {"-j", "+2", "{dir}/run.csv"},
      {"--jobs=", "{dir}/run.csv"},
      {"--jobs=-3", "{dir}/run.csv"},
      {"--jobs", "{dir}/run.csv"},
      {"--check", "-j", "--", "{dir}/run.csv"},
      {"--quiet", "--echo", "{dir}/run.csv"},
      {"--report", "--quiet", "{dir}/run.csv"},
      {"--check", "--quiet"},
  };
  std::vector<ExitCase> cases;
  for (const auto& args : calls) {
    cases.push_back({.name = "UsageError",
                     .args = args,
                     .status = 2,
                     .out = Eq(""),
                     .err = MatchesRegex(kUsageError),
                     .repaired = false});
  }
  return cases;
}

TEST_F(CliTest, ExitStatusAndOutput) {
  std::vector<ExitCase> cases = ExitCases();
  for (ExitCase& c : UsageErrorCases()) cases.push_back(std::move(c));
  for (const ExitCase& c : cases) {
    SCOPED_TRACE(c.name);
    SCOPED_TRACE(::testing::PrintToString(c.args));
    TempDir caseDir;
    WriteFile(caseDir / "run.csv", kSource);
    WriteFile(caseDir / "good.csv", kGood);
    WriteFile(caseDir / "right.csv", RightCorrupt());
    WriteFile(caseDir / "gaps.csv", WithGaps());
    WriteFile(caseDir / "big.csv", kBeyondLimit);
    WriteFile(caseDir / "two.csv", kSource);
    WriteFile(caseDir / "run.csv.bak", kSource);
    WriteFile(caseDir / "notes.csv", "Notes\r\n");
    WriteFile(caseDir / "oldFIXED.csv", kSource);
    std::vector<std::string> args;
    for (const std::string& a : c.args) args.push_back(InDir(a, caseDir));

    const ToolRun run = Run(args);

    EXPECT_EQ(run.status, c.status);
    // The expectations hold "{dir}" too: compare against the texts with it
    // put back, so that the matchers stay readable.
    std::string out = run.out;
    std::string err = run.err;
    for (std::string* text : {&out, &err}) {
      for (std::size_t at; (at = text->find(caseDir.str())) != std::string::npos;) {
        text->replace(at, caseDir.str().size(), "{dir}");
      }
    }
    EXPECT_THAT(out, c.out);
    EXPECT_THAT(err, c.err);
    EXPECT_EQ(fs::exists(caseDir / "runFIXED.csv"), c.repaired);
    if (std::find(c.args.begin(), c.args.end(), "--check") != c.args.end()) {
      for (const std::string& name : caseDir.Names()) {
        EXPECT_TRUE(name.find("FIXED") == std::string::npos || name == "oldFIXED.csv") << name;
      }
    }
  }
}

TEST_F(CliTest, EchoFollowsTheGivenSettings) {
  WriteFile(dir / "run.csv", kSource);
  echo.ListSeparator = ";";
  echo.Screen.DecimalSeparator = ",";
  echo.Screen.ShortDateFormat = "%d/%m/%Y";
  echo.Screen.DateSeparator = ".";

  const ToolRun run = Run({"--echo", dir / "run.csv"});

  EXPECT_EQ(run.status, 0);
  // The milliseconds keep the time module's separator, ".".
  EXPECT_THAT(run.out, HasSubstr("\n1; 512,3; 10000,0; 0,4567; 12,5000; 1,235; -2,500; 812,35; "
                                 "0,00; 15.06.2020 12:00:00.123; 15.06.2020 12:01:01.500;  "
                                 "123,5; 6789,1; 0,13; 0,30\n"));
}

// A file named like an option is reached after "--" only.
TEST_F(CliTest, FileNamedLikeAnOption) {
  WriteFile(dir / "--echo", kSource);
  const fs::path before = fs::current_path();
  fs::current_path(dir.str());
  const ToolRun run = Run({"--", "--echo"});
  fs::current_path(before);

  EXPECT_EQ(run.status, 0);
  // A name without ".csv" gives "FIXED.csv" in the same folder.
  EXPECT_EQ(run.out,
            "--echo -> FIXED.csv: 2 rep lines, 5 data lines, reps closed: left 1, right 1\n");
  EXPECT_TRUE(fs::exists(dir / "FIXED.csv"));
}

TEST_F(CliTest, IoErrorReportEndsWithAFullStop) {
  WriteFile(dir / "run.csv", kSource);
  test::CountingEnv env;
  env.FailAt(test::IoOp::Read, 1, 5);

  const ToolRun run = Run({dir / "run.csv"}, &env);

  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "t310fix: " + dir / "run.csv" + ": File access denied.\n");
}

// A name with control characters cannot steer the terminal: in the summary
// and in every message they are escaped.
TEST_F(CliTest, ControlCharactersInNamesAreEscaped) {
  const struct {
    std::string name;     // of the source file, in dir
    std::string escaped;  // as printed
  } cases[] = {
      {"a\nb.csv", "a\\nb.csv"},
      {"\x1b[31mred.csv", "\\x1b[31mred.csv"},
      {"tab\there\r.csv", "tab\\there\\r.csv"},
      {"back\\slash.csv", "back\\\\slash.csv"},  // POSIX only: a delimiter on Windows
      {"del\x7f.csv", "del\\x7f.csv"},
      {"c1\xc2\x9b"
       "2J.csv",
       "c1\\u009b2J.csv"},
      {"M\xc3\xbcller.csv", "M\xc3\xbcller.csv"},  // printable UTF-8 stays
      {"run\xe2\x80\xae"
       "vsc.csv",
       "run\\u202evsc.csv"},
      {"a -> b.csv", "a -\\x3e b.csv"},  // POSIX only: Windows allows no '>'
  };
  for (const auto& c : cases) {
    if (!test::FileNameAllowed(c.name)) continue;  // no such name on this platform
    SCOPED_TRACE(c.escaped);
    const std::string stem = c.name.substr(0, c.name.size() - 4);
    const std::string escapedStem = c.escaped.substr(0, c.escaped.size() - 4);
    WriteFile(dir / c.name, kSource);
    WriteFile(dir / ("x" + c.name), "Notes\r\n");

    const ToolRun run = Run({dir / c.name, dir / ("x" + c.name)});

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, dir / c.escaped + " -> " + dir / (escapedStem + "FIXED.csv") +
                           ": 2 rep lines, 5 data lines, reps closed: left 1, right 1\n");
    EXPECT_EQ(run.err, "t310fix: " + dir / ("x" + c.escaped) +
                           ": File format not recognized\n"
                           "2 files: 1 repaired, 0 already correct, 1 refused, 0 failed\n");
    EXPECT_EQ(ReadFile(dir / (stem + "FIXED.csv")).substr(0, 10), "Key Number");
  }
}

// Where the backslash separates folders it is printed as it stands, so that
// a Windows path reads as one; elsewhere it is doubled, as it could be
// mistaken for the start of an escape.
TEST(EscapeControlCharacters, BackslashDoubledOnlyWhereItIsNoDelimiter) {
  struct Case {
    const char* delimiters;
    const char* text;
    const char* escaped;
  } cases[] = {
      {"\\/:", "C:\\data\\run.csv", "C:\\data\\run.csv"},
      {"\\/:", "C:\\data\\a\tb.csv", "C:\\data\\a\\tb.csv"},
      {"/", "/d/back\\slash.csv", "/d/back\\\\slash.csv"},
      {"/", "/d/a\tb.csv", "/d/a\\tb.csv"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EscapeControlCharacters(c.text, c.delimiters), c.escaped) << c.text;
  }
}

// C1 controls act like ESC sequences on some terminals: as UTF-8 (U+0080 to
// U+009F) they are escaped as \u00hh, and as single bytes (8-bit terminals)
// as \xhh wherever the byte is no part of a valid UTF-8 sequence. Other bytes
// of valid sequences, and other invalid bytes, stay as they are.
TEST(EscapeControlCharacters, C1ControlsAsBytesAndAsUtf8) {
  const struct {
    const char* name;
    std::string text;
    std::string escaped;
  } cases[] = {
      {"CSI alone", "\x9b", "\\x9b"},
      {"the first and last C1 bytes", "\x80-\x9f", "\\x80-\\x9f"},
      {"CSI before a sequence",
       "a\x9b"
       "2Jb",
       "a\\x9b2Jb"},
      {"invalid bytes past C1", "\xa0\xff", "\xa0\xff"},
      {"C1 as UTF-8", "\xc2\x9b\xc2\x80", "\\u009b\\u0080"},
      {"no-break space", "\xc2\xa0", "\xc2\xa0"},
      {"0x9b as the third byte of U+201B", "\xe2\x80\x9b", "\xe2\x80\x9b"},
      {"0x9b as the second byte of U+26C4", "\xe2\x9b\x84", "\xe2\x9b\x84"},
      {"0x9f and 0x98 in U+1F600", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
      {"overlong '['", "\xc1\x9b", "\xc1\\x9b"},
      {"overlong NUL", "\xc0\x80", "\xc0\\x80"},
      {"overlong U+009B", "\xe0\x82\x9b", "\xe0\\x82\\x9b"},
      {"a cut sequence at the end", "\xe2\x80", "\xe2\\x80"},
      {"a cut sequence before text", "\xe2\x9bx", "\xe2\\x9bx"},
      {"a lead byte before ESC", "\xc2\x1b", "\xc2\\x1b"},
      {"a lead byte at the end", "a\xc2", "a\xc2"},
      {"a surrogate", "\xed\xa0\x80", "\xed\xa0\\x80"},
      {"past U+10FFFF", "\xf4\x90\x80\x80", "\xf4\\x90\\x80\\x80"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EscapeControlCharacters(c.text, "/"), c.escaped) << c.name;
  }
}

// A bidirectional formatting character can turn round how the rest of a
// line reads ("run\u202ev.csv" would show as "runvsc.v"), so it is written
// out as \uhhhh. A '>' after " -" is written \x3e, so that " -> " in a
// summary line always separates the source from its corrected file.
TEST(EscapeControlCharacters, BidiMarksAndArrowsInNames) {
  const struct {
    const char* name;
    std::string text;
    std::string escaped;
  } cases[] = {
      {"right-to-left override",
       "run\xe2\x80\xae"
       "v.csv",
       "run\\u202ev.csv"},
      {"the first and last embeddings", "\xe2\x80\xaa\xe2\x80\xac", "\\u202a\\u202c"},
      {"isolates", "\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9",
       "\\u2066\\u2067\\u2068\\u2069"},
      {"marks", "\xe2\x80\x8e\xe2\x80\x8f\xd8\x9c", "\\u200e\\u200f\\u061c"},
      // Their neighbours are letters and spaces of their own.
      {"zero-width joiner and the narrow no-break space", "\xe2\x80\x8d\xe2\x80\xaf",
       "\xe2\x80\x8d\xe2\x80\xaf"},
      {"the word joiner and U+206A", "\xe2\x81\xa0\xe2\x81\xaa", "\xe2\x81\xa0\xe2\x81\xaa"},
      {"an arrow", "/d/a -> b.csv", "/d/a -\\x3e b.csv"},
      {"an arrow at the end", "/d/a ->", "/d/a -\\x3e"},
      {"other arrows", "/d/a->b ->> c >", "/d/a->b -\\x3e> c >"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EscapeControlCharacters(c.text, "/"), c.escaped) << c.name;
  }
}

// As cat refuses "input file is output file": a source that is where the
// standard output goes would read its own echo back and grow, or get the
// summary appended. It is refused before anything is written; the next file
// is repaired.
TEST_F(CliTest, ASourceThatIsTheStandardOutputIsRefused) {
  const std::string run = dir / "run.csv";
  WriteFile(run, kSource);
  WriteFile(dir / "two.csv", kSource);
  FileState output;
  std::unique_ptr<Folder> folder;
  ASSERT_TRUE(Env::Default()->OpenFolder(FolderOf(run), &folder).ok());
  ASSERT_TRUE(folder->GetFileState("run.csv", &output).ok());
  std::ostringstream out;
  std::ostringstream err;

  const int status = RunT310Fix(std::vector<std::string>{"--echo", run, dir / "two.csv"}, out, err,
                                echo, nullptr, output);

  EXPECT_EQ(status, 1);
  EXPECT_EQ(err.str(), "t310fix: Cannot process " + run +
                           ", it is the standard output\n"
                           "2 files: 1 repaired, 0 already correct, 1 refused, 0 failed\n");
  EXPECT_EQ(out.str(),
            "File 1 of 2: " + run + "\nFile 2 of 2: " + dir / "two.csv\n" + std::string(kEcho));
  EXPECT_EQ(ReadFile(run), kSource);
  EXPECT_FALSE(fs::exists(dir / "runFIXED.csv"));
  EXPECT_TRUE(fs::exists(dir / "twoFIXED.csv"));
}

// Text cut off on its way out must not pass for success.
TEST_F(CliTest, UnwritableOutputFails) {
  WriteFile(dir / "run.csv", kSource);
  std::ostream out(nullptr);
  std::ostringstream err;

  const int status = RunT310Fix(std::vector<std::string>{dir / "run.csv"}, out, err, echo);

  EXPECT_EQ(status, 1);
  EXPECT_THAT(err.str(), StartsWith("t310fix: "));
}

// The sample file shipped with the program: six rep lines, 660 data lines,
// six reps made on the left and five on the right.
TEST_F(CliTest, ShippedSampleFile) {
  const std::string sample = dir / "sample.csv";
  fs::copy_file(T310_TEST_DATA_DIR "/../../examples/sample.csv", sample);

  const ToolRun run = Run({sample});

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, sample + " -> " + (dir / "sampleFIXED.csv") +
                         ": 6 rep lines, 660 data lines, reps closed: left 6, right 5\n");
}

// ---------------------------------------------------------------------------
// Several files at once

// Passes everything on to the real file system, but for two names whose
// opening throws (a run that runs out of memory, and one that meets an
// error no run expects), and holds the opening of one name until a number of
// corrected files have been moved into place (or, for a check, of other
// sources opened): the files after it then finish first.
class BatchEnv final : public EnvWrapper {
 public:
  BatchEnv() : EnvWrapper(Env::Default()) {}

  void HoldOpening(std::string name, int events) {
    held_ = std::move(name);
    heldUntil_ = events;
  }

  IoStatus OpenForReading(Folder& folder, const std::string& name,
                          std::unique_ptr<SequentialFile>* file) override {
    if (name.starts_with("oom")) throw std::bad_alloc();
    if (name.starts_with("boom")) throw std::runtime_error("the unexpected");
    if (name == held_) {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return events_ >= heldUntil_; });
    } else {
      Count(check_);
    }
    return EnvWrapper::OpenForReading(folder, name, file);
  }

  // A folder named "locked" cannot be listed.
  IoStatus ListFolder(const std::string& path, std::vector<FolderEntry>* entries) override {
    if (path.ends_with("locked")) return IoStatus{kIoAccessDenied};
    return EnvWrapper::ListFolder(path, entries);
  }

  IoStatus MoveOver(Folder& folder, const std::string& from, const std::string& to) override {
    const IoStatus s = EnvWrapper::MoveOver(folder, from, to);
    Count(!check_);
    return s;
  }

  bool check_ = false;

 private:
  void Count(bool counts) {
    if (!counts) return;
    {
      const std::lock_guard lock(mutex_);
      ++events_;
    }
    changed_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::string held_;
  int heldUntil_ = 0;
  int events_ = 0;
};

// The kinds of file a batch test mixes, with what a run of one prints (on
// standard output and error, in one stream) and how it counts.
struct FileKind {
  const char* prefix;      // of the file's name
  std::string content;     // "" for no file at all
  std::string repairText;  // "{p}" for its path, "{c}" for its corrected path
  std::string checkText;
  enum { Changed, Unchanged, Refused, Failed } counts;
};

std::vector<FileKind> FileKinds() {
  return {
      {"run", std::string(kSource),
       "{p} -> {c}: 2 rep lines, 5 data lines, reps closed: left 1, right 1\n",
       "{p}: rep table would change: left reps 1-2; right reps 1-2\n", FileKind::Changed},
      {"good", kGood, "{p} -> {c}: 1 rep lines, 3 data lines, reps closed: left 1, right 1\n",
       "{p}: rep table agrees\n", FileKind::Unchanged},
      {"notes", "Notes\r\n", "t310fix: {p}: File format not recognized\n",
       "t310fix: {p}: File format not recognized\n", FileKind::Refused},
      {"absent", "", "t310fix: Cannot open {p}, IOResult = 2\n",
       "t310fix: Cannot open {p}, IOResult = 2\n", FileKind::Refused},
      {"big", std::string(kBeyondLimit),
       "t310fix: Cannot process {p}, rep number 100 exceeds the limit of 99 reps\n",
       "t310fix: Cannot process {p}, rep number 100 exceeds the limit of 99 reps\n",
       FileKind::Failed},
      {"gaps", WithGaps(), "{p} -> {c}: 3 rep lines, 3 data lines, reps closed: left 1, right 1\n",
       "{p}: rep table would change: left reps 3-4; right reps 1, 3-4\n", FileKind::Changed},
      {"oom", std::string(kSource), "t310fix: {p}: Not enough memory.\n",
       "t310fix: {p}: Not enough memory.\n", FileKind::Failed},
      {"boom", std::string(kSource), "t310fix: {p}: the unexpected\n",
       "t310fix: {p}: the unexpected\n", FileKind::Failed},
  };
}

std::string Filled(std::string text, const std::string& path) {
  const std::string corrected = path.substr(0, path.size() - 4) + "FIXED.csv";
  for (std::size_t at; (at = text.find("{c}")) != std::string::npos;)
    text.replace(at, 3, corrected);
  for (std::size_t at; (at = text.find("{p}")) != std::string::npos;) text.replace(at, 3, path);
  return text;
}

// Many files at once print exactly what one after another prints, each
// file's lines together and its stdout and stderr lines in their order (both
// streams are one here), whichever file ends first; a file that is refused,
// fails or throws stops no other.
TEST_F(CliTest, ManyJobsPrintWhatOneJobPrints) {
  const std::vector<FileKind> kinds = FileKinds();
  for (const bool check : {false, true}) {
    for (const int jobs : {1, 4}) {
      SCOPED_TRACE(std::string(check ? "check" : "repair") + ", -j " + std::to_string(jobs));
      TempDir caseDir;
      std::vector<std::string> args = {"-j", std::to_string(jobs)};
      if (check) args.push_back("--check");
      std::string expected;
      BatchCounts counts;
      // The first four are repaired, so that the held first file waits for
      // three files behind it to finish.
      const int order[] = {1, 0, 1, 5};
      for (int i = 0; i < 40; ++i) {
        const FileKind& kind = kinds[i < 4 ? order[i] : (i * 7) % kinds.size()];
        const std::string path = caseDir / (kind.prefix + std::to_string(i) + ".csv");
        if (!kind.content.empty()) WriteFile(path, kind.content);
        args.push_back(path);
        expected += Filled(check ? kind.checkText : kind.repairText, path);
        switch (kind.counts) {
          case FileKind::Changed:
            ++counts.Changed;
            break;
          case FileKind::Unchanged:
            ++counts.Unchanged;
            break;
          case FileKind::Refused:
            ++counts.Refused;
            break;
          case FileKind::Failed:
            ++counts.Failed;
            break;
        }
      }
      expected += BatchSummaryText(counts, check ? BatchKind::Check : BatchKind::Repair) + "\n";
      BatchEnv env;
      env.check_ = check;
      if (jobs > 1) env.HoldOpening("good0.csv", 3);
      std::ostringstream both;

      const int status = RunT310Fix(args, both, both, echo, &env);

      EXPECT_EQ(status, check ? 2 : 1);
      EXPECT_EQ(both.str(), expected);
    }
  }
}

// With --echo, each file's lines come together too, and a warning after the
// lines that led to it.
TEST_F(CliTest, ManyJobsEchoAsOneJob) {
  std::vector<std::string> args = {"-j", "4", "--echo"};
  std::string expected;
  for (int i = 0; i < 12; ++i) {
    const std::string path = dir / ("f" + std::to_string(i) + ".csv");
    expected += "File " + std::to_string(i + 1) + " of 12: " + path + "\n";
    if (i % 3 == 2) {
      // Lines 1 to 5 and a rep line past the limit: the header echo, then
      // the failure.
      WriteFile(path, kBeyondLimit);
      expected += "Key Number\n2\n3\n4\nt310fix: Cannot process " + path +
                  ", rep number 100 exceeds the limit of 99 reps\n";
    } else {
      WriteFile(path, kSource);
      expected += kEcho;
    }
    args.push_back(path);
  }
  expected += "12 files: 8 repaired, 0 already correct, 0 refused, 4 failed\n";
  BatchEnv env;
  env.HoldOpening("f0.csv", 3);
  std::ostringstream both;

  EXPECT_EQ(RunT310Fix(args, both, both, echo, &env), 1);
  EXPECT_EQ(both.str(), expected);
}

// Two sources of one corrected file among many files at once: the later one
// is refused, as one after another, whichever would finish first; through a
// link to the folder too.
TEST_F(CliTest, ManyJobsStillRefuseASecondSourceOfOneCorrectedFile) {
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    TempDir caseDir;
    // Where links cannot be made (Windows without the privilege), the folder
    // is named by its own path only.
    std::error_code noLink;
    fs::create_directory_symlink(caseDir.str(), caseDir / "link", noLink);
    WriteFile(caseDir / "run.csv", kSource);
    WriteFile(caseDir / "run.csv.bak", kSource);
    std::vector<std::string> args = {"-j", "4", caseDir / "run.csv"};
    std::string expected = Filled(FileKinds()[0].repairText, caseDir / "run.csv");
    for (int i = 0; i < 6; ++i) {
      const std::string path = caseDir / ("good" + std::to_string(i) + ".csv");
      WriteFile(path, kGood);
      args.push_back(path);
      expected += Filled(FileKinds()[1].repairText, path);
      if (i == 2 && !noLink) {
        args.push_back(caseDir / "link/run.csv");
        expected += "t310fix: Cannot process " + caseDir / "link/run.csv" +
                    ", its corrected file " + caseDir / "link/runFIXED.csv" +
                    " was already written in this batch\n";
      }
    }
    args.push_back(caseDir / "run.csv.bak");
    expected += "t310fix: Cannot process " + caseDir / "run.csv.bak" + ", its corrected file " +
                caseDir / "runFIXED.csv" + " was already written in this batch\n";
    expected += noLink ? "8 files: 1 repaired, 6 already correct, 1 refused, 0 failed\n"
                       : "9 files: 1 repaired, 6 already correct, 2 refused, 0 failed\n";
    std::ostringstream both;

    EXPECT_EQ(RunT310Fix(args, both, both, echo), 1);
    EXPECT_EQ(both.str(), expected);
    EXPECT_EQ(ReadFile(caseDir / "runFIXED.csv").substr(0, 10), "Key Number");
  }
}

// The built program, run as a user would, with its settings from the
// environment.
ProgramRun RunBinary(const std::string& folder, const test::Environment& environment,
                     const std::vector<std::string>& args) {
  return RunProgram(folder, environment, T310FIX_PATH, args);
}

TEST_F(CliTest, BinaryReportsFailureInItsStatus) {
  WriteFile(dir / "run.csv", kSource);

  const ProgramRun run =
      RunBinary(dir.str(), {{"LC_ALL", "C"}, {"TZ", "UTC"}}, {"absent.csv", "run.csv"});

  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "t310fix: Cannot open absent.csv, IOResult = 2\n"
            "2 files: 1 repaired, 0 already correct, 1 refused, 0 failed\n");
  EXPECT_EQ(run.out,
            "run.csv -> runFIXED.csv: 2 rep lines, 5 data lines, reps closed: left 1, right 1\n");
}

// A folder under a given one that cannot be listed is a failure in its
// place; the files around it still run.
TEST_F(CliTest, AFolderThatCannotBeListedFailsInItsPlace) {
  fs::create_directories(test::PathOf(dir / "data/locked"));
  WriteFile(dir / "data/a.csv", kSource);
  WriteFile(dir / "data/locked/b.csv", kSource);
  WriteFile(dir / "data/z.csv", kGood);
  const std::string sep(1, PathDelimiters()[0]);
  const std::string data = dir / "data";
  for (const bool check : {false, true}) {
    for (const char* jobs : {"-j1", "-j4"}) {
      SCOPED_TRACE(std::string(check ? "check " : "repair ") + jobs);
      std::vector<std::string> args = {jobs, data};
      if (check) args.push_back("--check");
      BatchEnv env;
      std::ostringstream both;

      const int status = RunT310Fix(args, both, both, echo, &env);

      EXPECT_EQ(status, check ? 2 : 1);
      const std::string a = data + sep + "a.csv";
      const std::string z = data + sep + "z.csv";
      const std::string locked = "t310fix: " + data + sep + "locked: File access denied.\n";
      EXPECT_EQ(both.str(),
                check ? a + ": rep table would change: left reps 1-2; right reps 1-2\n" + locked +
                            z + ": rep table agrees\n" +
                            "3 files: 1 would change, 1 already correct, 0 refused, 1 failed\n"
                      : Filled(FileKinds()[0].repairText, a) + locked +
                            Filled(FileKinds()[1].repairText, z) +
                            "3 files: 1 repaired, 1 already correct, 0 refused, 1 failed\n");
    }
  }
}

// A folder stands for the data files under it, in the byte order of their
// names (a subfolder's where its name sorts), named with the platform's
// delimiter; a corrected file and a file without ".csv" are left out without
// a word, and a name in any script works.
TEST_F(CliTest, BinaryRunsTheDataFilesOfAFolder) {
  fs::create_directories(test::PathOf(dir / "data/sub"));
  WriteFile(dir / "data/a.csv", kSource);
  WriteFile(dir / "data/aFIXED.csv", kSource);
  WriteFile(dir / "data/notes.txt", "Notes\r\n");
  WriteFile(dir / "data/sub/b.CSV", kGood);
  WriteFile(dir / "data/\xe6\xb5\x8b\xe8\xaf\x95.csv", kSource);  // U+6D4B U+8BD5
  const std::string sep(1, PathDelimiters()[0]);
  const std::string data = "data" + sep;

  const ProgramRun run =
      RunBinary(dir.str(), {{"LC_ALL", "C"}, {"TZ", "UTC"}}, {"-j", "2", "data"});

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, data + "a.csv -> " + data +
                         "aFIXED.csv: 2 rep lines, 5 data lines, reps closed: left 1, right 1\n" +
                         data + "sub" + sep + "b.CSV -> " + data + "sub" + sep +
                         "bFIXED.csv: 1 rep lines, 3 data lines, reps closed: left 1, right 1\n" +
                         data + "\xe6\xb5\x8b\xe8\xaf\x95.csv -> " + data +
                         "\xe6\xb5\x8b\xe8\xaf\x95"
                         "FIXED.csv: 2 rep lines, 5 data lines, reps closed: left 1, right 1\n");
  EXPECT_EQ(run.err, "3 files: 2 repaired, 1 already correct, 0 refused, 0 failed\n");
  EXPECT_TRUE(fs::exists(test::PathOf(dir / "data/sub/bFIXED.csv")));
}

}  // namespace
}  // namespace t310

namespace t310 {
namespace {

using namespace std::chrono_literals;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Advances a clock by a second as each source opens.
class TickingEnv : public EnvWrapper {
 public:
  explicit TickingEnv(std::chrono::steady_clock::time_point* now)
      : EnvWrapper(Env::Default()), now_(now) {}
  IoStatus OpenForReading(Folder& folder, const std::string& name,
                          std::unique_ptr<SequentialFile>* file) override {
    *now_ += 1s;
    return EnvWrapper::OpenForReading(folder, name, file);
  }

 private:
  std::chrono::steady_clock::time_point* now_;
};

// The progress line on a terminal: drawn at the start and as files end
// (each file here takes a second), erased before each warning and the
// summary, so that the terminal shows in the end what t310fix prints
// without it; cut to the terminal's width. Never with --quiet, with one
// file, or where the standard error is no terminal.
TEST_F(CliTest, TheProgressLineIsDrawnAndErasedOnATerminal) {
  WriteFile(dir / "a.csv", kSource);
  WriteFile(dir / "b.csv", kSource);
  WriteFile(dir / "plain.csv", "Key number\r\n");
  const std::vector<std::string> args = {"-j", "1", dir / "a.csv", dir / "plain.csv",
                                         dir / "b.csv"};
  auto now = std::chrono::steady_clock::time_point{};
  TickingEnv env(&now);
  Terminal terminal{.errIsTerminal = true, .width = 80, .clock = [&] { return now; }};
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(RunT310Fix(args, out, err, echo, &env, FileState{}, terminal), 1);

  const std::string plain = "t310fix: " + dir / "plain.csv" + ": File format not recognized\n";
  const std::string summary = "3 files: 2 repaired, 0 already correct, 1 refused, 0 failed\n";
  const std::string& drawn = err.str();
  EXPECT_THAT(drawn, StartsWith("\r0 of 3 files done, 0:00 elapsed"));
  // Erased (its 31 characters blanked) before the warning.
  EXPECT_THAT(drawn, HasSubstr("\r1 of 3 files done, 0:01 elapsed\r" + std::string(31, ' ') + "\r" +
                               plain));
  // The time left once 2 s have passed: 2 files in 2 s, 1 s for the last.
  EXPECT_THAT(drawn, HasSubstr("\r2 of 3 files done, 0:02 elapsed, about 0:01 left"));
  EXPECT_THAT(drawn, EndsWith(summary));
  EXPECT_EQ(test::OnTerminal(drawn), plain + summary);

  // A narrow terminal: the line fits it.
  terminal.width = 20;
  std::ostringstream narrow;
  RunT310Fix(args, out, narrow, echo, &env, FileState{}, terminal);
  EXPECT_THAT(narrow.str(), StartsWith("\r0 of 3 files done, \r"));
  EXPECT_EQ(test::OnTerminal(narrow.str()), plain + summary);

  // Never with --quiet, one file, or no terminal.
  const struct {
    std::vector<std::string> args;
    bool isTerminal;
  } quiet[] = {{{"--quiet", dir / "a.csv", dir / "b.csv"}, true},
               {{dir / "a.csv"}, true},
               {{dir / "a.csv", dir / "b.csv"}, false}};
  for (const auto& c : quiet) {
    terminal.errIsTerminal = c.isTerminal;
    std::ostringstream silent;
    RunT310Fix(c.args, out, silent, echo, nullptr, FileState{}, terminal);
    EXPECT_EQ(silent.str().find('\r'), std::string::npos) << silent.str();
  }
}

TEST(ProgressLineTest, TheTextCountsTheFilesAndTheTime) {
  EXPECT_EQ(ProgressLineText(0, 300, 0s), "0 of 300 files done, 0:00 elapsed");
  EXPECT_EQ(ProgressLineText(37, 300, 42s), "37 of 300 files done, 0:42 elapsed, about 4:59 left");
  EXPECT_EQ(ProgressLineText(300, 300, 3723s),
            "300 of 300 files done, 1:02:03 elapsed, about 0:00 left");
}

}  // namespace
}  // namespace t310
