// The file-access layer on Windows: every call is a W call on a UTF-16 path,
// and every failure's code is the GetLastError() value.
#include <aclapi.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "env.h"
#include "env_win32.h"
#include "process_setup.h"
#include "wide_text_win32.h"

namespace t310 {

namespace {

// The path as the W calls take it; a name that is not UTF-8 cannot name a
// Windows file.
IoStatus WidePath(const std::string& path, std::wstring* wide) {
  if (!Win32Path(path, wide)) return IoStatus{ERROR_INVALID_NAME};
  return {};
}

IoStatus LastError() {
  return IoStatus{IoResultFromWin32Error(::GetLastError())};
}

// A FILETIME (100 ns since 1601) in nanoseconds; only ever compared.
std::int64_t Nanoseconds(const FILETIME& t) {
  const std::uint64_t ticks = static_cast<std::uint64_t>(t.dwHighDateTime) << 32 | t.dwLowDateTime;
  return static_cast<std::int64_t>(ticks) * 100;
}

FileState StateOf(const BY_HANDLE_FILE_INFORMATION& info) {
  FileState s;
  s.exists = true;
  s.device = info.dwVolumeSerialNumber;
  s.inode = static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
  s.size = static_cast<std::uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
  s.modifiedNs = Nanoseconds(info.ftLastWriteTime);
  s.changedNs = s.modifiedNs;
  s.links = info.nNumberOfLinks;
  s.permissions = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0666;
  return s;
}

IoStatus StateOfHandle(HANDLE h, FileState* state) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(h, &info)) return LastError();
  *state = StateOf(info);
  // The change time also moves with a rename or a change of attributes.
  FILE_BASIC_INFO basic;
  if (::GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic)) {
    state->changedNs = basic.ChangeTime.QuadPart * 100;
  }
  return {};
}

// ---------------------------------------------------------------------------
// The security of a replaced file

// A copy of the file's own access list, for a file whose access list is not
// simply the one its folder hands down (protected, or with entries of its
// own). *needed is false where the folder's is all there is: a new file in
// the same folder gets that anyway.
IoStatus OwnAccessList(const std::wstring& path, bool* needed, PSECURITY_DESCRIPTOR* descriptor,
                       PACL* dacl, bool* isProtected) {
  *needed = false;
  const DWORD result =
      ::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, dacl, nullptr, descriptor);
  if (result != ERROR_SUCCESS) return IoStatus{IoResultFromWin32Error(result)};
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  ::GetSecurityDescriptorControl(*descriptor, &control, &revision);
  *isProtected = (control & SE_DACL_PROTECTED) != 0;
  *needed = *isProtected || *dacl == nullptr;
  if (*dacl != nullptr) {
    for (DWORD i = 0; i < (*dacl)->AceCount && !*needed; ++i) {
      void* ace = nullptr;
      if (::GetAce(*dacl, i, &ace) &&
          (static_cast<ACE_HEADER*>(ace)->AceFlags & INHERITED_ACE) == 0) {
        *needed = true;
      }
    }
  }
  return {};
}

// Gives the open file h the access list of the file at path where that has
// one of its own, so that the file replacing it is never more open.
IoStatus CopyAccessList(const std::wstring& path, HANDLE h) {
  bool needed = false;
  bool isProtected = false;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  PACL dacl = nullptr;
  IoStatus s = OwnAccessList(path, &needed, &descriptor, &dacl, &isProtected);
  if (s.ok() && needed) {
    const SECURITY_INFORMATION what =
        DACL_SECURITY_INFORMATION |
        (isProtected ? PROTECTED_DACL_SECURITY_INFORMATION : UNPROTECTED_DACL_SECURITY_INFORMATION);
    const DWORD result =
        ::SetSecurityInfo(h, SE_FILE_OBJECT, what, nullptr, nullptr, dacl, nullptr);
    if (result != ERROR_SUCCESS) s = IoStatus{IoResultFromWin32Error(result)};
  }
  if (descriptor != nullptr) ::LocalFree(descriptor);
  return s;
}

