// The file-access layer on POSIX systems.
#include "env_posix.h"
#include "env.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

#include "process_setup.h"

namespace t310 {

namespace {

IoStatus FromErrno(int error, const std::string& path) {
  return IoStatus{IoResultFromErrno(error, path)};
}

std::int64_t Nanoseconds(const struct timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

FileState StateOf(const struct stat& st) {
  FileState s;
  s.exists = true;
  s.device = static_cast<std::uint64_t>(st.st_dev);
  s.inode = static_cast<std::uint64_t>(st.st_ino);
  s.size = static_cast<std::uint64_t>(st.st_size);
  s.modifiedNs = Nanoseconds(st.st_mtim);
  s.changedNs = Nanoseconds(st.st_ctim);
  s.links = static_cast<std::uint64_t>(st.st_nlink);
  s.permissions = static_cast<unsigned>(st.st_mode & 0777);
  return s;
}

mode_t CurrentUmask() {
  // umask() can only be read by setting it; no other thread creates files
  // while a run does, and the lock keeps two runs' calls apart.
  static std::mutex lock;
  std::lock_guard<std::mutex> hold(lock);
  const mode_t mask = ::umask(077);
  ::umask(mask);
  return mask;
}

// ---------------------------------------------------------------------------
// What a replaced file's permissions carry over to the new one

constexpr char kAclXattr[] = "system.posix_acl_access";

// The owning group's effective permission bits in an access ACL as the
// kernel stores it (a version word, then entries of tag, permissions and id),
// or -1 when the bytes are not such an ACL.
int GroupBitsOfAcl(const std::string& acl) {
  auto u16 = [&acl](std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(acl[at])) |
           static_cast<unsigned>(static_cast<unsigned char>(acl[at + 1])) << 8;
  };
  constexpr unsigned kGroupObj = 0x04;
  constexpr unsigned kMask = 0x10;
  if (acl.size() < 4 || (acl.size() - 4) % 8 != 0 || u16(0) != 2 || u16(2) != 0) return -1;
  int group = -1;
  int mask = 7;
  for (std::size_t at = 4; at < acl.size(); at += 8) {
    if (u16(at) == kGroupObj) group = static_cast<int>(u16(at + 2) & 7);
    if (u16(at) == kMask) mask = static_cast<int>(u16(at + 2) & 7);
  }
  return group < 0 ? -1 : group & mask;
}

// The extended attributes of the file at path (its ACL among them), as
// name and value pairs; empty where the file system keeps none.
std::vector<std::pair<std::string, std::string>> ExtendedAttributes(const std::string& path) {
  std::vector<std::pair<std::string, std::string>> out;
  ssize_t size = ::llistxattr(path.c_str(), nullptr, 0);
  if (size <= 0) return out;
  std::string names(static_cast<std::size_t>(size), '\0');
  size = ::llistxattr(path.c_str(), names.data(), names.size());
  if (size <= 0) return out;
  names.resize(static_cast<std::size_t>(size));
  for (std::size_t at = 0; at < names.size();) {
    const std::string name = names.c_str() + at;
    at += name.size() + 1;
    ssize_t n = ::lgetxattr(path.c_str(), name.c_str(), nullptr, 0);
    if (n < 0) continue;
    std::string value(static_cast<std::size_t>(n), '\0');
    n = ::lgetxattr(path.c_str(), name.c_str(), value.data(), value.size());
    if (n < 0) continue;
    value.resize(static_cast<std::size_t>(n));
    out.emplace_back(name, std::move(value));
  }
  return out;
}

// The permissions a new file is to have once written.
struct FinalAttributes {
  mode_t mode = 0600;
  bool replacing = false;
  uid_t owner = 0;  // of the replaced file
  gid_t group = 0;
  std::vector<std::pair<std::string, std::string>> xattrs;
};

// Gives the open file fd the attributes. Nothing here can make the file more
// open than intended: an owner or group that cannot be kept takes the group's
// permissions away, an ACL that cannot be copied leaves the group only what
// the ACL gave it, and a failed change of mode leaves the file private.
void ApplyAttributes(int fd, const FinalAttributes& a) {
  mode_t mode = a.mode;
  if (a.replacing) {
    bool groupKept =
        ::fchown(fd, a.owner, a.group) == 0 || ::fchown(fd, static_cast<uid_t>(-1), a.group) == 0;
    if (!groupKept) {
      struct stat st;
      groupKept = ::fstat(fd, &st) == 0 && st.st_gid == a.group;
    }
    if (!groupKept) mode &= ~static_cast<mode_t>(070);
  }
  ::fchmod(fd, mode);
  for (const auto& [name, value] : a.xattrs) {
    if (::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) == 0) continue;
    if (name != kAclXattr) continue;  // losing any other attribute opens nothing
    const int group = GroupBitsOfAcl(value);
    mode = (mode & ~static_cast<mode_t>(070)) | static_cast<mode_t>(group < 0 ? 0 : group << 3);
    ::fchmod(fd, mode);
  }
}

// ---------------------------------------------------------------------------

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

