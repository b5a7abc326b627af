// Hostile input: every case is a generated source with a defined outcome
// (how the run ends, the warning, the counts and, where cheap, the corrected
// file), and none may crash the run or leave anything but a complete
// corrected file behind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli.h"
#include "fault_env.h"
#include "recording_progress.h"
#include "repair_run.h"
#include "robust_fixtures.h"
#include "test_files.h"
#include "unix_time.h"

namespace t310 {
namespace {

using test::FileHolds;
using test::kMinimalCorrectedHead;
using test::kMinimalHeader;
using test::kPeakVelocityZeros;
using test::kRepTableLine;
using test::kSampleTableLine;
using test::kZeroRow;
using test::Part;
using test::ReadFile;
using test::RecordingProgress;
using test::TempDir;
using test::WriteFile;
using test::WriteRepeated;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Fixed-seed bytes (splitmix64, each output little-endian): the same on every
// platform, and easy to reproduce outside this program.
std::string RandomBytes(std::uint64_t seed, std::size_t n) {
  std::string out;
  out.reserve(n + 8);
  while (out.size() < n) {
    std::uint64_t z = (seed += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((z >> (8 * i)) & 0xFF));
  }
  out.resize(n);
  return out;
}

// '@' stands for a NUL byte, which a string literal cannot hold in the middle.
std::string Nul(std::string text) {
  std::replace(text.begin(), text.end(), '@', '\0');
  return text;
}

// A source with kMinimalHeader, the given rep lines, the empty line that ends
// the rep section, a data header and the given data lines.
std::string SourceWith(const std::vector<std::string>& repLines,
                       const std::vector<std::string>& dataLines) {
  std::string s = kMinimalHeader;
  for (const std::string& line : repLines) s += line + "\r\n";
  s += "\r\nDateTime\r\n";
  for (const std::string& line : dataLines) s += line + "\r\n";
  return s;
}

std::vector<std::string> Repeat(const std::vector<std::string>& lines, int times) {
  std::vector<std::string> out;
  for (int i = 0; i < times; ++i) out.insert(out.end(), lines.begin(), lines.end());
  return out;
}

// Rep row `entry` of the corrected file whose peak-power columns are given as
// their texts, with zero total work and reaction time.
std::string RepRow(int entry, const std::string& peakColumns) {
  return std::to_string(entry) + ", " + peakColumns + kPeakVelocityZeros +
         "   0.0,    0.0, 0.00, 0.00\r\n";
}

struct HostileCase {
  std::string name;
  std::string content{};                        // the source, unless write is set
  std::function<void(std::ofstream&)> write{};  // streams a source too large to hold twice
  RunOutcome outcome;
  std::string warning{};  // none unless given
  int repLines = 0;
  int dataLines = 0;
  std::array<int, 2> repsClosed{0, 0};
  std::optional<std::vector<Part>> corrected{};  // the whole corrected file
  std::function<void(const std::string& corrected, const RecordingProgress&)> check{};
};

class HostileInputTest : public ::testing::Test {
 protected:
  void RunCases(const std::vector<HostileCase>& cases) {
    for (const HostileCase& c : cases) {
      SCOPED_TRACE(c.name);
      std::filesystem::remove(corrected);
      if (c.write) {
        std::ofstream out(source, std::ios::binary | std::ios::trunc);
        c.write(out);
        ASSERT_TRUE(out.good());
      } else {
        WriteFile(source, c.content);
      }
      const auto sourceSize = std::filesystem::file_size(source);
      RecordingProgress progress;

      const RunResult r = RepairEngine().ProcessFile(source, echo, progress);

      EXPECT_EQ(r.Outcome, c.outcome);
      if (c.warning.empty()) {
        EXPECT_THAT(progress.warnings, IsEmpty());
      } else {
        EXPECT_THAT(progress.warnings, ElementsAre(c.warning));
      }
      EXPECT_THAT(progress.ioErrors, IsEmpty());
      EXPECT_EQ(r.RepLines, c.repLines);
      EXPECT_EQ(r.DataLines, c.dataLines);
      EXPECT_EQ(r.RepsClosed, c.repsClosed);
      EXPECT_EQ(progress.DoneCount(), c.outcome == RunOutcome::Done ? 1 : 0);
      if (c.outcome == RunOutcome::Done) {
        // The header lines, one echo per rep line and data line, and "Done".
        EXPECT_EQ(progress.lines.size(), 4u + c.repLines + c.dataLines + 1);
        EXPECT_EQ(dir.Names(), (std::set<std::string>{"in.csv", "inFIXED.csv"}));
      } else {
        EXPECT_EQ(dir.Names(), std::set<std::string>{"in.csv"});
      }
      EXPECT_EQ(std::filesystem::file_size(source), sourceSize);
      if (!c.write) {
        EXPECT_EQ(ReadFile(source), c.content);
      }
      if (c.corrected) {
        std::string where;
        EXPECT_TRUE(FileHolds(corrected, *c.corrected, &where)) << where;
      }
      if (c.check) c.check(corrected, progress);
    }
  }