// ---------------------------------------------------------------------------

class Win32SequentialFile final : public SequentialFile {
 public:
  explicit Win32SequentialFile(HANDLE h) : h_(h) {}
  ~Win32SequentialFile() override { ::CloseHandle(h_); }

  IoStatus Read(char* buf, std::size_t n, std::size_t* got) override {
    DWORD read = 0;
    const DWORD want = n > (1u << 30) ? (1u << 30) : static_cast<DWORD>(n);
    if (!::ReadFile(h_, buf, want, &read, nullptr)) {
      *got = 0;
      if (::GetLastError() == ERROR_HANDLE_EOF) return {};
      return LastError();
    }
    *got = read;
    return {};
  }

  IoStatus Rewind() override {
    LARGE_INTEGER start{};
    if (!::SetFilePointerEx(h_, start, nullptr, FILE_BEGIN)) return LastError();
    return {};
  }

  IoStatus GetState(FileState* state) override { return StateOfHandle(h_, state); }

 private:
  HANDLE h_;
};

class Win32WritableFile final : public WritableFile {
 public:
  Win32WritableFile(HANDLE h, bool readOnly) : h_(h), readOnly_(readOnly) {}
  ~Win32WritableFile() override {
    if (h_ != INVALID_HANDLE_VALUE) ::CloseHandle(h_);
  }

  IoStatus Append(std::string_view data) override {
    while (!data.empty()) {
      const DWORD want = data.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(data.size());
      DWORD written = 0;
      if (!::WriteFile(h_, data.data(), want, &written, nullptr)) return LastError();
      if (written == 0) return IoStatus{kIoDeviceError};
      data.remove_prefix(written);
    }
    return {};
  }

  IoStatus Sync() override {
    if (h_ == INVALID_HANDLE_VALUE) return IoStatus{ERROR_INVALID_HANDLE};
    if (readOnly_) {
      // A read-only source gives a read-only corrected file, as copying it
      // would; renaming a read-only file is allowed.
      FILE_BASIC_INFO basic{};
      basic.FileAttributes = FILE_ATTRIBUTE_READONLY;
      if (!::SetFileInformationByHandle(h_, FileBasicInfo, &basic, sizeof basic)) {
        return LastError();
      }
    }
    if (!::FlushFileBuffers(h_)) return LastError();
    return {};
  }

  IoStatus Close() override {
    if (h_ == INVALID_HANDLE_VALUE) return {};
    HANDLE h = h_;
    h_ = INVALID_HANDLE_VALUE;
    if (!::CloseHandle(h)) return LastError();
    return {};
  }

 private:
  HANDLE h_;
  bool readOnly_;
};

// Whether what is at finalPath may be replaced: nothing, or a file the user
// could overwrite in place. A folder or a read-only file is refused before
// anything is created. *replacing says whether a file is there.
IoStatus CheckTarget(const std::wstring& finalPath, bool* replacing) {
  *replacing = false;
  const DWORD attributes = ::GetFileAttributesW(finalPath.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return {};
    return IoStatus{IoResultFromWin32Error(error)};
  }
  if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
    return IoStatus{kIoAccessDenied};
  }
  *replacing = true;
  return {};
}

// A folder held open for a run. Windows' public calls cannot create, rename
// or remove a file relative to a folder handle, so the operations go by path;
// instead the handle shares neither deletion nor renaming, so that while it
// is open no program can rename, move or delete the folder and the paths stay
// true. It is opened with the right to add files where the user has it, which
// is what flushing the folder's entries takes.
class Win32Folder final : public Folder {
 public:
  // path: as the caller gave it, "" or ending in a delimiter; h: the folder,
  // or INVALID_HANDLE_VALUE where it could not be opened (the operations then
  // fail by their paths as they would have).
  Win32Folder(std::string path, HANDLE h, bool writable)
      : path_(std::move(path)), h_(h), writable_(writable) {}
  ~Win32Folder() override {
    if (h_ != INVALID_HANDLE_VALUE) ::CloseHandle(h_);
  }

