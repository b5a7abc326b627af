// Whole repair runs over arbitrary source files, in memory.
//
// Input: byte 0 picks the on-screen settings, the time zone, how the source is
// handed to the reader in pieces and whether the run's details are asked for;
// the remaining bytes are the source file. Every run is checked against what
// the file's own lines say it must produce: the outcome, the echo, and, for a
// repaired file, the corrected file's layout line by line and the details.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "corrected_file.h"
#include "datadefs.h"
#include "env.h"
#include "fuzz_check.h"
#include "line_reader.h"
#include "memory_env.h"
#include "progress.h"
#include "repair_report.h"
#include "repair_run.h"
#include "unix_time.h"

namespace {

using namespace t310;

constexpr std::string_view kFolderPath = "/fuzz/";
constexpr std::string_view kSourceName = "source.csv";
constexpr std::string_view kCorrectedName = "sourceFIXED.csv";
constexpr std::string_view kSourcePath = "/fuzz/source.csv";
constexpr std::string_view kCorrectedPath = "/fuzz/sourceFIXED.csv";

class RecordingProgress final : public Progress {
 public:
  void SetLabel(ProgressLabel label, std::string_view caption) override {
    labels[static_cast<int>(label)].assign(caption);
  }
  void AppendLine(std::string_view line) override { echo.emplace_back(line); }
  void Warn(const RunWarning& warning) override { warnings.push_back(warning); }
  void ReportIoError(int code) override { ioErrors.push_back(code); }

