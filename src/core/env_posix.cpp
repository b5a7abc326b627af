// The file-access layer on POSIX systems.
#include "env_posix.h"
#include "env.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "process_setup.h"

namespace t310 {

namespace {

// The IOResult of an operation on a file of a folder the layer holds open:
// that folder is there, so a missing name is a missing file.
IoStatus FromErrno(int error) {
  return IoStatus{error == ENOENT ? kIoFileNotFound : IoResultFromErrno(error, "")};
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
  // umask() can only be read by setting it. The lock keeps runs on other
  // threads from reading the stand-in; a file another thread creates
  // meanwhile gets the stand-in, which is only ever more private.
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
  explicit PosixSequentialFile(int fd) : fd_(fd) {}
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
        return FromErrno(errno);
      }
    }
  }

  IoStatus Rewind() override {
    if (::lseek(fd_, 0, SEEK_SET) != 0) return FromErrno(errno);
    return {};
  }

  IoStatus GetState(FileState* state) override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return FromErrno(errno);
    *state = StateOf(st);
    return {};
  }

 private:
  int fd_;
};

class PosixWritableFile final : public WritableFile {
 public:
  PosixWritableFile(int fd, FinalAttributes attributes)
      : fd_(fd), attributes_(std::move(attributes)) {}
  ~PosixWritableFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  IoStatus Append(std::string_view data) override {
    while (!data.empty()) {
      ssize_t w = ::write(fd_, data.data(), data.size());
      if (w < 0) {
        if (errno == EINTR) continue;
        return FromErrno(errno);
      }
      // A write that takes nothing (a broken or FUSE file system) would be
      // retried for ever; it is a device error, as on Windows.
      if (w == 0) return IoStatus{kIoDeviceError};
      data.remove_prefix(static_cast<std::size_t>(w));
    }
    return {};
  }

  IoStatus Sync() override {
    if (fd_ < 0) return FromErrno(EBADF);
    ApplyAttributes(fd_, attributes_);
    if (::fsync(fd_) != 0) return FromErrno(errno);
    return {};
  }

  IoStatus Close() override {
    if (fd_ < 0) return {};
    int fd = fd_;
    fd_ = -1;
    // After a failed close the descriptor is gone on Linux; retrying could
    // close someone else's.
    if (::close(fd) != 0) return FromErrno(errno);
    return {};
  }

 private:
  int fd_;
  FinalAttributes attributes_;
};

// What /proc shows a descriptor to name now, or "" where it cannot tell.
std::string LinkOfDescriptor(int fd) {
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  char target[4096];
  const ssize_t n = ::readlink(link.c_str(), target, sizeof target);
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof target) return "";
  return std::string(target, static_cast<std::size_t>(n));
}

class PosixFolder final : public Folder {
 public:
  // fd: the folder, opened for reading where it may be listed (listable),
  // else only held (O_PATH). path: as the caller gave it, "" or ending in "/".
  PosixFolder(int fd, bool listable, std::string path)
      : fd_(fd), listable_(listable), path_(std::move(path)), linkAtOpen_(LinkOfDescriptor(fd)) {}
  ~PosixFolder() override {
    ::close(fd_);
    if (syncFd_ >= 0) ::close(syncFd_);
  }

  std::string PathOf(const std::string& name) override {
    // A folder that is gone keeps the name it had (/proc would add
    // " (deleted)").
    struct stat st;
    if (!linkAtOpen_.empty() && ::fstat(fd_, &st) == 0 && st.st_nlink > 0) {
      const std::string now = LinkOfDescriptor(fd_);
      if (!now.empty() && now != linkAtOpen_) return (now == "/" ? now : now + "/") + name;
    }
    return path_ + name;
  }

