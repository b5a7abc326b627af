// A library preloaded into a program under test (LD_PRELOAD) that holds up
// the creation of its temporary file: open() or openat() of a new file whose
// name holds ".t310correx-" creates the file, then says so through the fifo
// $T310_SHIM_DIR/created and waits for a byte on the fifo $T310_SHIM_DIR/go
// before it returns. Meanwhile the file exists and the program has not yet
// learned its descriptor. Every other call goes straight through.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using OpenFn = int (*)(const char*, int, ...);
using OpenAtFn = int (*)(int, const char*, int, ...);

bool Creates(const char* path, int flags) {
  return (flags & O_CREAT) != 0 && path != nullptr && std::strstr(path, ".t310correx-") != nullptr;
}

// Tells the test that the file exists and waits for its leave to go on.
void Hold() {
  const char* dir = std::getenv("T310_SHIM_DIR");
  if (dir == nullptr) return;
  const auto realOpen = reinterpret_cast<OpenFn>(dlsym(RTLD_NEXT, "open"));
  char path[4096];
  char byte = 'x';
  std::snprintf(path, sizeof path, "%s/created", dir);
  int fd = realOpen(path, O_WRONLY | O_CLOEXEC);
  if (fd >= 0) {
    (void)!write(fd, &byte, 1);
    close(fd);
  }
  std::snprintf(path, sizeof path, "%s/go", dir);
  fd = realOpen(path, O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    while (read(fd, &byte, 1) < 0) {
    }
    close(fd);
  }
}

mode_t ModeArgument(int flags, va_list args) {
  return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

int OpenThrough(const char* name, const char* path, int flags, mode_t mode) {
  const auto real = reinterpret_cast<OpenFn>(dlsym(RTLD_NEXT, name));
  const int fd = real(path, flags, mode);
  if (fd >= 0 && Creates(path, flags)) Hold();
  return fd;
}

int OpenAtThrough(const char* name, int dirfd, const char* path, int flags, mode_t mode) {
  const auto real = reinterpret_cast<OpenAtFn>(dlsym(RTLD_NEXT, name));
  const int fd = real(dirfd, path, flags, mode);
  if (fd >= 0 && Creates(path, flags)) Hold();
  return fd;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeArgument(flags, args);
  va_end(args);
  return OpenThrough("open", path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeArgument(flags, args);
  va_end(args);
  return OpenThrough("open64", path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeArgument(flags, args);
  va_end(args);
  return OpenAtThrough("openat", dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeArgument(flags, args);
  va_end(args);
  return OpenAtThrough("openat64", dirfd, path, flags, mode);
}

}  // extern "C"
