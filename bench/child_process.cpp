/*
 * Starts a program, waits for it to end and measures what it took, and holds the small helpers
 * that the whole-process benchmarks need around such runs. RunChild adds to the Cost it is given
 * and does not reset it, so one Cost can gather several children in turn, as the archive benchmark
 * does with cp and then sync.
 */
#include "child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

extern char** environ;

namespace t310::bench {

namespace {

double Milliseconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
}

}  // namespace

bool RunChild(const std::vector<std::string>& args, Cost* cost, const std::vector<int>& accepted) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // The clock starts before the spawn, so creating the process is part of the wall time.
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns the error number itself, so the message is made from spawned and not from
  // errno.
  if (spawned != 0) {
    std::fprintf(stderr, "cannot start %s: %s\n", argv[0], std::strerror(spawned));
    return false;
  }
  int status = 0;
  rusage usage{};
  // wait4 gives the resource usage of this one child. A signal that interrupts the wait only makes
  // it start again.
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) return false;
  }
  const auto end = std::chrono::steady_clock::now();
  // A child ended by a signal has no exit status and fails whatever accepted holds.
  if (!WIFEXITED(status) ||
      std::find(accepted.begin(), accepted.end(), WEXITSTATUS(status)) == accepted.end()) {
    std::fprintf(stderr, "%s failed\n", argv[0]);
    return false;
  }
  cost->wallMs += std::chrono::duration<double, std::milli>(end - start).count();
  cost->cpuMs += Milliseconds(usage.ru_utime) + Milliseconds(usage.ru_stime);
  return true;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  if (n == 0) return 0;
  // For example, 4 1 3 2 sorts to 1 2 3 4 and gives (2 + 3) / 2 = 2.5, while 5 1 3 gives 3.
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string LoadAverage() {
  double load[3];
  if (getloadavg(load, 3) != 3) return "unknown";
  char text[64];
  std::snprintf(text, sizeof text, "%.2f %.2f %.2f", load[0], load[1], load[2]);
  return text;
}

std::string ProgramPath(const std::string& path, const char* bench) {
  if (path.empty() || access(path.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "%s: no t310fix at '%s'\n", bench, path.c_str());
    return "";
  }
  return std::filesystem::absolute(path).string();
}

std::string ScratchFolder(const char* bench) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / (std::string(bench) + "-XXXXXX")).string();
  // mkdtemp writes the chosen name over the X's in place, so pattern is then the folder's path.
  if (mkdtemp(pattern.data()) == nullptr) {
    std::fprintf(stderr, "%s: cannot make a folder %s: %s\n", bench, pattern.c_str(),
                 std::strerror(errno));
    return "";
  }
  return pattern;
}

}  // namespace t310::bench
