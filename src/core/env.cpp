#include "env.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>

namespace t310 {

std::string IoErrorText(int code) {
  switch (code) {
    case kIoFileNotFound:
      return "File not found";
    case kIoPathNotFound:
      return "Path not found";
    case kIoAccessDenied:
      return "File access denied";
    default:
      return "I/O error " + std::to_string(code);
  }
}

namespace {

// The folder part of path, up to and including the last '/'; "" for a bare
// file name.
std::string FolderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

IoStatus FromErrno(int error, const std::string& path) {
  return IoStatus{IoResultFromErrno(error, path)};
}

class PosixSequentialFile final : public SequentialFile {
 public:
  PosixSequentialFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixSequentialFile() override { ::close(fd_); }

  IoStatus Read(char* buf, std::size_t n, std::size_t* got) override {
    for (;;) {
      ssize_t r = ::read(fd_, buf, n);
      if (r >= 0) {
        *got = static_cast<std::size_t>(r);
        return {};
      }
      if (errno != EINTR) {
        *got = 0;
        return FromErrno(errno, path_);
      }
    }
  }

 private:
  int fd_;
  std::string path_;
};

class PosixWritableFile final : public WritableFile {
 public:
  PosixWritableFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixWritableFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  IoStatus Append(std::string_view data) override {
    while (!data.empty()) {
      ssize_t w = ::write(fd_, data.data(), data.size());
      if (w < 0) {
        if (errno == EINTR) continue;
        return FromErrno(errno, path_);
      }
      data.remove_prefix(static_cast<std::size_t>(w));
    }
    return {};
  }

  IoStatus Sync() override {
    if (::fsync(fd_) != 0) return FromErrno(errno, path_);
    return {};
  }

  IoStatus Close() override {
    if (fd_ < 0) return {};
    int fd = fd_;
    fd_ = -1;
    // After a failed close the descriptor is gone on Linux; retrying could
    // close someone else's.
    if (::close(fd) != 0) return FromErrno(errno, path_);
    return {};
  }

 private:
  int fd_;
  std::string path_;
};

class PosixEnv final : public Env {
 public:
  IoStatus OpenForReading(const std::string& path, std::unique_ptr<SequentialFile>* file) override {
    // Without O_NONBLOCK, opening a named pipe would wait for a writer.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return FromErrno(errno, path);
    // Only regular files are data files: a folder cannot be read as one, and
    // a pipe or a device may never end (or end its first line).
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return IoStatus{kIoAccessDenied};
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    *file = std::make_unique<PosixSequentialFile>(fd, path);
    return {};
  }

  IoStatus CreateTemporaryBeside(const std::string& finalPath, std::string* tempPath,
                                 std::unique_ptr<WritableFile>* file) override {
    // An earlier corrected file is replaced only where it could have been
    // overwritten in place, and the new one keeps its permissions: renaming
    // over it needs only a writable folder, which would pass over a file the
    // user protected.
    struct stat st;
    bool replacing = false;
    if (::lstat(finalPath.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) return FromErrno(EISDIR, finalPath);
      if (S_ISREG(st.st_mode)) {
        if (::faccessat(AT_FDCWD, finalPath.c_str(), W_OK, AT_EACCESS) != 0) {
          return FromErrno(errno, finalPath);
        }
        replacing = true;
      }
    }
    // A hidden name in the same folder, so that the final rename stays on one
    // file system and a file manager does not show the unfinished file. It
    // does not repeat the final name, which may already be as long as a name
    // can be.
    static std::atomic<unsigned> counter{0};
    const std::string prefix = FolderOf(finalPath) + ".t310correx-";
    for (int attempt = 0; attempt < 100; ++attempt) {
      auto ticks = static_cast<unsigned long long>(
          std::chrono::steady_clock::now().time_since_epoch().count());
      char suffix[64];
      std::snprintf(suffix, sizeof suffix, "%d-%llx-%u.tmp", static_cast<int>(::getpid()),
                    ticks & 0xffffffULL, counter++);
      std::string candidate = prefix + suffix;
      int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd >= 0) {
        if (replacing)
          ::fchmod(fd, st.st_mode & 0777);  // best effort: some file systems keep no modes
        *tempPath = candidate;
        *file = std::make_unique<PosixWritableFile>(fd, candidate);
        return {};
      }
      if (errno != EEXIST) return FromErrno(errno, finalPath);
    }
    return FromErrno(EEXIST, finalPath);
  }

  IoStatus ReplaceFile(const std::string& from, const std::string& to) override {
    if (::rename(from.c_str(), to.c_str()) != 0) return FromErrno(errno, to);
    // Make the new directory entry durable too. Best effort: some file
    // systems cannot sync a directory, and the rename itself has succeeded.
    std::string folder = FolderOf(to);
    int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
    return {};
  }

  IoStatus RemoveFile(const std::string& path) override {
    if (::unlink(path.c_str()) != 0) return FromErrno(errno, path);
    return {};
  }
};

}  // namespace

Env* Env::Default() {
  static Env* env = new PosixEnv;
  return env;
}

int IoResultFromErrno(int error, const std::string& path) {
  switch (error) {
    case ENOENT: {
      std::string folder = FolderOf(path);
      struct stat st;
      bool folderExists =
          ::stat(folder.empty() ? "." : folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
      return folderExists ? kIoFileNotFound : kIoPathNotFound;
    }
    case ENOTDIR:
      return kIoPathNotFound;
    case EACCES:
    case EPERM:
      return kIoAccessDenied;
    default:
      return error == 0 ? EIO : error;
  }
}

}  // namespace t310