  TempDir dir;
  const std::string source = dir / "in.csv";
  const std::string corrected = dir / "inFIXED.csv";
  EchoSettings echo{.Time = {0, "."}};  // UTC and the C locale's: '.', ',' and "%m/%d/%y"
};

// The number of line breaks in the file at path.
long LineBreaks(const std::string& path) {
  const std::string text = ReadFile(path);
  return std::count(text.begin(), text.end(), '\n');
}

// Random bytes, with and without a valid first line. A Ctrl-Z byte ends a
// file, and random bytes hold one about every 256, so two cases replace it
// to let the garbage reach far. The counts were worked out from the reading
// rules and the detector's rules by a separate model of them, fed the same
// bytes.
TEST_F(HostileInputTest, RandomBytes) {
  // The generator itself, against the published splitmix64 outputs.
  ASSERT_EQ(RandomBytes(1, 8), std::string("\xc1\x5c\x02\x89\xec\x2d\x0a\x91", 8));

  auto withoutCtrlZ = [](std::string bytes) {
    std::replace(bytes.begin(), bytes.end(), '\x1A', '\x1B');
    return bytes;
  };
  const std::string noHeader = RandomBytes(1, 65536);
  ASSERT_EQ(noHeader.find("Key Number"), std::string::npos);

  // Data lines hold only numbers in the corrected file: no random byte gets
  // there, so every line of it ends with CR LF and the breaks can be counted.
  auto rowsOnly = [](long breaks) {
    return [breaks](const std::string& corrected, const RecordingProgress&) {
      const std::string text = ReadFile(corrected);
      EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), breaks);
      EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), breaks);
    };
  };
  RunCases({
      {.name = "no valid first line",
       .content = noHeader,
       .outcome = RunOutcome::Refused,
       .warning = "File format not recognized"},
      // A Ctrl-Z within the first lines ends the file before any data.
      {.name = "after a valid first line",
       .content = "Key Number\r\n" + RandomBytes(2, 65536),
       .outcome = RunOutcome::Done,
       .check =
           [](const std::string& corrected, const RecordingProgress&) {
             const std::string text = ReadFile(corrected);
             EXPECT_EQ(text.rfind("Key Number\r\n", 0), 0u);
             EXPECT_TRUE(text.ends_with("\r\n\r\n" + kRepTableLine + "\r\n" + kSampleTableLine));
           }},
      // Lines 2 to 5 and the rest random; the first random rep line ends the
      // rep section.
      {.name = "after a valid first line, no Ctrl-Z",
       .content = "Key Number\r\n" + withoutCtrlZ(RandomBytes(4, 65536)),
       .outcome = RunOutcome::Done,
       .dataLines = 263,
       .repsClosed = {68, 59},
       .check =
           [](const std::string& corrected, const RecordingProgress&) {
             // Lines 2 and 3 are random but hold no LF.
             EXPECT_EQ(LineBreaks(corrected), 4 + 1 + 68 + 1 + 1 + 263);
           }},
      {.name = "as the data section, no Ctrl-Z",
       .content = kMinimalHeader + "0\r\nDateTime\r\n" + withoutCtrlZ(RandomBytes(3, 32768)),
       .outcome = RunOutcome::Done,
       .dataLines = 120,
       .repsClosed = {29, 27},
       .check = rowsOnly(4 + 1 + 29 + 1 + 1 + 120)},
  });
}

