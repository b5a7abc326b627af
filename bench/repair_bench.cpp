// The whole repair of a max-size source file (40,001 data lines, 99 reps
// closed on each side), beside a plain copy of the same file by /bin/cp and by
// an in-process copy that also syncs, so that the repair's cost reads as a
// multiple of a copy. Google Benchmark's figures come first; a summary with
// interleaved medians, the ratios and the memory of a first repair follows.
//
// Every timed operation writes a fresh file into the same temporary folder as
// the source; the folder is removed at the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "datadefs.h"
#include "max_size_source.h"
#include "messages.h"
#include "progress.h"
#include "repair_run.h"
#include "unix_time.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kRepLines = t310::bench::kMaxSizeReps;
constexpr int kSummaryRuns = 15;

struct BenchFiles {
  std::string dir;
  std::string source;
  std::string corrected;
  std::string cpCopy;
  std::string syncedCopy;
  std::uintmax_t sourceBytes = 0;
  std::size_t longestSourceLine = 0;
};

bool WriteSourceFile(BenchFiles& files) {
  const bool ok = t310::bench::WriteMaxSizeSource(files.source, &files.longestSourceLine);
  std::error_code error;
  files.sourceBytes = fs::file_size(files.source, error);
  return ok && !error;
}

// A fresh folder under $TMPDIR (else /tmp) whose path cannot be mistaken for
// an already corrected file.
bool MakeFiles(BenchFiles& files) {
  const char* tmp = std::getenv("TMPDIR");
  std::string base = (tmp != nullptr && *tmp != '\0') ? tmp : "/tmp";
  for (int attempt = 0; attempt < 10; ++attempt) {
    std::string pattern = base + "/t310-repair-bench-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return false;
    if (pattern.find("FIXED") != std::string::npos) {
      fs::remove(pattern);
      continue;
    }
    files.dir = pattern;
    files.source = pattern + "/max_run.csv";
    files.corrected = pattern + "/max_runFIXED.csv";
    files.cpCopy = pattern + "/cp_copy.csv";
    files.syncedCopy = pattern + "/synced_copy.csv";
    return WriteSourceFile(files);
  }
  return false;
}

// Receives every caption and line but only adds up their lengths: the run
// with an echo that costs next to nothing.
class CountingProgress final : public t310::Progress {
 public:
  void SetLabel(t310::ProgressLabel, std::string_view caption) override { bytes += caption.size(); }
  // The counts are not shown, as in t310fix.
  void SetCount(t310::ProgressLabel, std::string_view, int) override {}
  void AppendLine(std::string_view line) override {
    bytes += line.size();
    ++lines;
    longest = std::max(longest, line.size());
  }
  void Warn(const t310::RunWarning& warning) override { messages.push_back(warning.Text); }
  void ReportIoError(int code) override { messages.push_back(t310::IoErrorText(code)); }

  std::size_t bytes = 0;
  std::size_t lines = 0;
  std::size_t longest = 0;
  std::vector<std::string> messages;
};

// Keeps the echo as the window's text box does, every line followed by a
// line break, to show what holding the echo costs.
class CollectingProgress final : public t310::Progress {
 public:
  void SetLabel(t310::ProgressLabel, std::string_view caption) override {
    captionBytes += caption.size();
  }
  void SetCount(t310::ProgressLabel, std::string_view, int) override {}
  void AppendLine(std::string_view line) override {
    text.append(line);
    text.append("\r\n");
  }
  void Warn(const t310::RunWarning&) override { failed = true; }
  void ReportIoError(int) override { failed = true; }

  std::string text;
  std::size_t captionBytes = 0;
  bool failed = false;
};

const t310::EchoSettings& Echo() {
  static const t310::EchoSettings echo{.Time = {0, "."}};
  return echo;
}

bool Repair(t310::RepairEngine& engine, const BenchFiles& files, t310::Progress& progress) {
  return engine.ProcessFile(files.source, Echo(), progress).Outcome == t310::RunOutcome::Done;
}

bool RepairCounting(t310::RepairEngine& engine, const BenchFiles& files) {
  CountingProgress progress;
  const bool ok = Repair(engine, files, progress);
  benchmark::DoNotOptimize(progress.bytes);
  return ok;
}

bool RepairCollecting(t310::RepairEngine& engine, const BenchFiles& files) {
  CollectingProgress progress;
  const bool ok = Repair(engine, files, progress);
  benchmark::DoNotOptimize(progress.text.data());
  return ok && !progress.failed;
}

