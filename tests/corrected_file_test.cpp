#include "corrected_file.h"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>
#include <locale>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "datadefs.h"
#include "env.h"
#include "fault_env.h"
#include "memory_env.h"
#include "output_file.h"
#include "sample_rows.h"

namespace t310 {
namespace {

// The two table headers as the file format defines them, kept apart from the
// program's own constants so that a changed constant shows up here.
constexpr std::string_view kRepHeaderText =
    "Rep #, L-R Peak PWR Pwr,, L-R Peak PWR Pos,, L-R Peak PWR Vel,, L-R Peak PWR Force,, L-R "
    "Peak PWR Time,, L-R Peak VEL Pwr,, L-R Peak VEL Pos,, L-R Peak VEL Vel,, L-R Peak VEL "
    "Force,, L-R Peak VEL Time,, L-R Total Work,, L-R Reaction Time";
constexpr std::string_view kSampleHeaderText =
    "DateTime, Left Force, Left Position, Left Velocity, Left Power, Right Force, Right "
    "Position, Right Velocity, Right Power, Left Accel, Right Accel";

// The ten peak-velocity columns of every rep row.
constexpr std::string_view kVelocityZeros =
    " 0.0,  0.0, 0.0000, 0.0000, 0.0000, 0.0000, 0.000, 0.000,   0.000,   0.000";

// Fields in record order: PeakPowerTime, Force, Position, Velocity, Power,
// TotalWork, ReactionTime.
struct RepRowCase {
  const char* name;
  int entry;
  TRepSummary left;
  TRepSummary right;
  std::string expected;
};

// Each column worked out from its conversion: the value rounded to 18
// significant digits, then at the column's decimals with halves away from
// zero, padded on the left to the width.
const std::vector<RepRowCase>& RepRowCases() {
  static const std::vector<RepRowCase> cases{
      {"ZeroSummaries", 1, ZeroRepSummary, ZeroRepSummary,
       "1,  0.0,  0.0, 0.0000, 0.0000, 0.0000, 0.0000, 0.000, 0.000,   0.000,   0.000, " +
           std::string(kVelocityZeros) + ",    0.0,    0.0, 0.00, 0.00"},
      // Left: 900.04 -> 900.0; 0.51234 -> 0.5123; 1.23456 -> 1.2346; 123.4567
      // -> 123.457; a ten-digit time keeps every digit; 1234.56 -> 1234.6;
      // 0.125 (exact) -> 0.13.
      // Right: 2.25 -> ' 2.3'; -0.00004 -> 0.0000 without sign; 0.0001 ->
      // '  0.000'; -12.25 -> ' -12.3'; 9.999 -> 10.00.
      {"RoundsPadsAndSigns", 3,
       TRepSummary{1608336000.2501, 123.4567, 0.51234, 1.23456, 900.04, 1234.56, 0.125},
       TRepSummary{0.0001, -1.0, -0.00004, -0.5, 2.25, -12.25, 9.999},
       "3, 900.0,  2.3, 0.5123, 0.0000, 1.2346, -0.5000, 123.457, -1.000, 1608336000.250,   "
       "0.000, " +
           std::string(kVelocityZeros) + ", 1234.6,  -12.3, 0.13, 10.00"},
      // Left: -2.25 -> -2.3 (away from zero); -1.0005 is -1.00049999999999994...
      // and stays -1.000; -0.05 is -0.0500000000000000028 -> -0.1. Right:
      // -0.04 at one decimal -> 0.0 without sign; 0.00005 is
      // 5.00000000000000024e-5 -> 0.0001; 0.005 -> 0.01.
      {"NegativeHalvesAndNegativeZero", 99,
       TRepSummary{-1.0005, -0.0004, -2.5, -0.00005, -2.25, -0.05, -0.004},
       TRepSummary{-0.0004, 0.0004, 0.00005, 2.5, -0.04, 0.04, 0.005},
       "99, -2.3,  0.0, -2.5000, 0.0001, -0.0001, 2.5000, 0.000, 0.000,  -1.000,   0.000, " +
           std::string(kVelocityZeros) + ",   -0.1,    0.0, 0.00, 0.01"},
  };
  return cases;
}

TEST(CorrectedFileRows, RepRows) {
  for (const RepRowCase& c : RepRowCases()) {
    SCOPED_TRACE(c.name);
    std::string out = "keep|";
    AppendRepRow(out, c.entry, c.left, c.right);
    EXPECT_EQ(out, "keep|" + c.expected);
  }
}

struct SampleRowCase {
  const char* name;
  TSample sample;  // record order: the accelerations sit after each power
  const char* expected;
};

const SampleRowCase kSampleRowCases[] = {
    {"ZeroRecord", ZeroSample,
     " 0.0000, 0.000, 0.0000, 0.0000, 0.0, 0.000, 0.0000, 0.0000, 0.0, 0.00, 0.00"},
    // 1608336000.00035 has the 18 digits 1608336000.00035000 (the double is
    // ...000349998...), so the fourth decimal rounds up. -12.3456 ->
    // -12.346; -0.00004 -> 0.0000; 2.25 -> 2.3 and -2.25 -> -2.3; -100.125
    // (exact) -> -100.13. The accelerations come last in the row.
    {"RoundsAndOrdersColumns",
     {1608336000.00035, -12.3456, 0.5, -0.00004, 2.25, 9.5, 7.0, -1.23456, 3.14159, -2.25,
      -100.125},
     "1608336000.0004, -12.346, 0.5000, 0.0000, 2.3, 7.000, -1.2346, 3.1416, -2.3, 9.50, "
     "-100.13"},
    // -0.04 -> 0.0 without sign; -999.9996 carries to -1000.000; 0.00005 is
    // 5.00000000000000024e-5 -> 0.0001; 99.95 is 99.9500000000000028... ->
    // 100.0; 0.004 -> 0.00; -0.005 is -0.00500000000000000010... -> -0.01.
    {"CarriesAndSmallValues",
     {1608336000.5, 1234.5, -0.03, 12.25, -0.04, 0.004, -999.9996, 12.5, 0.00005, 99.95, -0.005},
     "1608336000.5000, 1234.500, -0.0300, 12.2500, 0.0, -1000.000, 12.5000, 0.0001, 100.0, "
     "0.00, -0.01"},
};

TEST(CorrectedFileRows, SampleRows) {
  for (const SampleRowCase& c : kSampleRowCases) {
    SCOPED_TRACE(c.name);
    std::string out = "keep|";
    AppendSampleRow(out, c.sample);
    EXPECT_EQ(out, std::string("keep|") + c.expected);
  }
}

// Fields the quick writer leaves to the digit strings (NaN, infinities,
// exact halves, values of 1e18 and more or past 2^50 after scaling) sit among
// ones it takes, and the row keeps its order. Record order: DateTime,
// LeftForce, LeftPosition, LeftVelocity, LeftPower, LeftAccel, RightForce,
// RightPosition, RightVelocity, RightPower, RightAccel.
TEST(CorrectedFileRows, ValuesOffTheQuickWayKeepTheirPlace) {
  const double inf = std::numeric_limits<double>::infinity();
  // 1.5e18 -> "1.5E018" (three exponent digits at %4.3f); 1e18 -> "1E18" at
  // %3.1f; 123456789012345678 is the double 123456789012345680, whose 18
  // digits are all shown; -1e-300 and 1e-320 round to 0.00 without sign.
  const TSample s{std::numeric_limits<double>::quiet_NaN(),
                  1.5e18,
                  0.25,
                  -inf,
                  2.25,
                  1e-320,
                  inf,
                  -0.0,
                  123456789012345678.0,
                  1e18,
                  -1e-300};
  std::string out = "keep|";
  AppendSampleRow(out, s);
  EXPECT_EQ(out,
            "keep|    NAN, 1.5E018, 0.2500, -INF, 2.3,  INF, 0.0000, "
            "123456789012345680.0000, 1E18, 0.00, 0.00");
}

// The corrected file always has ".", but the rows take any separator: one
// byte on the quick way, a longer one (U+066B, two bytes) on the other.
TEST(CorrectedFileRows, OtherDecimalSeparators) {
  TSample s = ZeroSample;
  s.DateTime = 1608336000.5;
  s.LeftPower = -2.25;
  s.RightAccel = 0.125;
  // No field but the fixed zeros needs blanks, whatever the separator's length.
  const TRepSummary summary{1608336000.25, 0, 0.5, 0, 12.25, 1234.5, 0.1};
  for (const char* separator : {",", "\xD9\xAB"}) {
    SCOPED_TRACE(separator);
    TFormatSettings format = CorrectedFileFormat();
    format.DecimalSeparator = separator;
    const std::string d = separator;
    std::string sample;
    AppendSampleRow(sample, s, format);
    EXPECT_EQ(sample, "1608336000" + d + "5000, 0" + d + "000, 0" + d + "0000, 0" + d + "0000, -2" +
                          d + "3, 0" + d + "000, 0" + d + "0000, 0" + d + "0000, 0" + d + "0, 0" +
                          d + "00, 0" + d + "13");
    std::string rep;
    AppendRepRow(rep, 7, summary, summary, format);
    const std::string head = "7, 12" + d + "3, 12" + d + "3, 0" + d + "5000, 0" + d + "5000, 0" +
                             d + "0000, 0" + d + "0000, 0" + d + "000, 0" + d + "000, 1608336000" +
                             d + "250, 1608336000" + d + "250, ";
    const std::string tail = ", 1234" + d + "5, 1234" + d + "5, 0" + d + "10, 0" + d + "10";
    ASSERT_GT(rep.size(), head.size() + tail.size());
    EXPECT_EQ(rep.substr(0, head.size()), head);
    EXPECT_EQ(rep.substr(rep.size() - tail.size()), tail);
  }
}

TEST(CorrectedFileRows, PointWhateverTheProcessLocale) {
  const char* old = std::setlocale(LC_ALL, nullptr);
  const std::string saved = old ? old : "C";
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale installed";
  const std::locale oldGlobal = std::locale::global(std::locale("de_DE.UTF-8"));

  std::string rep;
  AppendRepRow(rep, 1, TRepSummary{0, 0, 0, 0, 2.25, 1234.5, 0}, ZeroRepSummary);
  TSample s = ZeroSample;
  s.DateTime = 1608336000.5;
  s.LeftForce = 1234.5;
  std::string sample;
  AppendSampleRow(sample, s);

  std::locale::global(oldGlobal);
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_EQ(rep, "1,  2.3,  0.0, 0.0000, 0.0000, 0.0000, 0.0000, 0.000, 0.000,   0.000,   0.000, " +
                     std::string(kVelocityZeros) + ", 1234.5,    0.0, 0.00, 0.00");
  EXPECT_EQ(sample,
            "1608336000.5000, 1234.500, 0.0000, 0.0000, 0.0, 0.000, 0.0000, 0.0000, 0.0, 0.00, "
            "0.00");
}

// A new corrected file "final" with a buffer of bufferSize bytes, in a
// folder in memory whose calls are counted.
struct MemoryOutput {
  static constexpr const char* kFolder = "/m/";
  static constexpr const char* kTemporary = "/m/.t310correx-1";