// NUL bytes are ordinary bytes: they neither end a line nor hide what comes
// after them, and they pass unchanged into the echo and the copied header.
// Between fields a NUL separates like a blank; inside a number it ends it.
TEST_F(HostileInputTest, NulBytes) {
  const std::string d0 = Nul("@1600000000.0000,@ 2,@ 0.5, 1.5, 20, 3, 0.25, 2.5, 30, 0.5, 0.75");
  // "0@.1": the left position reads as 0; the scan for the next value skips
  // the NUL and the point, so the left velocity is 1 and every later value
  // moves one place on; the last, -6, is the left accel.
  const std::string d1 = Nul("1600000000.0200, 4, 0@.1, -1, -5, 6, 0.0, -2, -6");
  RunCases({
      {.name = "NUL inside Key Number",
       .content = Nul("Key@Number\r\n2\r\n"),
       .outcome = RunOutcome::Refused,
       .warning = "File format not recognized"},
      {.name = "Translated after a NUL",
       .content = Nul("Key Number@Translated\r\n2\r\n"),
       .outcome = RunOutcome::Refused,
       .warning = "Can not display a translated file"},
      // Left rises to 0.5 on d0 and falls to 0 on d1: rep 1 with d0's values.
      // Right rises on both: nothing closes. The rep line is rep 3.
      {.name = "NUL bytes in every section",
       .content = Nul("Key Number@A\r\n2@B\r\n3\r\n4@\r\n5\r\n@3, 7.5\r\n\r\nDateTime\r\n") + d0 +
                  "\r\n" + d1 + "\r\n",
       .outcome = RunOutcome::Done,
       .repLines = 1,
       .dataLines = 2,
       .repsClosed = {1, 0},
       .corrected =
           std::vector<Part>{
               {Nul("Key Number@A\r\n2@B\r\n3\r\n\r\n") + kRepTableLine},
               {RepRow(1,
                       "20.0,  0.0, 0.5000, 0.0000, 1.5000, 0.0000, 2.000, 0.000, 1600000000.000, "
                       "  0.000")},
               {"\r\n" + kSampleTableLine},
               {"1600000000.0000, 2.000, 0.5000, 1.5000, 20.0, 3.000, 0.2500, 2.5000, 30.0, 0.50, "
                "0.75\r\n"},
               {"1600000000.0200, 4.000, 0.0000, 1.0000, -1.0, -5.000, 6.0000, 0.0000, -2.0, "
                "-6.00, "
                "0.00\r\n"},
           },
       .check =
           [&](const std::string&, const RecordingProgress& progress) {
             EXPECT_THAT(progress.lines,
                         ElementsAre(Nul("Key Number@A"), Nul("2@B"), "3", Nul("4@"),
                                     "3,   7.5,   0.0, 0.0000, 0.0000, 0.000, 0.000, 0.00, 0.00, "
                                     "01/01/70 0:00:00.000, 01/01/70 0:00:00.000,    0.0,    0.0, "
                                     "0.00, 0.00",
                                     d0, d1, "Done"));
           }},
  });
}

// CR bytes that no LF follows are dropped, so they never end a line.
TEST_F(HostileInputTest, CarriageReturns) {
  const std::string crs(100000, '\r');
  RunCases({
      {.name = "only CR bytes: one empty line 1",
       .content = crs,
       .outcome = RunOutcome::Refused,
       .warning = "File format not recognized"},
      {.name = "a data section of only CR bytes: one empty data line",
       .content = kMinimalHeader + "\r\nDateTime\r\n" + crs,
       .outcome = RunOutcome::Done,
       .dataLines = 1,
       .corrected =
           std::vector<Part>{{kMinimalCorrectedHead + "\r\n" + kSampleTableLine + kZeroRow}}},
      // Old-style line ends: the whole file is line 1.
      {.name = "CR alone as line end",
       .content =
           "Key Number\r2\r3\r4\r5\r\rDateTime\r1600000000.0000, 1, 0.5, 1, 10, 1, 0, 0, 0\r",
       .outcome = RunOutcome::Done,
       .corrected =
           std::vector<Part>{{"Key Number2345DateTime1600000000.0000, 1, 0.5, 1, 10, 1, 0, 0, "
                              "0\r\n\r\n\r\n\r\n" +
                              kRepTableLine + "\r\n" + kSampleTableLine}}},
  });
}

