#include "cli.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "fault_env.h"
#include "regex_matchers.h"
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
       .err = Eq("t310fix: Cannot open {dir}/absent.csv, IOResult = 2\n"),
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
       .err = Eq("t310fix: Can not process an already processed file, {dir}/oldFIXED.csv\n"),
       .repaired = true},
      // One engine runs file after file; each echo ends with its own "Done".
      {.name = "EchoTwoFiles",
       .args = {"--echo", "{dir}/run.csv", "{dir}/two.csv"},
       .status = 0,
       .out = Eq(std::string(kEcho) + std::string(kEcho)),
       .err = Eq(""),
       .repaired = true},
      // As cp will not overwrite a file it has just created: the second
      // source would replace the first one's repair.
      {.name = "OneCorrectedNameTwice",
       .args = {"{dir}/run.csv", "{dir}/run.csv.bak"},
       .status = 1,
       .out = Eq(kSummary),
       .err = Eq(
           "t310fix: Cannot process {dir}/run.csv.bak, its corrected file {dir}/runFIXED.csv was "
           "already written in this batch\n"),
       .repaired = true},
      {.name = "TheSameFileTwice",
       .args = {"--echo", "{dir}/run.csv", "{dir}/run.csv"},
       .status = 1,
       .out = Eq(kEcho),
       .err = Eq("t310fix: Cannot process {dir}/run.csv, its corrected file {dir}/runFIXED.csv was "
                 "already written in this batch\n"),
       .repaired = true},
      // Messages that name no file get the source's name in front.
      {.name = "FormatNotRecognized",
       .args = {"{dir}/notes.csv", "{dir}/run.csv"},
       .status = 1,
       .out = Eq(kSummary),
       .err = Eq("t310fix: {dir}/notes.csv: File format not recognized\n"),
       .repaired = true},
  };
}

TEST_F(CliTest, ExitStatusAndOutput) {
  for (const ExitCase& c : ExitCases()) {
    SCOPED_TRACE(c.name);
    TempDir caseDir;
    WriteFile(caseDir / "run.csv", kSource);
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
    EXPECT_EQ(run.err, "t310fix: " + dir / ("x" + c.escaped) + ": File format not recognized\n");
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
  EXPECT_EQ(err.str(), "t310fix: Cannot process " + run + ", it is the standard output\n");
  EXPECT_EQ(out.str(), kEcho);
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
  EXPECT_EQ(run.err, "t310fix: Cannot open absent.csv, IOResult = 2\n");
  EXPECT_EQ(run.out,
            "run.csv -> runFIXED.csv: 2 rep lines, 5 data lines, reps closed: left 1, right 1\n");
}

}  // namespace
}  // namespace t310