  IoStatus OpenForReading(const std::string& name, std::unique_ptr<SequentialFile>* file) override {
    // Without O_NONBLOCK, opening a named pipe would wait for a writer.
    int fd = ::openat(fd_, Entry(name), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return FromErrno(errno);
    // Only regular files are data files: a folder cannot be read as one, and
    // a pipe or a device may never end (or end its first line).
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return IoStatus{kIoAccessDenied};
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    *file = std::make_unique<PosixSequentialFile>(fd);
    return {};
  }

  IoStatus GetFileState(const std::string& name, FileState* state) override {
    struct stat st;
    if (::fstatat(fd_, Entry(name), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) return FromErrno(errno);
      *state = FileState{};
      return {};
    }
    *state = StateOf(st);
    return {};
  }

  IoStatus CreateTemporary(const std::string& finalName, unsigned permissions,
                           std::string* tempName, std::unique_ptr<WritableFile>* file) override {
    FinalAttributes attributes;
    if (IoStatus s = AttributesFor(finalName, permissions, &attributes); !s.ok()) return s;
    // A hidden name in the same folder, so that the final rename stays on one
    // file system and a file manager does not show the unfinished file. It
    // does not repeat the final name, which may already be as long as a name
    // can be.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
      auto ticks = static_cast<unsigned long long>(
          std::chrono::steady_clock::now().time_since_epoch().count());
      char candidate[64];
      std::snprintf(candidate, sizeof candidate, ".t310correx-%d-%llx-%u.tmp",
                    static_cast<int>(::getpid()), ticks & 0xffffffULL, counter++);
      // Private to its owner from the first instant: nobody else can open it
      // and keep a descriptor to what is written later.
      TerminatingSignalsHeld held;
      int fd = ::openat(fd_, candidate, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd >= 0) {
        RegisterTemporaryFile(fd_, candidate);
        if (!listable_) KeepForSync(fd);
        *tempName = candidate;
        *file = std::make_unique<PosixWritableFile>(fd, std::move(attributes));
        return {};
      }
      if (errno != EEXIST) return FromErrno(errno);
    }
    return FromErrno(EEXIST);
  }

  IoStatus MoveOver(const std::string& from, const std::string& to) override {
    if (::renameat(fd_, from.c_str(), fd_, to.c_str()) != 0) return FromErrno(errno);
    ForgetTemporaryFile(from);
    return {};
  }

  IoStatus Sync() override {
    if (!listable_) {
      // A folder the user may enter and write but not list (a drop box)
      // cannot be opened to be synced: the whole file system that holds it
      // is synced instead, through the new file in it.
      if (syncFd_ >= 0 && ::syncfs(syncFd_) != 0) return FromErrno(errno);
      return {};
    }
    int result = 0;
    while ((result = ::fsync(fd_)) != 0 && errno == EINTR) {
    }
    // These say that the file system cannot sync a folder, not that it failed.
    if (result != 0 && errno != EINVAL && errno != ENOTSUP && errno != EOPNOTSUPP) {
      return FromErrno(errno);
    }
    return {};
  }

  IoStatus RemoveFile(const std::string& name) override {
    const int result = ::unlinkat(fd_, name.c_str(), 0);
    const int error = errno;
    // Whether or not it went, a signal can do no more for it.
    ForgetTemporaryFile(name);
    if (result != 0) return FromErrno(error);
    return {};
  }

 private:
  // The name as the *at() calls take it: an empty one names the folder.
  static const char* Entry(const std::string& name) { return name.empty() ? "." : name.c_str(); }

  // A path by which the entry name can be looked at with the calls that take
  // only paths (extended attributes): through /proc, it is found wherever the
  // folder is now.
  std::string PathForLookup(const std::string& name) const {
    if (linkAtOpen_.empty()) return path_ + name;
    return "/proc/self/fd/" + std::to_string(fd_) + "/" + name;
  }

  void KeepForSync(int fd) {
    if (syncFd_ >= 0) ::close(syncFd_);
    syncFd_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  }

