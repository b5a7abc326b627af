// A library the robustness tests preload into t310fix (LD_PRELOAD) to reach
// the real POSIX calls of the file-access layer with what a broken or
// unusual file system does, and to see which calls it made. Set by the test
// in the program's environment:
//
//   T310_SHIM_ZERO_WRITES=N  the first N write() calls on a file whose name
//                            starts with ".t310correx-" (the unfinished
//                            corrected file) take nothing and return 0, as a
//                            broken or FUSE file system may;
//   T310_SHIM_SYNC_LOG=PATH  every fsync(), fdatasync() and syncfs() appends
//                            "<call> <what the descriptor names> <result>" to
//                            the file PATH.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using WriteFn = ssize_t (*)(int, const void*, size_t);
using SyncFn = int (*)(int);

template <typename Fn>
Fn Next(const char* name) {
  return reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
}

// What the descriptor names now, as /proc shows it.
std::string Target(int fd) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[4096];
  const ssize_t n = ::readlink(link, target, sizeof target - 1);
  return n < 0 ? std::string("?") : std::string(target, static_cast<std::size_t>(n));
}

bool IsUnfinishedCorrectedFile(int fd) {
  const std::string target = Target(fd);
  const std::size_t slash = target.rfind('/');
  return slash != std::string::npos && target.compare(slash + 1, 12, ".t310correx-") == 0;
}

std::atomic<long> g_zeroWritesLeft{-1};  // -1 until read from the environment

long ZeroWritesLeft() {
  long left = g_zeroWritesLeft.load();
  if (left >= 0) return left;
  const char* value = std::getenv("T310_SHIM_ZERO_WRITES");
  left = value != nullptr ? std::strtol(value, nullptr, 10) : 0;
  long unset = -1;
  g_zeroWritesLeft.compare_exchange_strong(unset, left);
  return g_zeroWritesLeft.load();
}

void LogSync(const char* call, int fd, int result, int error) {
  const char* log = std::getenv("T310_SHIM_SYNC_LOG");
  if (log == nullptr) return;
  const std::string line = std::string(call) + " " + Target(fd) + " " +
                           (result == 0 ? std::string("0") : std::strerror(error)) + "\n";
  static const WriteFn realWrite = Next<WriteFn>("write");
  const int out = ::open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (out < 0) return;
  (void)!realWrite(out, line.data(), line.size());
  ::close(out);
}

template <const char* kName>
int LoggedSync(int fd) {
  static const SyncFn real = Next<SyncFn>(kName);
  const int result = real(fd);
  const int error = errno;
  LogSync(kName, fd, result, error);
  errno = error;
  return result;
}

constexpr char kFsync[] = "fsync";
constexpr char kFdatasync[] = "fdatasync";
constexpr char kSyncfs[] = "syncfs";

}  // namespace

extern "C" {

ssize_t write(int fd, const void* buf, size_t count) {
  static const WriteFn real = Next<WriteFn>("write");
  if (count > 0 && ZeroWritesLeft() > 0 && IsUnfinishedCorrectedFile(fd)) {
    if (g_zeroWritesLeft.fetch_sub(1) > 0) return 0;
  }
  return real(fd, buf, count);
}

int fsync(int fd) {
  return LoggedSync<kFsync>(fd);
}
int fdatasync(int fd) {
  return LoggedSync<kFdatasync>(fd);
}
int syncfs(int fd) {
  return LoggedSync<kSyncfs>(fd);
}

}  // extern "C"