  IoStatus Rewind() override {
    if (::lseek(fd_, 0, SEEK_SET) != 0) return FromErrno(errno, path_);
    return {};
  }

  IoStatus GetState(FileState* state) override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return FromErrno(errno, path_);
    *state = StateOf(st);
    return {};
  }

 private:
  int fd_;
  std::string path_;
};

class PosixWritableFile final : public WritableFile {
 public:
  PosixWritableFile(int fd, std::string path, FinalAttributes attributes)
      : fd_(fd), path_(std::move(path)), attributes_(std::move(attributes)) {}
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
      // A write that takes nothing (a broken or FUSE file system) would be
      // retried for ever; it is a device error, as on Windows.
      if (w == 0) return IoStatus{kIoDeviceError};
      data.remove_prefix(static_cast<std::size_t>(w));
    }
    return {};
  }

  IoStatus Sync() override {
    if (fd_ < 0) return FromErrno(EBADF, path_);
    ApplyAttributes(fd_, attributes_);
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
  FinalAttributes attributes_;
};

// The permissions the file that is to take finalPath's place keeps: those of
// the file there (refused where it may not be replaced), else permissions
// less the umask.
IoStatus AttributesFor(const std::string& finalPath, unsigned permissions,
                       FinalAttributes* attributes) {
  attributes->mode = static_cast<mode_t>(permissions & 0777) & ~CurrentUmask();
  struct stat st;
  if (::lstat(finalPath.c_str(), &st) != 0) return {};
  if (S_ISDIR(st.st_mode)) return FromErrno(EISDIR, finalPath);
  // A link or anything else at the name is replaced, not followed: it lends
  // nothing.
  if (!S_ISREG(st.st_mode)) return {};
  // A file another user planted where anyone may create files is not ours to
  // take anything from, as the kernel's protection of such files refuses to
  // open them for writing.
  const std::string folder = FolderOf(finalPath);
  struct stat dir;
  if (::stat(folder.empty() ? "." : folder.c_str(), &dir) == 0 && (dir.st_mode & S_ISVTX) != 0 &&
      (dir.st_mode & (S_IWOTH | S_IWGRP)) != 0 && st.st_uid != ::geteuid() &&
      st.st_uid != dir.st_uid) {
    return IoStatus{kIoAccessDenied};
  }
  // An earlier corrected file is replaced only where it could have been
  // overwritten in place: renaming over it needs only a writable folder,
  // which would pass over a file the user protected. One its owner made
  // read-only is refused to everyone, root included (whom the access check
  // lets write anything), as Windows refuses a read-only file even to an
  // administrator.
  if ((st.st_mode & S_IWUSR) == 0) return IoStatus{kIoAccessDenied};
  if (::faccessat(AT_FDCWD, finalPath.c_str(), W_OK, AT_EACCESS) != 0) {
    return FromErrno(errno, finalPath);
  }
  attributes->replacing = true;
  attributes->mode = st.st_mode & 0777;
  attributes->owner = st.st_uid;
  attributes->group = st.st_gid;
  attributes->xattrs = ExtendedAttributes(finalPath);
  return {};
}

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

  IoStatus GetFileState(const std::string& path, FileState* state) override {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
      if (errno != ENOENT) return FromErrno(errno, path);
      *state = FileState{};
      return {};
    }
    *state = StateOf(st);
    return {};
  }

  IoStatus CreateTemporaryBeside(const std::string& finalPath, unsigned permissions,
                                 std::string* tempPath,
                                 std::unique_ptr<WritableFile>* file) override {
    FinalAttributes attributes;
    if (IoStatus s = AttributesFor(finalPath, permissions, &attributes); !s.ok()) return s;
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
      // Private to its owner from the first instant: nobody else can open it
      // and keep a descriptor to what is written later.
      TerminatingSignalsHeld held;
      int fd =
          ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd >= 0) {
        RegisterTemporaryFile(candidate);
        *tempPath = candidate;
        *file = std::make_unique<PosixWritableFile>(fd, candidate, std::move(attributes));
        return {};
      }
      if (errno != EEXIST) return FromErrno(errno, finalPath);
    }
    return FromErrno(EEXIST, finalPath);
  }

  IoStatus ReplaceFile(const std::string& from, const std::string& to) override {
    if (::rename(from.c_str(), to.c_str()) != 0) return FromErrno(errno, to);
    ForgetTemporaryFile(from);
    return {};
  }

  IoStatus SyncFolderOf(const std::string& path) override {
    const std::string folder = FolderOf(path);
    int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
      // A folder the user may enter and write but not list cannot be opened
      // to be synced; SQLite passes over this too.
      if (errno == EACCES || errno == EPERM) return {};
      return FromErrno(errno, path);
    }
    int result = 0;
    while ((result = ::fsync(dir)) != 0 && errno == EINTR) {
    }
    const int error = errno;
    ::close(dir);
    // These say that the file system cannot sync a folder, not that it failed.
    if (result != 0 && error != EINVAL && error != ENOTSUP && error != EOPNOTSUPP) {
      return FromErrno(error, path);
    }
    return {};
  }

  IoStatus RemoveFile(const std::string& path) override {
    const int result = ::unlink(path.c_str());
    const int error = errno;
    // Whether or not it went, a signal can do no more for it.
    ForgetTemporaryFile(path);
    if (result != 0) return FromErrno(error, path);
    return {};
  }
};

}  // namespace

