// t310fix as a whole process beside cp: what a user waits for when the tool
// is started once per file, start-up and exit included.
//
// Makes the max-size source and a one-line source (the max-size file's
// header lines, its first rep lines, the data header and one data line) in a
// fresh temporary folder, then runs, for each file, rounds of three
// operations, each one child process or two:
//   t310fix FILE                  (the repair, its corrected file synced)
//   cp FILE COPY
//   cp FILE COPY, then sync COPY  (a durable copy: sync with a file name
//                                  fsyncs that file)
// Every output is removed before its operation runs, outside the timing. It
// prints the median wall-clock and CPU (user + system, from wait4) time of
// each operation, the ratios of t310fix to the other two, and the machine's
// load average before and after.
//
//   t310_bench_process [--rounds N] [T310FIX]
//
// T310FIX defaults to the t310fix of the build this benchmark belongs to.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "child_process.h"
#include "max_size_source.h"

namespace {

namespace fs = std::filesystem;
using t310::bench::Cost;
using t310::bench::LoadAverage;
using t310::bench::Median;
using t310::bench::RunChild;

// Rep lines kept in the one-line source, as many as a short real file has.
constexpr int kOneLineReps = 6;

// The max-size file cut after its first data line, with only its first
// kOneLineReps rep lines.
bool WriteOneLineSource(const std::string& maxSize, const std::string& path) {
  std::ifstream in(maxSize, std::ios::binary);
  std::ofstream out(path, std::ios::binary);
  enum { kHeader, kReps, kDataHeader, kData } section = kHeader;
  std::string line;  // with the CR of its CR LF
  int number = 0;
  int reps = 0;
  while (section != kData && std::getline(in, line)) {
    ++number;
    if (section == kHeader && number == 5) {
      section = kReps;
    } else if (section == kReps) {
      if (line != "\r" && ++reps > kOneLineReps) continue;
      if (line == "\r") section = kDataHeader;
    } else if (section == kDataHeader) {
      if (line.rfind("DateTime", 0) == 0) section = kData;
    }
    out << line << '\n';
  }
  if (section == kData && std::getline(in, line)) out << line << '\n';  // the one data line
  out.close();
  return section == kData && in && out;
}

struct Operation {
  const char* name;
  std::vector<std::vector<std::string>> commands;  // run one after another
  std::string output;
};

struct FileFigures {
  std::string name;
  std::uintmax_t bytes = 0;
  std::vector<Cost> medians;  // by operation
};

bool Measure(const std::string& t310fix, const std::string& source, int rounds,
             FileFigures* figures) {
  const fs::path folder = fs::path(source).parent_path();
  const std::string stem = fs::path(source).stem().string();
  const std::string corrected = (folder / (stem + "FIXED.csv")).string();
  const std::string copy = (folder / (stem + "-copy.csv")).string();
  const Operation operations[] = {
      {"t310fix", {{t310fix, source}}, corrected},
      {"cp", {{"cp", source, copy}}, copy},
      {"cp + sync", {{"cp", source, copy}, {"sync", copy}}, copy},
  };
  constexpr std::size_t kOperations = std::size(operations);
  std::vector<double> wall[kOperations], cpu[kOperations];
  // One round first that is not counted: it brings every program and the
  // source into the page cache.
  for (int round = -1; round < rounds; ++round) {
    for (std::size_t k = 0; k < kOperations; ++k) {
      std::error_code ignored;
      fs::remove(operations[k].output, ignored);
      Cost cost;
      for (const std::vector<std::string>& command : operations[k].commands) {
        if (!RunChild(command, &cost)) return false;
      }
      if (!fs::exists(operations[k].output)) {
        std::fprintf(stderr, "t310_bench_process: %s wrote no %s\n", operations[k].name,
                     operations[k].output.c_str());
        return false;
      }
      if (round < 0) continue;
      wall[k].push_back(cost.wallMs);
      cpu[k].push_back(cost.cpuMs);
    }
  }
  for (std::size_t k = 0; k < kOperations; ++k) {
    std::error_code ignored;
    fs::remove(operations[k].output, ignored);
    figures->medians.push_back({Median(wall[k]), Median(cpu[k])});
  }
  figures->bytes = fs::file_size(source);
  return true;
}

void Print(const FileFigures& f) {
  static const char* const kNames[] = {"t310fix", "cp", "cp + sync"};
  std::printf("\n%s (%ju bytes), medians:\n", f.name.c_str(), f.bytes);
  std::printf("  %-10s %10s %10s\n", "", "wall ms", "CPU ms");
  for (std::size_t k = 0; k < f.medians.size(); ++k) {
    std::printf("  %-10s %10.2f %10.2f\n", kNames[k], f.medians[k].wallMs, f.medians[k].cpuMs);
  }
  const Cost& fix = f.medians[0];
  const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
  std::printf("  t310fix / cp:        wall %.2f, CPU %.2f\n",
              ratio(fix.wallMs, f.medians[1].wallMs), ratio(fix.cpuMs, f.medians[1].cpuMs));
  std::printf("  t310fix / cp + sync: wall %.2f, CPU %.2f\n",
              ratio(fix.wallMs, f.medians[2].wallMs), ratio(fix.cpuMs, f.medians[2].cpuMs));
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 30;
#ifdef T310FIX_PATH
  std::string t310fix = T310FIX_PATH;
#else
  std::string t310fix;
#endif
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--rounds" && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (!arg.empty() && arg[0] != '-') {
      t310fix = arg;
    } else {
      std::fprintf(stderr, "usage: t310_bench_process [--rounds N] [T310FIX]\n");
      return 2;
    }
  }
  t310fix = t310::bench::ProgramPath(t310fix, "t310_bench_process");
  if (t310fix.empty()) return 2;
  const std::string pattern = t310::bench::ScratchFolder("t310_bench_process");
  if (pattern.empty()) return 1;
  const fs::path folder = pattern;
  const std::string maxSize = (folder / "max-size.csv").string();
  const std::string oneLine = (folder / "one-line.csv").string();
  bool ok = t310::bench::WriteMaxSizeSource(maxSize) && WriteOneLineSource(maxSize, oneLine);
  if (!ok)
    std::fprintf(stderr, "t310_bench_process: cannot write the sources in %s\n", pattern.c_str());

  const std::string loadBefore = LoadAverage();
  std::vector<FileFigures> figures;
  for (const auto& [name, path] :
       {std::pair{"max-size file", maxSize}, {"one-line file", oneLine}}) {
    if (!ok) break;
    FileFigures f;
    f.name = name;
    ok = Measure(t310fix, path, rounds, &f);
    figures.push_back(std::move(f));
  }
  const std::string loadAfter = LoadAverage();
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  if (!ok) return 1;

  std::printf("t310_bench_process: %s, %d rounds of each operation, one child process each\n",
              t310fix.c_str(), rounds);
  std::printf("(cp + sync: cp, then sync of the copy, which fsyncs it; the two added up)\n");
  std::printf("load average before: %s, after: %s (%ld processors online)\n", loadBefore.c_str(),
              loadAfter.c_str(), sysconf(_SC_NPROCESSORS_ONLN));
  for (const FileFigures& f : figures) Print(f);
  return 0;
}