  std::string PathOf(const std::string& name) override { return path_ + name; }

  IoStatus OpenForReading(const std::string& name, std::unique_ptr<SequentialFile>* file) override {
    std::wstring wide;
    if (IoStatus s = WidePath(path_ + name, &wide); !s.ok()) return s;
    // Shared for reading only: while the run reads, nobody can write, rename
    // or delete the file, and a file someone is writing cannot be opened
    // (ERROR_SHARING_VIOLATION).
    HANDLE h = ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) return LastError();
    // Only disk files are data files: a console, a pipe or a serial port may
    // never end. (A folder cannot be opened this way at all.)
    if (::GetFileType(h) != FILE_TYPE_DISK) {
      ::CloseHandle(h);
      return IoStatus{kIoAccessDenied};
    }
    *file = std::make_unique<Win32SequentialFile>(h);
    return {};
  }

  IoStatus GetFileState(const std::string& name, FileState* state) override {
    std::wstring wide;
    if (IoStatus s = WidePath(path_ + name, &wide); !s.ok()) return s;
    // The entry itself, a link or junction included, not what it points to.
    HANDLE h = ::CreateFileW(
        wide.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
        return IoStatus{IoResultFromWin32Error(error)};
      }
      *state = FileState{};
      return {};
    }
    const IoStatus s = StateOfHandle(h, state);
    ::CloseHandle(h);
    return s;
  }

  IoStatus CreateTemporary(const std::string& finalName, unsigned permissions,
                           std::string* tempName, std::unique_ptr<WritableFile>* file) override {
    std::wstring finalWide;
    if (IoStatus s = WidePath(path_ + finalName, &finalWide); !s.ok()) return s;
    bool replacing = false;
    if (IoStatus s = CheckTarget(finalWide, &replacing); !s.ok()) return s;
    // In the same folder, so that the final move stays on one volume; the
    // name does not repeat the final one, which may be as long as names go.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::string candidate = ".t310correx-" + std::to_string(::GetCurrentProcessId()) + "-" +
                                    std::to_string(::GetTickCount64() & 0xffffff) + "-" +
                                    std::to_string(counter++) + ".tmp";
      const std::string candidatePath = path_ + candidate;
      std::wstring wide;
      if (IoStatus s = WidePath(candidatePath, &wide); !s.ok()) return s;
      // Shared with nobody while it is written, except that the control
      // handler may remove its name.
      TerminatingSignalsHeld held;
      HANDLE h = ::CreateFileW(wide.c_str(), GENERIC_WRITE | WRITE_DAC | DELETE, FILE_SHARE_DELETE,
                               nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (h == INVALID_HANDLE_VALUE) {
        if (::GetLastError() == ERROR_FILE_EXISTS) continue;
        return LastError();
      }
      RegisterTemporaryFile(-1, candidatePath);
      if (replacing) {
        if (IoStatus s = CopyAccessList(finalWide, h); !s.ok()) {
          ::CloseHandle(h);
          ::DeleteFileW(wide.c_str());
          ForgetTemporaryFile(candidatePath);
          return s;
        }
      }
      *tempName = candidate;
      const bool readOnly = !replacing && (permissions & 0200) == 0;
      *file = std::make_unique<Win32WritableFile>(h, readOnly);
      return {};
    }
    return IoStatus{kIoFileExists};
  }

  IoStatus MoveOver(const std::string& from, const std::string& to) override {
    std::wstring fromWide, toWide;
    if (IoStatus s = WidePath(path_ + from, &fromWide); !s.ok()) return s;
    if (IoStatus s = WidePath(path_ + to, &toWide); !s.ok()) return s;
    // One rename that replaces the entry at to (a link itself, not what it
    // points to), written through before it returns.
    if (!::MoveFileExW(fromWide.c_str(), toWide.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return LastError();
    }
    ForgetTemporaryFile(path_ + from);
    return {};
  }

  // MOVEFILE_WRITE_THROUGH has stored the rename where the file system
  // honours it; flushing the folder's handle stores its entries as well
  // (NTFS takes a flush of a folder opened with the right to add files; Wine
  // syncs the folder). A file system that cannot flush a folder says so, and
  // counts as success, as does a folder the user may not open to add files
  // (then no file could have been moved into it either).
  IoStatus Sync() override {
    if (!writable_) return {};
    if (::FlushFileBuffers(h_)) return {};
    const DWORD error = ::GetLastError();
    if (error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED) return {};
    return IoStatus{IoResultFromWin32Error(error)};
  }

  IoStatus RemoveFile(const std::string& name) override {
    const std::string path = path_ + name;
    std::wstring wide;
    if (IoStatus s = WidePath(path, &wide); !s.ok()) return s;
    // A finished temporary file may already be read-only, which would keep
    // it from being deleted.
    ::SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
    const bool removed = ::DeleteFileW(wide.c_str()) != 0;
    const DWORD error = ::GetLastError();
    ForgetTemporaryFile(path);
    if (!removed) return IoStatus{IoResultFromWin32Error(error)};
    return {};
  }

 private:
  std::string path_;
  HANDLE h_;
  bool writable_;  // h_ may add files, and so be flushed
};