  std::string labels[3];
  std::vector<std::string> echo;
  std::vector<RunWarning> warnings;
  std::vector<int> ioErrors;
};

// The lines of a source file by the reading rules: they end at LF, every CR is
// dropped, a Ctrl-Z ends the file, and a final line break opens no new line.
std::vector<std::string> SourceLines(std::string_view data) {
  data = data.substr(0, data.find('\x1A'));
  std::vector<std::string> lines;
  while (!data.empty()) {
    std::size_t lf = data.find('\n');
    std::string_view raw = data.substr(0, lf);
    std::string line;
    for (char c : raw) {
      if (c != '\r') line.push_back(c);
    }
    lines.push_back(std::move(line));
    data.remove_prefix(lf == std::string_view::npos ? data.size() : lf + 1);
  }
  return lines;
}

// Splits a corrected file into its CR LF lines; every CR and LF in it must
// belong to such a line break.
std::vector<std::string_view> CrLfLines(std::string_view text) {
  std::vector<std::string_view> lines;
  CHECK(text.size() >= 2 && text.substr(text.size() - 2) == "\r\n");
  while (!text.empty()) {
    std::size_t end = text.find("\r\n");
    CHECK(end != std::string_view::npos);
    std::string_view line = text.substr(0, end);
    CHECK(line.find_first_of("\r\n") == std::string_view::npos);
    lines.push_back(line);
    text.remove_prefix(end + 2);
  }
  return lines;
}

// Sample line: not empty, its first '.' preceded by at least seven bytes.
bool LooksLikeSample(std::string_view line) {
  std::size_t dot = line.find('.');
  return dot != std::string_view::npos && dot >= 7;
}

std::vector<std::string_view> SplitAtCommas(std::string_view row) {
  std::vector<std::string_view> fields;
  for (;;) {
    std::size_t comma = row.find(',');
    fields.push_back(row.substr(0, comma));
    if (comma == std::string_view::npos) return fields;
    row.remove_prefix(comma + 1);
  }
}

// A zero record's row, and the ten peak-velocity fields of every rep row, each
// behind the blank of the ", " that precedes it.
constexpr std::string_view kZeroSampleRow =
    " 0.0000, 0.000, 0.0000, 0.0000, 0.0, 0.000, 0.0000, 0.0000, 0.0, 0.00, 0.00";
constexpr std::string_view kPeakVelocityFields[10] = {"  0.0",    "  0.0",   " 0.0000", " 0.0000",
                                                      " 0.0000",  " 0.0000", " 0.000",  " 0.000",
                                                      "   0.000", "   0.000"};

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

void CheckCorrectedFile(std::string_view text, const std::vector<std::string>& source,
                        const RunResult& r) {
  auto sourceLine = [&source](std::size_t i) {
    return i < source.size() ? std::string_view(source[i]) : std::string_view();
  };
  const std::vector<std::string_view> lines = CrLfLines(text);
  const std::size_t rows = static_cast<std::size_t>(r.RepRows);
  const std::size_t dataLines = static_cast<std::size_t>(r.DataLines);
  CHECK(lines.size() == 7 + rows + dataLines);
  for (std::size_t i = 0; i < 3; ++i) CHECK(lines[i] == sourceLine(i));
  CHECK(lines[3].empty());
  CHECK(lines[4] == kRepTableHeader);
  for (std::size_t e = 1; e <= rows; ++e) {
    std::string_view row = lines[4 + e];
    const std::vector<std::string_view> fields = SplitAtCommas(row);
    CHECK(fields.size() == 25);
    CHECK(fields[0] == std::to_string(e));
    for (std::size_t k = 0; k < 10; ++k) CHECK(fields[11 + k] == kPeakVelocityFields[k]);
  }
  CHECK(lines[5 + rows].empty());
  CHECK(lines[6 + rows] == kSampleTableHeader);
  const std::size_t firstData = 7 + static_cast<std::size_t>(r.RepLines);
  for (std::size_t i = 0; i < dataLines; ++i) {
    std::string_view row = lines[7 + rows + i];
    CHECK(SplitAtCommas(row).size() == 11);
    if (!LooksLikeSample(sourceLine(firstData + i))) CHECK(row == kZeroSampleRow);
  }
}

void CheckRun(std::string_view data, const EchoSettings& echo, const RunResult& r,
              const RecordingProgress& p, const test::MemoryEnv& env, const RepairEngine& engine) {
  const std::vector<std::string> source = SourceLines(data);
  const std::string first = source.empty() ? std::string() : source[0];
  const bool accepted = first.size() <= LineReader::kDefaultMaxLineLength &&
                        first.find("Key Number") != std::string::npos &&
                        first.find("Translated") == std::string::npos;

  // Reads from memory never fail, so the header's error report never fires.
  CHECK(p.ioErrors.empty());
  CHECK(p.labels[0] == "Current Source File = " + std::string(kSourcePath));
  CHECK((r.Outcome == RunOutcome::Refused) == !accepted);
  CHECK(env.misuses().empty());
  CHECK(env.writersAlive() == 0);
  // An accepted file gets one temporary file, private until complete and
  // then with the source's permissions; a refused one none.
  const std::vector<std::string>& calls = env.calls();
  const std::string temp = ".t310correx-1";
  auto at = [&](const std::string& call) {
    CHECK(std::count(calls.begin(), calls.end(), call) <= 1);
    return std::find(calls.begin(), calls.end(), call) - calls.begin();
  };
  const auto none = static_cast<std::ptrdiff_t>(calls.size());
  CHECK(accepted ? !calls.empty() &&
                       calls[0] == "create " + std::string(kCorrectedName) + " " + temp + " 0644"
                 : calls.empty());
  const auto replaced = at("replace " + temp + " " + std::string(kCorrectedName));
  const auto folderSynced = at("sync folder " + std::string(kFolderPath));
  CHECK((r.Outcome == RunOutcome::Done) == (replaced != none));
  // Only a move known to be durable counts as done.
  CHECK((replaced != none) == (folderSynced != none) && folderSynced >= replaced);
  // A run that does not finish leaves no temporary file behind.
  CHECK((replaced != none || at("remove " + temp) != none) == accepted);
  std::set<std::string> names{std::string(kSourceName)};
  if (r.Outcome == RunOutcome::Done) names.insert(std::string(kCorrectedName));
  CHECK(env.Names(std::string(kFolderPath)) == names);
  CHECK(env.FileAt(std::string(kSourcePath)) == data);

  if (r.Outcome != RunOutcome::Done) {
    CHECK(p.warnings.size() == 1);
    const RunWarning& w = p.warnings[0];
    CHECK(r.Reason == w.Reason);
    CHECK(r.ReasonPath == w.Path);
    if (r.Outcome == RunOutcome::Refused) {
      // Only the first line can have a file refused here.
      const RunReason expected =
          first.size() > LineReader::kDefaultMaxLineLength ? RunReason::LineTooLong
          : first.find("Key Number") == std::string::npos  ? RunReason::FormatNotRecognized
                                                           : RunReason::TranslatedFile;
      CHECK(w.Reason == expected);
      CHECK(w.Path == (expected == RunReason::LineTooLong ? kSourcePath : ""));
      CHECK(p.echo.empty());
      CHECK(r.CorrectedPath.empty());
    } else {
      // Reads and writes in memory never fail: only a line or a table limit
      // ends a run once the corrected file exists.
      CHECK(w.Reason == RunReason::LineTooLong || w.Reason == RunReason::RepNumberBeyondLimit ||
            w.Reason == RunReason::DataSectionBeyondLimit ||
            w.Reason == RunReason::LeftRepsBeyondLimit ||
            w.Reason == RunReason::RightRepsBeyondLimit);
      CHECK(w.Path == kSourcePath);
      CHECK(r.CorrectedPath == kCorrectedPath);
    }
    return;
  }

  CHECK(p.warnings.empty());
  CHECK(!r.Reason);
  CHECK(r.CorrectedPath == kCorrectedPath);
  for (const std::string& line : source) CHECK(line.size() <= LineReader::kDefaultMaxLineLength);
  // Rep numbers may repeat, so the count of rep lines has no limit.
  CHECK(r.RepLines >= 0);
  for (int closed : r.RepsClosed) CHECK(closed >= 0 && closed < MaxReps);
  CHECK(r.RepRows == std::max(r.RepsClosed[0], r.RepsClosed[1]));

  // Lines 1-5, the rep lines and the line ending them, the data header: the
  // rest of the file is the data section, one echo line and slot each.
  const std::size_t repLines = static_cast<std::size_t>(r.RepLines);
  const std::size_t firstData = 7 + repLines;
  const std::size_t dataLines = source.size() > firstData ? source.size() - firstData : 0;
  CHECK(static_cast<std::size_t>(r.DataLines) == dataLines);
  CHECK(dataLines <= static_cast<std::size_t>(MaxSamples));

  CHECK(p.echo.size() == 4 + repLines + dataLines + 1);
  CHECK(p.echo.back() == "Done");
  for (std::size_t i = 0; i < 4; ++i) {
    CHECK(p.echo[i] == (i < source.size() ? source[i] : std::string()));
  }
  for (std::size_t k = 0; k < repLines; ++k) {
    // "<rep number 1..99><list separator> <value>..."
    std::string_view line = p.echo[4 + k];
    std::size_t digits = line.find_first_not_of("0123456789");
    CHECK(digits == 1 || digits == 2);
    CHECK(line[0] != '0');
    CHECK(StartsWith(line.substr(digits), echo.ListSeparator + " "));
  }
  for (std::size_t i = 0; i < dataLines; ++i) {
    CHECK(p.echo[4 + repLines + i] == source[firstData + i]);
  }
  if (repLines > 0) CHECK(p.labels[1] == "Rep Lines Read = " + std::to_string(repLines));
  if (dataLines > 0) CHECK(p.labels[2] == "Data Lines Read = " + std::to_string(dataLines));

  // The slot after the data section still holds the zero record: nothing of
  // an earlier, longer run survives the reset.
  if (dataLines < static_cast<std::size_t>(MaxSamples)) {
    CHECK(std::memcmp(&engine.Samples()[dataLines], &ZeroSample, sizeof(TSample)) == 0);
  }

  CheckCorrectedFile(*env.FileAt(std::string(kCorrectedPath)), source, r);
}

// What a run hands to the repetitions window and the report: only a Done run
// replaces it, and then it agrees with the run's result and the detection's
// rules (each closing slot after the one before it, each peak since the
// previous close and on a sample line).
void CheckDetails(const RunResult& r, const RepairDetails& d) {
  if (r.Outcome != RunOutcome::Done) {
    CHECK(d.SourcePath == "untouched");
    return;
  }
  CHECK(d.SourcePath == kSourcePath);
  CHECK(d.CorrectedPath == kCorrectedPath);
  const auto dataLines = static_cast<std::size_t>(r.DataLines);
  CHECK(d.Samples.size() == dataLines && d.IsSample.size() == dataLines);
  CHECK(d.RowCount == r.RepRows);
  int highestEntry = d.RowCount;
  for (int e = 0; e < MaxReps; ++e) {
    if (d.SourceHasEntry[static_cast<std::size_t>(e)]) highestEntry = std::max(highestEntry, e);
  }
  CHECK(!d.SourceHasEntry[0]);
  for (int side = 0; side < 2; ++side) {
    const std::vector<ClosedRep>& closed = d.Closed[static_cast<std::size_t>(side)];
    CHECK(closed.size() == static_cast<std::size_t>(r.RepsClosed[static_cast<std::size_t>(side)]));
    std::size_t after = 0;  // the first slot the next rep's peak may be in
    for (std::size_t k = 0; k < closed.size(); ++k) {
      CHECK(closed[k].CloseSample < dataLines);
      CHECK(k == 0 || closed[k].CloseSample > closed[k - 1].CloseSample);
      if (closed[k].PeakSample) {
        const std::size_t peak = *closed[k].PeakSample;
        CHECK(peak >= after && peak <= closed[k].CloseSample);
        CHECK(d.IsSample[peak]);
      }
      after = closed[k].CloseSample + 1;
    }
  }
  const std::vector<ReportRow> rows = BuildReport(d);
  CHECK(rows.size() == static_cast<std::size_t>(highestEntry));
  const std::string text = ReportText(d);
  CHECK(!text.empty() && text.back() == '\n');
}

// How the reader is given the source: all at once or in small pieces, so that
// line breaks, CR LF pairs and Ctrl-Z fall across the reader's refills.
constexpr std::size_t kChunks[8] = {SIZE_MAX, 1, 2, 3, 5, 16, 64, 257};

test::MemoryEnv* g_env = nullptr;
RepairEngine* g_engine = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_env = new test::MemoryEnv;
  // One engine for every input, as one window serves every run.
  g_engine = new RepairEngine(g_env);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t config = bytes[0];
  const std::string_view data(reinterpret_cast<const char*>(bytes + 1), size - 1);

  // Bit 5: an hour east of UTC, with "," before the milliseconds.
  EchoSettings echo{.Time = (config & 0x20) != 0 ? TimeSettings{-3600, ","} : TimeSettings{0, "."}};
  if (config & 1) {
    echo.Screen.DecimalSeparator = ",";
    echo.ListSeparator = ";";
    echo.Screen.ShortDateFormat = "%d.%m.%Y";
    echo.Screen.DateSeparator = ".";
  }
  g_env->Clear(kChunks[(config >> 1) & 7]);
  g_env->AddFile(std::string(kSourcePath), data);

  // Bit 4 asks for the run's details too, as the window does; nothing else
  // may change with it.
  const bool withDetails = (config & 0x10) != 0;
  RepairDetails details;
  details.SourcePath = "untouched";
  RecordingProgress progress;
  const RunResult result = g_engine->ProcessFile(std::string(kSourcePath), echo, progress,
                                                 withDetails ? &details : nullptr);
  CheckRun(data, echo, result, progress, *g_env, *g_engine);
  if (withDetails) CheckDetails(result, details);
  return 0;
}
