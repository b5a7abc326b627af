// File access of the repair run, behind an interface so that tests can put a
// failure at any single point of a run (opening the folder, opening the
// source, each read, the rewind, each look at a file's state, create, each
// write, sync, close, rename, folder sync, removal) and check what the user is
// told.
//
// A run opens the source's folder first and does everything else by names in
// it (Folder), so that a folder renamed or moved during the run changes
// nothing: the corrected file still takes its place beside the source, and an
// unfinished one is still removed.
//
// Every operation returns an IoStatus whose code is the IOResult shown to the
// user (io_result.h): 0 for success, else the code of the failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "io_result.h"

namespace t310 {

struct IoStatus {
  int code = 0;
  bool ok() const { return code == 0; }
};

// What the file system says of a file: which file it is, and enough to tell
// whether it changed between two looks.
struct FileState {
  bool exists = false;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modifiedNs = 0;  // content last changed
  std::int64_t changedNs = 0;   // content or anything about the file last changed
  std::uint64_t links = 0;
  unsigned permissions = 0;  // read, write and execute for owner, group, others (0777)
};

// Whether both name one existing file (the same device and file number).
bool SameFile(const FileState& a, const FileState& b);

// Whether an open file's content may have changed between two looks at it:
// another file, another size or modification time, or another change time
// while the link count stayed. (Removing, adding or renaming a link also moves
// the change time but leaves the open file's content as it was.)
bool ChangedBetween(const FileState& before, const FileState& after);

// A file opened for reading from its start.
class SequentialFile {
 public:
  virtual ~SequentialFile() = default;
  // Reads up to n bytes into buf; *got == 0 with an ok status is the end of
  // the file.
  virtual IoStatus Read(char* buf, std::size_t n, std::size_t* got) = 0;
  // Goes back to the file's start: the next Read() gives its first bytes.
  virtual IoStatus Rewind() = 0;
  // The state of the open file, whatever its name points to now.
  virtual IoStatus GetState(FileState* state) = 0;
};

// A new file being written. Nothing is known to be stored until Sync() and
// Close() have both succeeded.
class WritableFile {
 public:
  virtual ~WritableFile() = default;
  virtual IoStatus Append(std::string_view data) = 0;
  // Gives the file the permissions it is to keep (see
  // Folder::CreateTemporary) and stores content and permissions durably.
  virtual IoStatus Sync() = 0;
  // Closes the file; a second call does nothing. The destructor closes a file
  // that is still open and ignores the outcome.
  virtual IoStatus Close() = 0;
};

// A folder opened for a run. Its files are named by their names in it, which
// hold no folder delimiter. On POSIX systems the folder is held by a
// descriptor and every operation works relative to it, wherever the folder is
// moved meanwhile. Windows' public calls cannot work relative to a folder:
// there the folder is held open so that no program can rename, move or delete
// it while the object lives, and the operations go by path. Files created in
// the folder must be closed before the object goes.
class Folder {
 public:
  virtual ~Folder() = default;

  // Where the entry name of this folder is now, for messages: the folder's
  // path as Env::OpenFolder() was given it, or, once the folder has been
  // moved, its path now (where the system can tell).
  virtual std::string PathOf(const std::string& name) = 0;

  // Opens an existing regular file for reading only. A folder, a pipe or a
  // device is refused as access denied.
  virtual IoStatus OpenForReading(const std::string& name,
                                  std::unique_ptr<SequentialFile>* file) = 0;

  // The state of what is at name, a symbolic link itself rather than what it
  // points to; state->exists is false when nothing is there.
  virtual IoStatus GetFileState(const std::string& name, FileState* state) = 0;

  // Creates a new, empty file with a name of its own (*tempName) in the
  // folder, to be moved over finalName later by MoveOver(). Until its
  // Sync() only its owner can open it; Sync() then gives it the permissions
  // it keeps: where it replaces a file, that file's (with its owner, group,
  // access control list and extended attributes where the user may set them,
  // and never more open than that file where not); else `permissions` (the
  // source's) less the process's umask. Fails, with nothing created, when
  // the folder cannot take a new file, when finalName is a folder, when it is
  // a file the user may not write or that its owner made read-only (refused
  // to root too), or when it is a file another user owns in a folder where
  // anyone may plant files (sticky and writable by others).
  virtual IoStatus CreateTemporary(const std::string& finalName, unsigned permissions,
                                   std::string* tempName, std::unique_ptr<WritableFile>* file) = 0;