// Empty lines of the data section are data lines: each takes a slot of the
// sample table, up to its 40001.
TEST_F(HostileInputTest, ManyEmptyLines) {
  RunCases({
      // Lines 2 to 5 are empty, line 6 ends the rep section, line 7 is the
      // data header: 999,993 data lines remain.
      {.name = "a million empty lines",
       .write =
           [](std::ofstream& out) {
             out << "Key Number\r\n";
             WriteRepeated(out, "\r\n", 1000000);
           },
       .outcome = RunOutcome::Failed,
       .warning =
           "Cannot process " + source + ", its data section exceeds the limit of 40001 lines",
       .dataLines = 40001},
      // 4 + 1 + 1 lines before the data, then exactly 40001 empty data lines,
      // with LF alone: the last LF adds no line.
      {.name = "40001 empty data lines",
       .write =
           [](std::ofstream& out) {
             out << "Key Number\n";
             WriteRepeated(out, "\n", 6 + 40001);
           },
       .outcome = RunOutcome::Done,
       .dataLines = 40001,
       .corrected = std::vector<Part>{{"Key Number\r\n\r\n\r\n\r\n" + kRepTableLine + "\r\n" +
                                       kSampleTableLine},
                                      {kZeroRow, 40001}}},
  });
}

// Lines up to 64 KiB are read whole, so "Key Number" at the very end of
// line 1 is found and the line is copied in full. A longer line ends the run
// as soon as the limit is passed, with nothing written: a 100 MB line is not
// read to its end.
TEST_F(HostileInputTest, LinesAtAndPastTheLengthLimit) {
  constexpr std::size_t kLimit = 65536;
  const std::string sample = "1600000000.0000, 10, 0.5, 1, 50, 10, 0.5, 1, 50";
  // Left and right both rise to 0.5 and never fall: no rep closes.
  const std::string sampleRow =
      "1600000000.0000, 10.000, 0.5000, 1.0000, 50.0, 10.000, 0.5000, 1.0000, 50.0";
  const std::string pastLimit = "Cannot process " + source + ", line %d is longer than 65536 bytes";
  auto line = [&](int n) {
    std::string text = pastLimit;
    return text.replace(text.find("%d"), 2, std::to_string(n));
  };
  const std::string longData = sample + ", 1, 2" + std::string(kLimit - sample.size() - 6, ' ');
  RunCases({
      {.name = "line 1 at the limit",
       .content = std::string(kLimit - 10, 'x') +
                  "Key Number\r\n2\r\n3\r\n4\r\n5\r\n\r\nDateTime\r\n" + sample + "\r\n",
       .outcome = RunOutcome::Done,
       .dataLines = 1,
       .corrected = std::vector<Part>{{"x", kLimit - 10},
                                      {"Key Number\r\n2\r\n3\r\n\r\n" + kRepTableLine + "\r\n" +
                                       kSampleTableLine + sampleRow + ", 0.00, 0.00\r\n"}},
       .check =
           [&](const std::string&, const RecordingProgress& progress) {
             ASSERT_FALSE(progress.lineLengths.empty());
             EXPECT_EQ(progress.lineLengths[0], kLimit);
           }},
      // Blanks after the accelerations are read past and written nowhere.
      {.name = "a data line at the limit",
       .content = kMinimalHeader + "\r\nDateTime\r\n" + longData + "\r\n",
       .outcome = RunOutcome::Done,
       .dataLines = 1,
       .corrected = std::vector<Part>{{kMinimalCorrectedHead + "\r\n" + kSampleTableLine +
                                       sampleRow + ", 1.00, 2.00\r\n"}}},
      {.name = "line 1 one byte past the limit",
       .content = std::string(kLimit - 9, 'x') + "Key Number\r\n2\r\n3\r\n4\r\n5\r\n",
       .outcome = RunOutcome::Refused,
       .warning = line(1)},
      // Line 2 is still the header section; the limit is no I/O failure, so
      // it is a warning there too.
      {.name = "line 2 past the limit",
       .content = "Key Number\r\n" + std::string(kLimit + 1, '2') + "\r\n",
       .outcome = RunOutcome::Failed,
       .warning = line(2)},
      {.name = "a rep line past the limit",
       .content = SourceWith({"1, " + std::string(kLimit, '5')}, {}),
       .outcome = RunOutcome::Failed,
       .warning = line(6)},
      {.name = "the third data line, of 100 MB",
       .write =
           [&](std::ofstream& out) {
             out << kMinimalHeader << "\r\nDateTime\r\n" << sample << "\r\n" << sample << "\r\n";
             WriteRepeated(out, "9", 100000000);
             out << "\r\n" << sample << "\r\n";
           },
       .outcome = RunOutcome::Failed,
       .warning = line(10),
       .dataLines = 2},
  });
}