class Win32Env final : public Env {
 public:
  IoStatus OpenFolder(const std::string& path, std::unique_ptr<Folder>* folder) override {
    // "C:" alone is the current folder of drive C.
    const std::string dir = path.empty() ? "." : path.back() == ':' ? path + "." : path;
    std::wstring wide;
    HANDLE h = INVALID_HANDLE_VALUE;
    bool writable = false;
    if (WidePath(dir, &wide).ok()) {
      // Not shared for deletion: nobody can rename, move or delete the folder
      // while it is held.
      constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
      h = ::CreateFileW(wide.c_str(), FILE_ADD_FILE | FILE_READ_ATTRIBUTES | SYNCHRONIZE, kShare,
                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
      writable = h != INVALID_HANDLE_VALUE;
      if (!writable) {
        h = ::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES | SYNCHRONIZE, kShare, nullptr,
                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
      }
    }
    // A folder that cannot be held is worked in by path all the same: each
    // operation fails, or not, as it would have without it.
    *folder = std::make_unique<Win32Folder>(path, h, writable);
    return {};
  }

  IoStatus ListFolder(const std::string& path, std::vector<FolderEntry>* entries) override {
    entries->clear();
    // "C:" and a path ending in a delimiter take the pattern as it is.
    const bool ends = !path.empty() && PathDelimiters().find(path.back()) != std::string::npos;
    const std::string pattern = (path.empty() ? "." : path) + (ends ? "*" : "\\*");
    std::wstring wide;
    if (IoStatus s = WidePath(pattern, &wide); !s.ok()) return s;
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileExW(wide.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                     nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) {
      // A drive's root has no "." entry: nothing matches where it is empty.
      if (::GetLastError() == ERROR_FILE_NOT_FOUND) return {};
      return LastError();
    }
    std::vector<FolderEntry> found;
    DWORD error = ERROR_NO_MORE_FILES;
    for (;;) {
      const std::wstring_view name = data.cFileName;
      if (name != L"." && name != L"..") {
        found.push_back({Utf8FromWide(name), KindOfEntry(path, ends, data)});
      }
      if (!::FindNextFileW(find, &data)) {
        error = ::GetLastError();
        break;
      }
    }
    ::FindClose(find);
    if (error != ERROR_NO_MORE_FILES) return IoStatus{IoResultFromWin32Error(error)};
    *entries = std::move(found);
    return {};
  }

  IoStatus KindOfPath(const std::string& path, EntryKind* kind) override {
    // "C:" alone is the current folder of drive C.
    const std::string at = path.empty() ? "." : path.back() == ':' ? path + "." : path;
    std::wstring wide;
    if (IoStatus s = WidePath(at, &wide); !s.ok()) return s;
    // Opened, so that a link or junction is followed to what it names.
    HANDLE h = ::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      // What cannot be opened (no right to its attributes) may still be
      // seen by its entry.
      const DWORD attributes = ::GetFileAttributesW(wide.c_str());
      if (attributes == INVALID_FILE_ATTRIBUTES) return LastError();
      *kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryKind::Folder : EntryKind::File;
      return {};
    }
    BY_HANDLE_FILE_INFORMATION info;
    const bool got = ::GetFileInformationByHandle(h, &info) != 0;
    const DWORD error = ::GetLastError();
    const bool disk = ::GetFileType(h) == FILE_TYPE_DISK;
    ::CloseHandle(h);
    if (!got) return IoStatus{IoResultFromWin32Error(error)};
    *kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryKind::Folder
            : disk                                                  ? EntryKind::File
                                                                    : EntryKind::Other;
    return {};
  }