  // Moves from over to in one step: afterwards to is either still the old file
  // or the complete new one. A symbolic link at to is replaced, not followed.
  virtual IoStatus MoveOver(const std::string& from, const std::string& to) = 0;

  // Stores the folder's entries durably, so that a rename in it survives a
  // crash. A file system that cannot sync a folder counts as success; any
  // other failure does not.
  virtual IoStatus Sync() = 0;

  virtual IoStatus RemoveFile(const std::string& name) = 0;
};

// What an entry of a folder is, as a walk through folders takes it: a
// regular file, or a symbolic link to one; a folder, not a link; anything
// else (a link to a folder, a junction, a broken link, a device, a pipe).
enum class EntryKind { File, Folder, Other };

struct FolderEntry {
  std::string Name;  // as the file system has it, without any folder part
  EntryKind Kind = EntryKind::Other;
};

class Env {
 public:
  virtual ~Env() = default;

  // The process-wide Env on the real file system. Never deleted.
  static Env* Default();

  // Opens the folder at path, a path as FolderOf() gives it for a file in the
  // folder ("" for the current folder).
  virtual IoStatus OpenFolder(const std::string& path, std::unique_ptr<Folder>* folder) = 0;

  // The entries of the folder at path (a link to a folder is followed), in
  // no particular order, without "." and "..". A failure gives the code of
  // the listing as a whole; *entries is then left empty.
  virtual IoStatus ListFolder(const std::string& path, std::vector<FolderEntry>* entries) = 0;

  // What is at path, following links (a link to a folder is a Folder here).
  // Fails with the code of the look (a file or path not found...) where
  // nothing can be seen there.
  virtual IoStatus KindOfPath(const std::string& path, EntryKind* kind) = 0;
};

// An Env that forwards everything to another one. The folders it opens pass
// each operation to the function of the same name below, with the other
// Env's folder; tests derive from it and override the operations they break.
class EnvWrapper : public Env {
 public:
  explicit EnvWrapper(Env* target) : target_(target) {}
  IoStatus OpenFolder(const std::string& path, std::unique_ptr<Folder>* folder) override;
  IoStatus ListFolder(const std::string& path, std::vector<FolderEntry>* entries) override {
    return target_->ListFolder(path, entries);
  }
  IoStatus KindOfPath(const std::string& path, EntryKind* kind) override {
    return target_->KindOfPath(path, kind);
  }

  virtual IoStatus OpenForReading(Folder& folder, const std::string& name,
                                  std::unique_ptr<SequentialFile>* file) {
    return folder.OpenForReading(name, file);
  }
  virtual IoStatus GetFileState(Folder& folder, const std::string& name, FileState* state) {
    return folder.GetFileState(name, state);
  }
  virtual IoStatus CreateTemporary(Folder& folder, const std::string& finalName,
                                   unsigned permissions, std::string* tempName,
                                   std::unique_ptr<WritableFile>* file) {
    return folder.CreateTemporary(finalName, permissions, tempName, file);
  }
  virtual IoStatus MoveOver(Folder& folder, const std::string& from, const std::string& to) {
    return folder.MoveOver(from, to);
  }
  virtual IoStatus SyncFolder(Folder& folder) { return folder.Sync(); }
  virtual IoStatus RemoveFile(Folder& folder, const std::string& name) {
    return folder.RemoveFile(name);
  }

 protected:
  Env* target() const { return target_; }

 private:
  Env* target_;
};

// The characters that end the folder part of a path on this platform: "/" on
// POSIX systems; "\\", "/" and ":" on Windows, where a colon counts only
// after a drive letter at the start ("C:run.csv"; elsewhere it names a
// stream of a file).
std::string_view PathDelimiters();

// The folder part of path, up to and including its last delimiter; "" for a
// bare file name. "C:\\d\\run.csv:s" gives "C:\\d\\".
std::string FolderOf(std::string_view path, std::string_view delimiters = PathDelimiters());

}  // namespace t310