// Numbers of hundreds and of tens of thousands of digits (as many as a line
// may hold). Too large a value is an
// infinity of its sign, written "INF" or "-INF" and padded like a number; too
// small a one is a zero of its sign, written without a sign; 1.5e20 is
// written as mantissa and exponent.
TEST_F(HostileInputTest, NumbersOfManyDigits) {
  const std::string big = "1" + std::string(400, '0');
  const std::string tiny = "0." + std::string(400, '0') + "1";
  // Rep 1: left power and time infinite, left total work minus infinite.
  const std::string repLine = "1, " + big + ", 2, 0.5, 0.6, 1, 1, 3, 4, " + big +
                              ", 1600000001.5, 0,0,0,0,0,0,0,0,0,0, -" + big + ", 7, 0.25, 0.35";
  // Left: force, power +inf, velocity -inf, position 0.5; right: force +0,
  // velocity -0, position 0.2; accelerations 1 and 1.5e20.
  const std::string s0 = "1600000000.0000, " + big + ", 0.5, -" + big + ", " + big + ", " + tiny +
                         ", 0.2, -" + tiny + ", 0, 1, 150000000000000000000";
  const std::string s1 = "1600000000.0200, 0, 0, 0, 0, 0, 0, 0, 0";
  const std::size_t many = 20000;
  // Left position 0.333..., left velocity +inf, right position +0; then a
  // line of many '-' and '.' and one of digits with many points:
  // both are sample lines whose values all read as 0, and the first of them
  // closes the left rep.
  const std::string m0 = "1600000000.0000, 1, 0." + std::string(many, '3') + ", 1" +
                         std::string(many, '0') + ", 10, 1, 0." + std::string(many, '0') +
                         "5, 1, 10";
  const std::string m1 = std::string(many, '-') + std::string(many, '.');
  const std::string m2 = "1234567" + std::string(many, '.');
  RunCases({
      // Both sides rise on s0 and fall on s1. The right side's peak is the
      // zero record (no power above 0): its entry 1 shows zeros at time
      // 0.0001, beside the total work and reaction time of the rep line.
      {.name = "hundreds of digits",
       .content = SourceWith({repLine}, {s0, s1}),
       .outcome = RunOutcome::Done,
       .repLines = 1,
       .dataLines = 2,
       .repsClosed = {1, 1},
       .corrected =
           std::vector<Part>{
               {kMinimalCorrectedHead},
               {"1,  INF,  0.0, 0.5000, 0.0000, -INF, 0.0000,  INF, 0.000, 1600000000.000,   "
                "0.000" +
                kPeakVelocityZeros + "  -INF,    7.0, 0.25, 0.35\r\n"},
               {"\r\n" + kSampleTableLine},
               {"1600000000.0000,  INF, 0.5000, -INF, INF, 0.000, 0.2000, 0.0000, 0.0, 1.00, "
                "1.5E20\r\n"},
               {"1600000000.0200, 0.000, 0.0000, 0.0000, 0.0, 0.000, 0.0000, 0.0000, 0.0, 0.00, "
                "0.00\r\n"},
           },
       .check =
           [](const std::string&, const RecordingProgress& progress) {
             // The echo shows the rep line as read; an infinite time is the last
             // moment of year 9999.
             ASSERT_GE(progress.lines.size(), 5u);
             EXPECT_EQ(progress.lines[4],
                       "1,   INF,   2.0, 0.5000, 0.6000, 1.000, 1.000, 3.00, 4.00, 12/31/99 "
                       "23:59:59.999, 09/13/20 12:26:41.500,   -INF,    7.0, 0.25, 0.35");
           }},
      {.name = "tens of thousands of digits",
       .content = SourceWith({}, {m0, m1, m2}),
       .outcome = RunOutcome::Done,
       .dataLines = 3,
       .repsClosed = {1, 0},
       .corrected =
           std::vector<Part>{
               {kMinimalCorrectedHead},
               {RepRow(1,
                       "10.0,  0.0, 0.3333, 0.0000, INF, 0.0000, 1.000, 0.000, 1600000000.000, "
                       "  0.000")},
               {"\r\n" + kSampleTableLine},
               {"1600000000.0000, 1.000, 0.3333,  INF, 10.0, 1.000, 0.0000, 1.0000, 10.0, 0.00, "
                "0.00\r\n"},
               {kZeroRow, 2},
           }},
  });
}

