// A built program held in the middle of creating its temporary file: the file
// exists, but the call that created it has not yet returned to the program,
// which therefore cannot have registered it. A preloaded library
// (slow_create_shim.cpp) holds every creation until the test lets it go on.
// POSIX only.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "test_files.h"

namespace t310::test {

struct HeldRun {
  bool reachedCreation = false;
  int status = -1;  // a wait status
  std::string out;  // what the program wrote to standard output
  std::string err;  // and to standard error
};

// The value of one field of a /proc status file ("VmSize", "SigBlk"), as
// the number it starts with, read in base.
inline std::uint64_t ProcStatusField(const std::string& statusFile, const std::string& field,
                                     int base) {
  std::ifstream in(statusFile);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(field + ":", 0) == 0)
      return std::stoull(line.substr(field.size() + 1), nullptr, base);
  }
  return 0;
}

// Runs program with args in folder, with environment set, the shim preloaded
// and core dumps off. Once its first temporary file exists, calls
// atCreation with the program's process number (pidfd: a descriptor that
// turns readable when the program ends), then lets this and every later
// creation go on, and waits for the program's end.
inline HeldRun RunHeldAtCreation(const std::string& folder, const std::string& program,
                                 const std::vector<std::string>& args,
                                 const Environment& environment,
                                 const std::function<void(pid_t pid, int pidfd)>& atCreation) {
  HeldRun run;
  TempDir fifos;
  const std::string created = fifos / "created";
  const std::string go = fifos / "go";
  if (::mkfifo(created.c_str(), 0600) != 0 || ::mkfifo(go.c_str(), 0600) != 0) {
    run.err = "cannot make the fifos";
    return run;
  }
  // Open for both ends, so that neither side waits for the other to open,
  // and a program that has ended leaves nobody waiting.
  const int createdFd = ::open(created.c_str(), O_RDWR | O_CLOEXEC);
  const int goFd = ::open(go.c_str(), O_RDWR | O_CLOEXEC);
  const std::string outPath = fifos / "out.txt";
  const std::string errPath = fifos / "err.txt";
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (::chdir(folder.c_str()) != 0 || out < 0 || err < 0) ::_exit(120);
    ::dup2(out, 1);
    ::dup2(err, 2);
    const struct rlimit noCore = {0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    ::setenv("LD_PRELOAD", T310_SLOW_CREATE_SHIM, 1);
    ::setenv("T310_SHIM_DIR", fifos.str().c_str(), 1);
    // A sanitized program wants its runtime first among the libraries.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string asanOptions =
        std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0";
    ::setenv("ASAN_OPTIONS", asanOptions.c_str(), 1);
    for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(121);
  }
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  pollfd fds[2] = {{createdFd, POLLIN, 0}, {pidfd, POLLIN, 0}};
  // Two minutes, so that a program that hangs fails the test.
  if (::poll(fds, 2, 120000) > 0 && (fds[0].revents & POLLIN) != 0) {
    char byte;
    (void)!::read(createdFd, &byte, 1);
    run.reachedCreation = true;
    atCreation(pid, pidfd);
    // One byte lets one creation go on; these are more than a run makes.
    (void)!::write(goFd, std::string(64, 'x').data(), 64);
  }
  ::waitpid(pid, &run.status, 0);
  ::close(pidfd);
  ::close(createdFd);
  ::close(goFd);
  run.out = ReadFile(outPath);
  run.err = ReadFile(errPath);
  return run;
}

// Sends sig to a program held at creation and waits until one of its threads
// has taken the signal, or none can: every thread holds it. Until then a
// thread running the handler could still come after the registration, which
// is what the test must rule out.
inline HeldRun StopWhileCreating(const std::string& folder, const std::string& program,
                                 const std::vector<std::string>& args,
                                 const Environment& environment, int sig) {
  const std::uint64_t bit = std::uint64_t{1} << (sig - 1);
  return RunHeldAtCreation(folder, program, args, environment, [&](pid_t pid, int pidfd) {
    ::kill(pid, sig);
    const std::string proc = "/proc/" + std::to_string(pid);
    auto takenOrHeld = [&] {
      if ((ProcStatusField(proc + "/status", "ShdPnd", 16) & bit) == 0) return true;
      std::error_code ec;
      for (const auto& task : std::filesystem::directory_iterator(proc + "/task", ec)) {
        if ((ProcStatusField(task.path().string() + "/status", "SigBlk", 16) & bit) == 0) {
          return false;
        }
      }
      return true;
    };
    for (pollfd ended = {pidfd, POLLIN, 0}; !takenOrHeld();) {
      if (::poll(&ended, 1, 1) > 0) break;
    }
  });
}

}  // namespace t310::test