  explicit MemoryOutput(std::size_t bufferSize) {
    EXPECT_TRUE(env.OpenFolder(kFolder, &folder).ok());
    EXPECT_TRUE(OutputFile::Create(folder.get(), "final", 0644, &out, bufferSize).ok());
  }
  // What the unfinished file holds.
  std::string Temporary() const { return memory.FileAt(kTemporary).value_or("(none)"); }
  // The sizes of the appends, failed ones included.
  std::vector<std::size_t> Appends() const {
    std::vector<std::size_t> sizes;
    for (const test::IoPoint& p : env.points()) {
      if (p.op == test::IoOp::Append) sizes.push_back(p.size);
    }
    return sizes;
  }

  test::MemoryEnv memory;
  test::CountingEnv env{SIZE_MAX, &memory};
  std::unique_ptr<Folder> folder;
  std::unique_ptr<OutputFile> out;
};

std::string Lines(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) {
    text.append(line);
    text.append("\r\n");
  }
  return text;
}

const std::string kRow1 =
    "1, 900.0, 640.5, 0.5000, 0.4500, 1.7500, 1.5000, 321.500, 250.000, 1608336000.250, "
    "1608336001.000, " +
    std::string(kVelocityZeros) + ",  150.3,  140.0, 0.30, 0.35";
// The right side closed one rep: its entry 2 still holds what the source's
// rep line put there.
const std::string kRow2 =
    "2, 880.8, 99999.9, 0.5500, 7.2500, 1.6250, -0.1250, 310.250, -5.500, 1608336003.500, "
    "1608336003.000, " +
    std::string(kVelocityZeros) + ",  151.0,  139.5, 0.28, 0.31";
constexpr std::string_view kSampleRow =
    "1608336000.0004, -12.346, 0.5000, 0.0000, 2.3, 7.000, -1.2346, 3.1416, -2.3, 9.50, -100.13";
constexpr std::string_view kZeroSampleRow =
    " 0.0000, 0.000, 0.0000, 0.0000, 0.0, 0.000, 0.0000, 0.0000, 0.0, 0.00, 0.00";

struct TablesCase {
  const char* name;
  int rows;
  std::vector<TSample> samples;
  std::string expected;
};

TEST(CorrectedFileTables, WholeText) {
  RepTable left{};
  RepTable right{};
  left[1] = {1608336000.2501, 321.5, 0.5, 1.75, 900, 150.25, 0.3};
  right[1] = {1608336001.0001, 250.0, 0.45, 1.5, 640.5, 140.0, 0.35};
  left[2] = {1608336003.5001, 310.25, 0.55, 1.625, 880.75, 151.0, 0.28};
  right[2] = {1608336003.0, -5.5, 7.25, -0.125, 99999.9, 139.5, 0.31};
  // Entries 0 and 3 are never rows of a two-rep table.
  left[0] = right[0] = left[3] = right[3] = {1, 1, 1, 1, 1, 1, 1};
  const TSample sample{1608336000.00035, -12.3456, 0.5,   -0.00004, 2.25, 9.5, 7.0,
                       -1.23456,         3.14159,  -2.25, -100.125};

  const TablesCase cases[] = {
      {"RepsAndSamples",
       2,
       {sample, ZeroSample},
       Lines({kRepHeaderText, kRow1, kRow2, "", kSampleHeaderText, kSampleRow, kZeroSampleRow})},
      {"NoRepsGoStraightToTheEmptyLine",
       0,
       {ZeroSample, sample},
       Lines({kRepHeaderText, "", kSampleHeaderText, kZeroSampleRow, kSampleRow})},
      {"NoSamplesEndWithTheSampleHeader", 0, {}, Lines({kRepHeaderText, "", kSampleHeaderText})},
  };
  for (const TablesCase& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryOutput file(OutputFile::kDefaultBufferSize);
    WriteRepTable(*file.out, left, right, c.rows);
    std::vector<TSample> samples = c.samples;
    SampleRowFormatter rows(samples.data(), samples.size(), CorrectedFileFormat(),
                            SampleRowFormatter::Threads::One);
    file.out->WriteLines(rows.Finish(samples.size()));
    EXPECT_TRUE(file.out->Commit().ok());
    EXPECT_EQ(file.memory.FileAt("/m/final"), c.expected);
  }
}

TEST(CorrectedFileOutput, BufferReachesTheFileWhenFullAndAtCommit) {
  MemoryOutput file(16);
  OutputFile& out = *file.out;
  out.WriteLine("abc");
  EXPECT_TRUE(file.Appends().empty()) << "5 of 16 bytes buffered";
  out.LineBuffer().append("0123456789");
  out.EndLine();  // 17 bytes: full
  ASSERT_EQ(file.Appends().size(), 1u);
  EXPECT_EQ(file.Temporary(), "abc\r\n0123456789\r\n");
  out.WriteLine("");
  out.WriteLine("x");
  EXPECT_EQ(file.Appends().size(), 1u);
  EXPECT_TRUE(out.Commit().ok());
  EXPECT_EQ(file.Appends(), (std::vector<std::size_t>{17, 5}));
  EXPECT_EQ(file.memory.FileAt("/m/final"), "abc\r\n0123456789\r\n\r\nx\r\n");
  // Synced and closed before it is moved into place.
  EXPECT_EQ(file.memory.calls(),
            (std::vector<std::string>{"create final .t310correx-1 0644", "sync .t310correx-1",
                                      "close .t310correx-1", "replace .t310correx-1 final",
                                      "sync folder /m/"}));
  file.out.reset();
  EXPECT_EQ(file.memory.Names("/m/"), std::set<std::string>{"final"})
      << "a file moved into place stays";
  EXPECT_TRUE(file.memory.misuses().empty());
}

// Lines handed over many at once keep their place among the buffered ones
// and reach the file in pieces of the buffer's size, as lines written one by
// one would: a failure can come between any two of them.
TEST(CorrectedFileOutput, LinesHandedOverManyAtOnceKeepTheirPlace) {
  MemoryOutput file(16);
  OutputFile& out = *file.out;
  out.WriteLine("ab");
  out.WriteLines("cd\r\nef\r\n");
  EXPECT_TRUE(file.Appends().empty()) << "12 of 16 bytes buffered";
  out.WriteLines("0123456789\r\n");
  EXPECT_EQ(file.Appends(), (std::vector<std::size_t>{16})) << "8 bytes buffered";
  out.WriteLines("abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ\r\n");
  EXPECT_EQ(file.Appends(), (std::vector<std::size_t>{16, 16, 16, 16, 16}));
  out.WriteLine("z");
  EXPECT_TRUE(out.Commit().ok());
  EXPECT_EQ(file.Appends(), (std::vector<std::size_t>{16, 16, 16, 16, 16, 11}));
  EXPECT_EQ(file.memory.FileAt("/m/final"),
            "ab\r\ncd\r\nef\r\n0123456789\r\nabcdefghijklmnopqrstuvwxyz0123456789"
            "ABCDEFGHIJKLMNOPQRSTUVWXYZ\r\nz\r\n");

  MemoryOutput failing(16);
  failing.env.FailAt(test::IoOp::Append, 1, kIoDiskFull);
  failing.out->WriteLine("ab");
  failing.out->WriteLines("0123456789abcdef\r\n");
  EXPECT_EQ(failing.out->status().code, kIoDiskFull);
  EXPECT_EQ(failing.Appends().size(), 1u) << "the block is skipped after the failed flush";
  EXPECT_EQ(failing.out->Commit().code, kIoDiskFull);
}

TEST(CorrectedFileOutput, FirstFailureIsKeptAndLaterWritesAreSkipped) {
  for (int failAt = 1; failAt <= 3; ++failAt) {
    SCOPED_TRACE("failing write " + std::to_string(failAt));
    // A one-byte buffer hands every line to the file on its own.
    MemoryOutput file(1);
    file.env.FailAt(test::IoOp::Append, failAt, kIoDiskFull);
    OutputFile& out = *file.out;
    const char* lines[] = {"a", "b", "c", "d"};
    std::string stored;
    for (int i = 0; i < 4; ++i) {
      out.WriteLine(lines[i]);
      const bool failed = i + 1 >= failAt;
      EXPECT_EQ(out.status().code, failed ? kIoDiskFull : 0) << "after line " << i + 1;
      if (!failed) stored += std::string(lines[i]) + "\r\n";
    }
    EXPECT_EQ(out.Commit().code, kIoDiskFull);
    EXPECT_EQ(file.Appends().size(), static_cast<std::size_t>(failAt));
    EXPECT_EQ(file.Temporary(), stored);
    EXPECT_EQ(file.env.Count(test::IoOp::Sync), 0) << "a file that failed is never synced";
    EXPECT_EQ(file.env.Count(test::IoOp::Replace), 0) << "nor moved";
    file.out.reset();
    EXPECT_TRUE(file.memory.Names("/m/").empty());
    EXPECT_EQ(file.memory.calls().back(), "remove .t310correx-1");
    EXPECT_TRUE(file.memory.misuses().empty());
  }
}

}  // namespace
}  // namespace t310
