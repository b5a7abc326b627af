// t310fix over a whole archive beside cp -r of it: what a user waits for
// when a lab's years of files are repaired or checked in one call.
//
// Makes an archive of FILES data files (2,000 unless given) in nested
// folders with the project's sample generator (scripts/make-sample-data
// --archive: most files already correct, about one in four with corrupt
// right summaries) in a fresh temporary folder, then runs rounds of these
// operations, each one child process:
//   cp -r ARCHIVE COPY
//   cp -r ARCHIVE COPY, then sync FILE... of every copied file (a durable
//                 copy, file by file, as t310fix makes each corrected
//                 file; two child processes, their times added up)
//   t310fix -j 1 ARCHIVE          (every corrected file written and synced)
//   t310fix -j P ARCHIVE          (P: the processors online)
//   t310fix --check -j 1 ARCHIVE  (nothing written)
//   t310fix --check -j P ARCHIVE
// Every output (the copy, the corrected files) is removed before its
// operation runs, outside the timing; one round first is not counted, so
// that the archive and the programs are in the page cache. It prints the
// median wall-clock and CPU (user + system of all threads, from wait4) time
// of each operation, their ratios to cp -r, and the load average before and
// after.
//
//   t310_bench_archive [--rounds N] [--files N] [T310FIX]
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"

namespace {

namespace fs = std::filesystem;
using t310::bench::Cost;
using t310::bench::LoadAverage;
using t310::bench::Median;
using t310::bench::RunChild;

struct Operation {
  std::string name;
  std::vector<std::string> command;
  std::vector<int> accepted;  // exit statuses that mean it ran through
  bool syncCopy = false;      // then sync every file of the copy
};

// sync with every regular file under folder: coreutils fsyncs each one.
std::vector<std::string> SyncEveryFile(const fs::path& folder) {
  std::vector<std::string> command{"sync"};
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) command.push_back(entry.path().string());
  }
  return command;
}

// Removes the corrected files under folder; returns how many there were.
long RemoveCorrectedFiles(const fs::path& folder) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file() &&
        entry.path().filename().string().find("FIXED") != std::string::npos) {
      found.push_back(entry.path());
    }
  }
  for (const fs::path& p : found) fs::remove(p);
  return static_cast<long>(found.size());
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5;
  int files = 2000;
#ifdef T310FIX_PATH
  std::string t310fix = T310FIX_PATH;
#endif
#ifdef T310_SAMPLE_GENERATOR
  const std::string generator = T310_SAMPLE_GENERATOR;
#endif
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--rounds" && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--files" && i + 1 < argc) {
      files = std::max(1, std::atoi(argv[++i]));
    } else if (!arg.empty() && arg[0] != '-') {
      t310fix = arg;
    } else {
      std::fprintf(stderr, "usage: t310_bench_archive [--rounds N] [--files N] [T310FIX]\n");
      return 2;
    }
  }
  t310fix = t310::bench::ProgramPath(t310fix, "t310_bench_archive");
  if (t310fix.empty()) return 2;
  const std::string scratch = t310::bench::ScratchFolder("t310_bench_archive");
  if (scratch.empty()) return 1;
  const fs::path folder = scratch;
  const std::string archive = (folder / "archive").string();
  const std::string copy = (folder / "copy").string();
  Cost made;
  std::printf("t310_bench_archive: making %d files with %s ...\n", files, generator.c_str());
  std::fflush(stdout);
  bool ok = RunChild({"python3", generator, "--archive", archive, std::to_string(files)}, &made);
  std::uintmax_t bytes = 0;
  long folders = 0;
  if (ok) {
    for (const auto& entry : fs::recursive_directory_iterator(archive)) {
      if (entry.is_regular_file()) bytes += entry.file_size();
      if (entry.is_directory()) ++folders;
    }
  }

  const std::string processors = std::to_string(sysconf(_SC_NPROCESSORS_ONLN));
  const std::vector<Operation> operations{
      {"cp -r", {"cp", "-r", archive, copy}, {0}},
      {"cp -r + sync", {"cp", "-r", archive, copy}, {0}, true},
      {"t310fix -j 1", {t310fix, "-j", "1", archive}, {0}},
      {"t310fix -j " + processors, {t310fix, "-j", processors, archive}, {0}},
      {"--check -j 1", {t310fix, "--check", "-j", "1", archive}, {0, 1}},
      {"--check -j " + processors, {t310fix, "--check", "-j", processors, archive}, {0, 1}},
  };
  const std::string loadBefore = LoadAverage();
  std::vector<std::vector<double>> wall(operations.size()), cpu(operations.size());
  long corrected = 0;
  for (int round = -1; ok && round < rounds; ++round) {
    for (std::size_t k = 0; ok && k < operations.size(); ++k) {
      std::error_code ignored;
      fs::remove_all(copy, ignored);
      RemoveCorrectedFiles(archive);
      Cost cost;
      ok = RunChild(operations[k].command, &cost, operations[k].accepted);
      if (ok && operations[k].syncCopy) ok = RunChild(SyncEveryFile(copy), &cost);
      if (k == 2) corrected = RemoveCorrectedFiles(archive);
      if (round >= 0) {
        wall[k].push_back(cost.wallMs);
        cpu[k].push_back(cost.cpuMs);
      }
    }
  }
  const std::string loadAfter = LoadAverage();
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  if (!ok) return 1;
  if (corrected != files) {
    std::fprintf(stderr, "t310_bench_archive: %ld corrected files for %d sources\n", corrected,
                 files);
    return 1;
  }

  std::printf("%d files in %ld folders, %.1f MB; %d rounds of each operation\n", files, folders,
              static_cast<double>(bytes) / 1e6, rounds);
  std::printf("load average before: %s, after: %s (%s processors online)\n", loadBefore.c_str(),
              loadAfter.c_str(), processors.c_str());
  std::printf("  %-16s %10s %10s %12s %12s\n", "medians", "wall ms", "CPU ms", "wall / cp -r",
              "CPU / cp -r");
  const double cpWall = Median(wall[0]);
  const double cpCpu = Median(cpu[0]);
  for (std::size_t k = 0; k < operations.size(); ++k) {
    const double w = Median(wall[k]);
    const double c = Median(cpu[k]);
    std::printf("  %-16s %10.1f %10.1f %12.2f %12.2f\n", operations[k].name.c_str(), w, c,
                cpWall > 0 ? w / cpWall : 0.0, cpCpu > 0 ? c / cpCpu : 0.0);
  }
  return 0;
}