 private:
  // An entry's kind. A symbolic link, a junction or another reparse point
  // that stands for a name elsewhere is a link: one to a folder is not
  // walked into, one to a file counts as the file where that is a file.
  // Other reparse points (files kept in the cloud, deduplicated ones) are
  // what their attributes say.
  static EntryKind KindOfEntry(const std::string& folder, bool ends, const WIN32_FIND_DATAW& data) {
    const DWORD attributes = data.dwFileAttributes;
    if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return EntryKind::Other;
    const bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
                      IsReparseTagNameSurrogate(data.dwReserved0);
    if (!link) {
      return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryKind::Folder : EntryKind::File;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EntryKind::Other;
    std::wstring wide;
    const std::string path = (folder.empty() ? ""
                              : ends         ? folder
                                             : folder + "\\") +
                             Utf8FromWide(data.cFileName);
    if (!WidePath(path, &wide).ok()) return EntryKind::Other;
    HANDLE h = ::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return EntryKind::Other;
    BY_HANDLE_FILE_INFORMATION info;
    const bool file = ::GetFileInformationByHandle(h, &info) &&
                      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
                      ::GetFileType(h) == FILE_TYPE_DISK;
    ::CloseHandle(h);
    return file ? EntryKind::File : EntryKind::Other;
  }
};

}  // namespace

std::string_view PathDelimiters() {
  return "\\/:";
}

Env* Env::Default() {
  static Env* env = new Win32Env;
  return env;
}

int IoResultFromWin32Error(unsigned long error) {
  switch (error) {
    case ERROR_SUCCESS:
      return kIoDeviceError;
    case ERROR_HANDLE_DISK_FULL:
      return kIoDiskFull;
    case ERROR_ALREADY_EXISTS:
      return kIoFileExists;
    case ERROR_NO_DATA:
      return kIoBrokenPipe;
    case ERROR_OUTOFMEMORY:
      return kIoNotEnoughMemory;
    default:
      return static_cast<int>(error);
  }
}

bool Win32Path(const std::string& path, std::wstring* wide) {
  if (!WideFromUtf8(path, wide)) return false;
  // Below the classic limit, or already in the extended form, the path goes
  // as it is; a relative path keeps to the limit of the current folder.
  constexpr std::size_t kClassicLimit = MAX_PATH - 12;  // room for a folder's 8.3 name
  if (wide->size() < kClassicLimit || wide->rfind(L"\\\\?\\", 0) == 0) return true;
  const DWORD need = ::GetFullPathNameW(wide->c_str(), 0, nullptr, nullptr);
  if (need == 0) return true;
  std::wstring full(need, L'\0');
  const DWORD got = ::GetFullPathNameW(wide->c_str(), need, full.data(), nullptr);
  if (got == 0 || got >= need) return true;
  full.resize(got);
  if (full.rfind(L"\\\\", 0) == 0) {
    *wide = L"\\\\?\\UNC\\" + full.substr(2);  // \\server\share\...
  } else {
    *wide = L"\\\\?\\" + full;
  }
  return true;
}

}  // namespace t310