// Rep numbers as the field scanner reads them: leading zeros and a sign are
// skipped, and a number beyond 2147483647 reads as 0, which ends the rep
// section (never as what is left of it in 32 bits).
TEST_F(HostileInputTest, RepNumbers) {
  const std::string empty = kMinimalCorrectedHead + "\r\n" + kSampleTableLine;
  auto echoStartsWith = [](std::string prefix) {
    return [prefix](const std::string&, const RecordingProgress& progress) {
      ASSERT_GE(progress.lines.size(), 5u);
      EXPECT_EQ(progress.lines[4].substr(0, prefix.size()), prefix);
    };
  };
  RunCases({
      {.name = "99 after 22 zeros",
       .content = SourceWith({std::string(22, '0') + "99, 5"}, {}),
       .outcome = RunOutcome::Done,
       .repLines = 1,
       .corrected = std::vector<Part>{{empty}},
       .check = echoStartsWith("99,   5.0, ")},
      {.name = "100 after zeros",
       .content = SourceWith({"000100, 5"}, {}),
       .outcome = RunOutcome::Failed,
       .warning = "Cannot process " + source + ", rep number 100 exceeds the limit of 99 reps"},
      {.name = "a minus sign",
       .content = SourceWith({"-7, 3"}, {}),
       .outcome = RunOutcome::Done,
       .repLines = 1,
       .corrected = std::vector<Part>{{empty}},
       .check = echoStartsWith("7,   3.0, ")},
      // 2^32 + 5 ends the rep section; the empty line after it is taken for
      // the data header and the data header for a data line.
      {.name = "2^32 + 5",
       .content = SourceWith({"4294967301, 5"}, {}),
       .outcome = RunOutcome::Done,
       .dataLines = 1,
       .corrected = std::vector<Part>{{empty + kZeroRow}}},
      {.name = "20 digits",
       .content = SourceWith({"99999999999999999999, 5"}, {}),
       .outcome = RunOutcome::Done,
       .dataLines = 1,
       .corrected = std::vector<Part>{{empty + kZeroRow}}},
  });
}