  // The permissions the file that is to take finalName's place keeps: those
  // of the file there (refused where it may not be replaced), else
  // permissions less the umask.
  IoStatus AttributesFor(const std::string& finalName, unsigned permissions,
                         FinalAttributes* attributes) const {
    attributes->mode = static_cast<mode_t>(permissions & 0777) & ~CurrentUmask();
    struct stat st;
    if (::fstatat(fd_, Entry(finalName), &st, AT_SYMLINK_NOFOLLOW) != 0) return {};
    if (S_ISDIR(st.st_mode)) return FromErrno(EISDIR);
    // A link or anything else at the name is replaced, not followed: it lends
    // nothing.
    if (!S_ISREG(st.st_mode)) return {};
    // A file another user planted where anyone may create files is not ours
    // to take anything from, as the kernel's protection of such files refuses
    // to open them for writing.
    struct stat dir;
    if (::fstat(fd_, &dir) == 0 && (dir.st_mode & S_ISVTX) != 0 &&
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
    if (::faccessat(fd_, finalName.c_str(), W_OK, AT_EACCESS) != 0) return FromErrno(errno);
    attributes->replacing = true;
    attributes->mode = st.st_mode & 0777;
    attributes->owner = st.st_uid;
    attributes->group = st.st_gid;
    attributes->xattrs = ExtendedAttributes(PathForLookup(finalName));
    return {};
  }

  int fd_;
  bool listable_;
  std::string path_;
  std::string linkAtOpen_;  // what /proc named the folder when it was opened
  int syncFd_ = -1;         // the newest file created, where the folder cannot be listed
};

class PosixEnv final : public Env {
 public:
  IoStatus OpenFolder(const std::string& path, std::unique_ptr<Folder>* folder) override {
    const char* dir = path.empty() ? "." : path.c_str();
    bool listable = true;
    int fd = ::open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && (errno == EACCES || errno == EPERM)) {
      // A folder the user may not list (a drop box, 0333 or 1733) cannot be
      // opened for reading, but it can be held all the same and worked in.
      listable = false;
      fd = ::open(dir, O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    if (fd < 0) return IoStatus{IoResultFromErrno(errno, path)};
    *folder = std::make_unique<PosixFolder>(fd, listable, path);
    return {};
  }

  IoStatus ListFolder(const std::string& path, std::vector<FolderEntry>* entries) override {
    entries->clear();
    const int fd = ::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return IoStatus{IoResultFromErrno(errno, path)};
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
      const int error = errno;
      ::close(fd);
      return IoStatus{IoResultFromErrno(error, path)};
    }
    std::vector<FolderEntry> found;
    int error = 0;
    for (;;) {
      errno = 0;
      const struct dirent* entry = ::readdir(dir);
      if (entry == nullptr) {
        error = errno;
        break;
      }
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      found.push_back({std::string(name), KindOfEntry(fd, entry)});
    }
    ::closedir(dir);
    if (error != 0) return IoStatus{IoResultFromErrno(error, path)};
    *entries = std::move(found);
    return {};
  }

  IoStatus KindOfPath(const std::string& path, EntryKind* kind) override {
    struct stat st;
    if (::stat(path.empty() ? "." : path.c_str(), &st) != 0) {
      return IoStatus{IoResultFromErrno(errno, path)};
    }
    *kind = KindOfMode(st.st_mode);
    return {};
  }

 private:
  static EntryKind KindOfMode(mode_t mode) {
    if (S_ISREG(mode)) return EntryKind::File;
    if (S_ISDIR(mode)) return EntryKind::Folder;
    return EntryKind::Other;
  }

  // The kind of an entry of the folder fd: from the listing where it tells,
  // else from the entry itself; a link by what it points to, where that is a
  // regular file.
  static EntryKind KindOfEntry(int fd, const struct dirent* entry) {
    switch (entry->d_type) {
      case DT_REG:
        return EntryKind::File;
      case DT_DIR:
        return EntryKind::Folder;
      case DT_LNK:
      case DT_UNKNOWN:
        break;
      default:
        return EntryKind::Other;
    }
    struct stat st;
    if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return EntryKind::Other;
    if (!S_ISLNK(st.st_mode)) return KindOfMode(st.st_mode);
    if (::fstatat(fd, entry->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)) return EntryKind::Other;
    return EntryKind::File;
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