bool CopyWithCp(const std::string& from, const std::string& to) {
  const char* argv[] = {"cp", from.c_str(), to.c_str(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, "/bin/cp", nullptr, nullptr, const_cast<char* const*>(argv), environ) !=
      0) {
    return false;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The least a repair must do with the bytes: read them in 64 KiB chunks,
// write them to a new file and sync it.
bool CopyWithSync(const std::string& from, const std::string& to) {
  const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) {
    close(in);
    return false;
  }
  std::vector<char> buffer(64 * 1024);
  bool ok = true;
  for (;;) {
    const ssize_t got = read(in, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    for (ssize_t done = 0; ok && done < got;) {
      const ssize_t put = write(out, buffer.data() + done, static_cast<std::size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      ok = put > 0;
      if (ok) done += put;
    }
    if (!ok) break;
  }
  ok = fsync(out) == 0 && ok;
  ok = close(out) == 0 && ok;
  close(in);
  return ok;
}

// One measured operation: the file it creates is removed before every run,
// outside the timing, so that each run writes a new file.
struct Operation {
  std::string name;
  std::string output;
  std::function<bool()> run;
};

std::vector<Operation> Operations(t310::RepairEngine& engine, const BenchFiles& files) {
  return {
      {"repair, counting echo", files.corrected, [&] { return RepairCounting(engine, files); }},
      {"repair, collected echo", files.corrected, [&] { return RepairCollecting(engine, files); }},
      {"/bin/cp", files.cpCopy, [&] { return CopyWithCp(files.source, files.cpCopy); }},
      {"in-process copy + fsync", files.syncedCopy,
       [&] { return CopyWithSync(files.source, files.syncedCopy); }},
  };
}

void RegisterBenchmarks(const std::vector<Operation>& operations, std::uintmax_t sourceBytes) {
  static const char* const kNames[] = {"BM_Repair/counting_echo", "BM_Repair/collected_echo",
                                       "BM_CopyWithCp", "BM_CopyInProcessWithFsync"};
  for (std::size_t k = 0; k < operations.size(); ++k) {
    const Operation* op = &operations[k];
    benchmark::RegisterBenchmark(
        kNames[k],
        [op, sourceBytes](benchmark::State& state) {
          for (auto _ : state) {
            state.PauseTiming();
            fs::remove(op->output);
            state.ResumeTiming();
            if (!op->run()) {
              state.SkipWithError("the operation failed");
              break;
            }
          }
          state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(sourceBytes));
        })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
}

// The median wall-clock time of each operation in milliseconds, the
// operations taking turns so that a slow phase of the machine hits them all.
std::vector<double> MedianMilliseconds(const std::vector<Operation>& operations, bool* ok) {
  std::vector<std::vector<double>> times(operations.size());
  *ok = true;
  for (int run = 0; run < kSummaryRuns + 1; ++run) {
    for (std::size_t k = 0; k < operations.size(); ++k) {
      fs::remove(operations[k].output);
      const auto start = std::chrono::steady_clock::now();
      const bool done = operations[k].run();
      const auto stop = std::chrono::steady_clock::now();
      *ok = *ok && done;
      // The first round only warms the caches.
      if (run > 0)
        times[k].push_back(std::chrono::duration<double, std::milli>(stop - start).count());
    }
  }
  std::vector<double> medians;
  for (std::vector<double>& t : times) {
    std::sort(t.begin(), t.end());
    medians.push_back(t[t.size() / 2]);
  }
  return medians;
}

// A "Vm...:" figure of /proc/self/status in KiB, -1 when missing.
long StatusKiB(std::string_view key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(key)) return std::strtol(line.c_str() + key.size(), nullptr, 10);
  }
  return -1;
}

// Makes VmHWM start again from the current resident size (Linux 4.0 on).
bool ResetPeakRss() {
  const int fd = open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = write(fd, "5", 1) == 1;
  close(fd);
  return ok;
}

long MaxRssKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

struct MemoryFigures {
  bool resetWorked = false;
  long rssBeforeKiB = 0;
  long peakAfterKiB = 0;
  long maxRssBeforeKiB = 0;
  long maxRssAfterKiB = 0;
};

std::size_t LongestLine(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  std::size_t longest = 0;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    longest = std::max(longest, line.size());
  }
  return longest;
}

const char* OutcomeName(t310::RunOutcome outcome) {
  switch (outcome) {
    case t310::RunOutcome::Done:
      return "Done";
    case t310::RunOutcome::Refused:
      return "Refused";
    case t310::RunOutcome::Failed:
      return "Failed";
  }
  return "?";
}