std::string_view PathDelimiters() {
  return "/";
}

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
    case EISDIR:  // a folder where a file is to be written
      return kIoAccessDenied;
    case EMFILE:
    case ENFILE:
      return kIoTooManyOpenFiles;
    case ENOMEM:
      return kIoNotEnoughMemory;
    case EROFS:
      return kIoWriteProtected;
    case ENODEV:
    case ENXIO:
      return kIoDeviceNotReady;
    case EBUSY:
    case ETXTBSY:
      return kIoSharingViolation;
    case EEXIST:
      return kIoFileExists;
    case EPIPE:
      return kIoBrokenPipe;
    case ENOSPC:
      return kIoDiskFull;
    case ENAMETOOLONG:
      return kIoNameTooLong;
    case EFBIG:
      return kIoFileTooLarge;
    case EINTR:
      return kIoOperationAborted;
    case EIO:
      return kIoDeviceError;
    case EDQUOT:
      return kIoQuotaExceeded;
    // Values that no file operation should give, but whose numbers are codes
    // of the table above: they must not read as those.
    case ENETDOWN:
    case EHOSTDOWN:
      return kIoNetworkUnreachable;
    case ESRCH:
    case ENOEXEC:
    case ELIBBAD:
    case ETOOMANYREFS:
      return kIoInvalidFunction;
    case 0:
      return kIoDeviceError;
    default:
      return error;
  }
}

}  // namespace t310