// The tables' limits where a rep closes on the last slot or entry that fits,
// and on the first that does not.
TEST_F(HostileInputTest, LimitsAtTheirEdges) {
  const std::string up = "1600000000.0000, 1, 0.5, 1, 10, 2, 0.6, 2, 20";
  const std::string down = "1600000000.0000, 1, 0.0, 1, 10, 2, 0.0, 2, 20";
  const std::string leftUp = "1600000000.0000, 1, 0.5, 1, 10, 1, 0, 0, 0";
  const std::string leftDown = "1600000000.0000, 1, 0.0, 1, 10, 1, 0, 0, 0";
  const std::string rightUp = "1600000000.0000, 1, 0, 0, 0, 2, 0.6, 2, 20";
  const std::string rightDown = "1600000000.0000, 1, 0, 0, 0, 2, 0.0, 2, 20";
  const std::string leftUpRow =
      "1600000000.0000, 1.000, 0.5000, 1.0000, 10.0, 1.000, 0.0000, 0.0000, 0.0, 0.00, 0.00\r\n";
  const std::string leftDownRow =
      "1600000000.0000, 1.000, 0.0000, 1.0000, 10.0, 1.000, 0.0000, 0.0000, 0.0, 0.00, 0.00\r\n";

  // Every rep's peak is its rising sample (the falling one has the same power,
  // which does not replace it).
  std::string bothRows;
  for (int e = 1; e <= 99; ++e) {
    bothRows += RepRow(e,
                       "10.0, 20.0, 0.5000, 0.6000, 1.0000, 2.0000, 1.000, 2.000, "
                       "1600000000.000, 1600000000.000");
  }
  std::vector<std::string> lastSlot(40000, leftUp);
  lastSlot.push_back(leftDown);
  std::vector<std::string> pastLastSlot(40001, leftUp);
  pastLastSlot.push_back(leftDown);

  RunCases({
      {.name = "40001 data lines, the last closes a rep",
       .content = SourceWith({}, lastSlot),
       .outcome = RunOutcome::Done,
       .dataLines = 40001,
       .repsClosed = {1, 0},
       .corrected =
           std::vector<Part>{{kMinimalCorrectedHead +
                              RepRow(1,
                                     "10.0,  0.0, 0.5000, 0.0000, 1.0000, 0.0000, 1.000, 0.000, "
                                     "1600000000.000,   0.000") +
                              "\r\n" + kSampleTableLine},
                             {leftUpRow, 40000},
                             {leftDownRow}}},
      {.name = "40002 data lines, the last would close a rep",
       .content = SourceWith({}, pastLastSlot),
       .outcome = RunOutcome::Failed,
       .warning =
           "Cannot process " + source + ", its data section exceeds the limit of 40001 lines",
       .dataLines = 40001},
      {.name = "99 reps closed on both sides",
       .content = SourceWith({}, Repeat({up, down}, 99)),
       .outcome = RunOutcome::Done,
       .dataLines = 198,
       .repsClosed = {99, 99},
       .check =
           [&](const std::string& corrected, const RecordingProgress&) {
             const std::string text = ReadFile(corrected);
             const std::string head = kMinimalCorrectedHead + bothRows + "\r\n" + kSampleTableLine;
             EXPECT_EQ(text.substr(0, head.size()), head);
             EXPECT_EQ(LineBreaks(corrected), 4 + 1 + 99 + 1 + 1 + 198);
           }},
      {.name = "100 reps closed on the right",
       .content = SourceWith({}, Repeat({rightUp, rightDown}, 100)),
       .outcome = RunOutcome::Failed,
       .warning = "Cannot process " + source + ", the right side exceeds the limit of 99 reps",
       .dataLines = 200,
       .repsClosed = {0, 99}},
  });
}

// The same limits through t310fix: a file beyond them makes the exit status
// 1 with the warning on standard error and no summary; a file of the largest
// size that fits is repaired.
TEST_F(HostileInputTest, LimitsThroughTheCommandLineTool) {
  const std::string up = "1600000000.0000, 1, 0.5, 1, 10, 2, 0.6, 2, 20";
  const std::string down = "1600000000.0000, 1, 0.0, 1, 10, 2, 0.0, 2, 20";
  std::vector<std::string> largest = Repeat({up, down}, 99);
  largest.resize(40001, "x");
  const struct {
    std::string name;
    std::string content;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {"rep number 100", SourceWith({"100"}, {}), 1, "",
       "t310fix: Cannot process " + source + ", rep number 100 exceeds the limit of 99 reps\n"},
      {"rep number 2147483648 reads as 0", SourceWith({"2147483648"}, {}), 0,
       source + " -> " + corrected + ": 0 rep lines, 1 data lines, reps closed: left 0, right 0\n",
       ""},
      {"40002 data lines", SourceWith({}, std::vector<std::string>(40002, "")), 1, "",
       "t310fix: Cannot process " + source +
           ", its data section exceeds the limit of 40001 lines\n"},
      {"100 reps on the left", SourceWith({}, Repeat({up, down}, 100)), 1, "",
       "t310fix: Cannot process " + source + ", the left side exceeds the limit of 99 reps\n"},
      {"the largest file that fits", SourceWith({}, largest), 0,
       source + " -> " + corrected +
           ": 0 rep lines, 40001 data lines, reps closed: left 99, right 99\n",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(corrected);
    WriteFile(source, c.content);
    std::ostringstream out;
    std::ostringstream err;

    EXPECT_EQ(RunT310Fix(std::vector<std::string>{source}, out, err, echo), c.status);

    EXPECT_EQ(out.str(), c.out);
    EXPECT_EQ(err.str(), c.err);
    EXPECT_EQ(std::filesystem::exists(corrected), c.status == 0);
    EXPECT_EQ(ReadFile(source), c.content);
  }
}

}  // namespace
}  // namespace t310