std::string Grouped(std::uintmax_t value) {
  const std::string digits = std::to_string(value);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped.push_back(',');
    grouped.push_back(digits[i]);
  }
  return grouped;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  BenchFiles files;
  if (!MakeFiles(files)) {
    std::fprintf(stderr, "error: cannot make the max-size source file in a temporary folder\n");
    if (!files.dir.empty()) fs::remove_all(files.dir);
    return 1;
  }
  auto cleanUp = [&files] {
    std::error_code ignored;
    fs::remove_all(files.dir, ignored);
  };

  // The first repair of the process, the engine's own tables included, is
  // the one whose memory is measured; it is also the check of the file.
  MemoryFigures memory;
  memory.resetWorked = ResetPeakRss();
  memory.rssBeforeKiB = StatusKiB("VmRSS:");
  memory.maxRssBeforeKiB = MaxRssKiB();
  auto engine = std::make_unique<t310::RepairEngine>();
  CountingProgress first;
  const t310::RunResult result = engine->ProcessFile(files.source, Echo(), first);
  memory.peakAfterKiB = StatusKiB("VmHWM:");
  memory.maxRssAfterKiB = MaxRssKiB();

  if (result.Outcome != t310::RunOutcome::Done || result.RepsClosed[0] != kRepLines ||
      result.RepsClosed[1] != kRepLines || result.DataLines != t310::MaxSamples ||
      result.RepLines != kRepLines || result.RepRows != kRepLines) {
    std::fprintf(stderr,
                 "error: the max-size file did not repair as planned: outcome %s, reps closed "
                 "%d/%d (want %d/%d), data lines %d (want %d), rep lines %d, rep rows %d\n",
                 OutcomeName(result.Outcome), result.RepsClosed[0], result.RepsClosed[1], kRepLines,
                 kRepLines, result.DataLines, t310::MaxSamples, result.RepLines, result.RepRows);
    for (const std::string& message : first.messages)
      std::fprintf(stderr, "  %s\n", message.c_str());
    cleanUp();
    return 1;
  }
  const std::uintmax_t correctedBytes = fs::file_size(files.corrected);
  const std::size_t longestCorrectedLine = LongestLine(files.corrected);

  const std::vector<Operation> operations = Operations(*engine, files);
  RegisterBenchmarks(operations, files.sourceBytes);
  benchmark::RunSpecifiedBenchmarks();

  bool ok = false;
  const std::vector<double> ms = MedianMilliseconds(operations, &ok);
  if (!ok) {
    std::fprintf(stderr, "error: an operation failed during the summary runs\n");
    cleanUp();
    return 1;
  }

  const std::size_t tableBytes =
      t310::MaxSamples * sizeof(t310::TSample) + 2 * t310::MaxReps * sizeof(t310::TRepSummary);
  std::printf("\nSummary: median of %d interleaved runs (wall clock), files in %s\n", kSummaryRuns,
              files.dir.c_str());
  std::printf("  source file               %.2f MB (%s bytes), %d data lines, %d rep lines\n",
              files.sourceBytes / 1e6, Grouped(files.sourceBytes).c_str(), t310::MaxSamples,
              kRepLines);
  std::printf("  corrected file            %.2f MB (%s bytes), %d reps closed on each side\n",
              correctedBytes / 1e6, Grouped(correctedBytes).c_str(), kRepLines);
  for (std::size_t k = 0; k < operations.size(); ++k) {
    std::printf("  %-25s %8.2f ms\n", operations[k].name.c_str(), ms[k]);
  }
  std::printf("  ratio repair / cp                  %6.1f\n", ms[0] / ms[2]);
  std::printf("  ratio repair / copy + fsync        %6.1f\n", ms[0] / ms[3]);
  std::printf("  ratio collected / counting echo    %6.2f\n", ms[1] / ms[0]);

  std::printf("Memory of the first repair in this process (engine created within it):\n");
  if (memory.resetWorked) {
    std::printf("  peak RSS growth           %s KiB (VmHWM %s KiB after, VmRSS %s KiB before)\n",
                Grouped(memory.peakAfterKiB - memory.rssBeforeKiB).c_str(),
                Grouped(memory.peakAfterKiB).c_str(), Grouped(memory.rssBeforeKiB).c_str());
  } else {
    std::printf("  peak RSS growth           unknown (VmHWM could not be reset)\n");
  }
  std::printf("  ru_maxrss growth          %s KiB (%s KiB before, %s KiB after)\n",
              Grouped(memory.maxRssAfterKiB - memory.maxRssBeforeKiB).c_str(),
              Grouped(memory.maxRssBeforeKiB).c_str(), Grouped(memory.maxRssAfterKiB).c_str());
  std::printf("  fixed tables              %s bytes = %s KiB (%d x %zu + 2 x %d x %zu)\n",
              Grouped(tableBytes).c_str(), Grouped(tableBytes / 1024).c_str(), t310::MaxSamples,
              sizeof(t310::TSample), t310::MaxReps, sizeof(t310::TRepSummary));
  std::printf("  longest line              source %zu, echo %zu, corrected %zu bytes\n",
              files.longestSourceLine, first.longest, longestCorrectedLine);

  cleanUp();
  benchmark::Shutdown();
  return 0;
}
