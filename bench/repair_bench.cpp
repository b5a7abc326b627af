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
#include "progress.h"
#include "repair_run.h"
#include "unix_time.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kRepLines = 99;
// One up-and-down movement per cycle: 99 whole cycles take 39,996 samples, so
// the last 5 samples only start a 100th rise, which closes nothing.
constexpr int kCycleSamples = 404;
constexpr double kStartTime = 1765900000.0;
constexpr double kSampleStep = 0.01;  // seconds, 100 Hz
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

// Writes CR LF lines through a small buffer, so that making the file leaves
// no large allocation behind to blur the memory figures of the first repair.
class LineWriter {
 public:
  explicit LineWriter(std::FILE* file) : file_(file) {}
  ~LineWriter() { Flush(); }

  __attribute__((format(printf, 2, 3))) void Line(const char* pattern, ...) {
    char text[1024];
    std::va_list args;
    va_start(args, pattern);
    const int n = std::vsnprintf(text, sizeof text, pattern, args);
    va_end(args);
    const std::size_t length = std::min(static_cast<std::size_t>(std::max(n, 0)), sizeof text - 1);
    longest_ = std::max(longest_, length);
    buffer_.append(text, length);
    buffer_.append("\r\n");
    if (buffer_.size() >= 60 * 1024) Flush();
  }

  bool Flush() {
    const bool ok = std::fwrite(buffer_.data(), 1, buffer_.size(), file_) == buffer_.size();
    buffer_.clear();
    ok_ = ok_ && ok;
    return ok_;
  }

  std::size_t longest() const { return longest_; }

 private:
  std::FILE* file_;
  std::string buffer_;
  std::size_t longest_ = 0;
  bool ok_ = true;
};

// One side's movement at sample i: a smooth cycle between about 0.1 and 0.8
// with a wobble far inside the detector's band, and force, velocity, power and
// acceleration that go with it.
struct SideValues {
  double force, position, velocity, power, accel;
};

SideValues SideAt(int i, double phaseShift, double middle, double amplitude, double baseForce) {
  const double omega = 2 * std::numbers::pi / (kCycleSamples * kSampleStep);
  const double phase = 2 * std::numbers::pi * i / kCycleSamples + phaseShift;
  SideValues v;
  v.position = middle - amplitude * std::cos(phase) + 0.004 * std::sin(i * 1.7);
  v.velocity = amplitude * omega * std::sin(phase);
  v.force = baseForce + 110 * std::sin(phase) + 6 * std::sin(i * 0.37);
  v.power = v.force * v.velocity;
  v.accel = 1.5 * amplitude * omega * omega * std::cos(phase);
  return v;
}

bool WriteSourceFile(BenchFiles& files) {
  std::FILE* file = std::fopen(files.source.c_str(), "wb");
  if (file == nullptr) return false;
  bool ok;
  {
    LineWriter w(file);
    w.Line("Key Number, 0031042, Serial, T310-00417, Firmware, 2.3.1");
    w.Line("Subject, Bench Athlete, Date, 12/16/2025, Time, 15:46:40");
    w.Line("Exercise, Back Squat, Load, 80.0 kg, Mode, Isotonic");
    w.Line("Comments, max-size file: 99 reps and 40001 samples");
    w.Line(
        "Rep #, L-R Peak PWR Pwr,, L-R Peak PWR Pos,, L-R Peak PWR Vel,, L-R Peak PWR Force,, "
        "L-R Peak PWR Time,, L-R Peak VEL Pwr,, L-R Peak VEL Pos,, L-R Peak VEL Vel,, "
        "L-R Peak VEL Force,, L-R Peak VEL Time,, L-R Total Work,, L-R Reaction Time");
    for (int rep = 1; rep <= kRepLines; ++rep) {
      // Plausible left values; right values as scrambled as in a damaged file.
      const double time =
          kStartTime + (kCycleSamples / 2 + (rep - 1) * kCycleSamples) * kSampleStep;
      w.Line(
          "%d, %.1f, %.1f, %.4f, %.4f, %.4f, %.4f, %.3f, %.3f, %.4f, %.4f, %.1f, %.1f, %.4f, %.4f, "
          "%.4f, %.4f, %.3f, %.3f, %.4f, %.4f, %.1f, %.1f, %.2f, %.2f",
          rep, 455.0 + rep % 7, -31744.0 + rep, 0.4512, 6553.5, 0.5441, -0.0001, 781.234,
          -1.0e6 + rep, time, 12.5 * rep, 470.2, 0.0, 0.4601, 0.0, 0.5512, 0.0, 775.120, 0.0,
          time + 0.02, 0.0, 612.4 + rep, 598.7 + rep, 0.21, 0.24);
    }
    w.Line("%s", "");
    w.Line(
        "DateTime, Left Force, Left Position, Left Velocity, Left Power, Right Force, "
        "Right Position, Right Velocity, Right Power, Left Accel, Right Accel");
    for (int i = 0; i < t310::MaxSamples; ++i) {
      const SideValues l = SideAt(i, 0.0, 0.45, 0.35, 700.0);
      const SideValues r = SideAt(i, 0.05, 0.43, 0.33, 680.0);
      w.Line("%.4f, %.3f, %.4f, %.4f, %.1f, %.3f, %.4f, %.4f, %.1f, %.2f, %.2f",
             kStartTime + i * kSampleStep, l.force, l.position, l.velocity, l.power, r.force,
             r.position, r.velocity, r.power, l.accel, r.accel);
    }
    ok = w.Flush();
    files.longestSourceLine = w.longest();
  }
  ok = (std::fclose(file) == 0) && ok;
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
  void AppendLine(std::string_view line) override {
    bytes += line.size();
    ++lines;
    longest = std::max(longest, line.size());
  }
  void Warn(std::string_view message) override { messages.emplace_back(message); }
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
  void AppendLine(std::string_view line) override {
    text.append(line);
    text.append("\r\n");
  }
  void Warn(std::string_view) override { failed = true; }
  void ReportIoError(int) override { failed = true; }

  std::string text;
  std::size_t captionBytes = 0;
  bool failed = false;
};

const t310::EchoSettings& Echo() {
  static const t310::EchoSettings echo;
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
  t310::InitializeTimeModule(t310::TimeModuleState{0, "."});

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
