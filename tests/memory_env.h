// An Env whose folders and files live in memory: for runs that must not touch
// the disk (the fuzzer), and for files a test looks at call by call. Put a
// CountingEnv in front of it to fail a chosen call.
//
// Every folder path exists; a file is named by its folder's path as FolderOf()
// gives it and its name. The Env keeps to the contract of env.h and notes each
// call a caller makes against it in misuses(): a write, sync or close of a
// closed file, a file moved into place before it was synced and closed, a
// file removed while still open, a name that holds a folder delimiter.
// calls() lists the calls that change a folder or finish a file, in order.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "env.h"
#include "io_result.h"

namespace t310::test {

class MemoryEnv : public Env {
 public:
  // Reads hand out at most readChunk bytes.
  explicit MemoryEnv(std::size_t readChunk = SIZE_MAX) : readChunk_(readChunk) {}
  MemoryEnv(const MemoryEnv&) = delete;
  MemoryEnv& operator=(const MemoryEnv&) = delete;

  // Forgets every file and call, and reads readChunk bytes at a time from
  // now on.
  void Clear(std::size_t readChunk = SIZE_MAX) {
    files_.clear();
    calls_.clear();
    misuses_.clear();
    nextTemporary_ = 1;
    readChunk_ = readChunk;
  }

  // Puts a file at path, in place of any there.
  void AddFile(const std::string& path, std::string_view bytes, unsigned permissions = 0644) {
    files_[path] = NewFile(permissions);
    files_[path]->bytes.assign(bytes);
  }

  // The bytes of the file at path; nothing when there is none.
  std::optional<std::string> FileAt(const std::string& path) const {
    auto it = files_.find(path);
    if (it == files_.end()) return std::nullopt;
    return it->second->bytes;
  }

  // The names of the files in the folder at folderPath, sorted.
  std::set<std::string> Names(const std::string& folderPath) const {
    std::set<std::string> names;
    for (const auto& [path, file] : files_) {
      if (FolderOf(path) == folderPath) names.insert(path.substr(folderPath.size()));
    }
    return names;
  }

  // "create <final name> <temporary name> <permissions in octal>",
  // "sync <name>", "close <name>", "replace <from> <to>", "sync folder
  // <path>", "remove <name>": every such call, failed ones included.
  const std::vector<std::string>& calls() const { return calls_; }
  const std::vector<std::string>& misuses() const { return misuses_; }
  // The files being written whose objects still exist.
  int writersAlive() const { return writersAlive_; }

  IoStatus OpenFolder(const std::string& path, std::unique_ptr<Folder>* folder) override {
    *folder = std::make_unique<MemoryFolder>(this, path);
    return {};
  }

  // The files directly in the folder at path and the folders that hold
  // files below it; a folder with no file under it lists as empty.
  IoStatus ListFolder(const std::string& path, std::vector<FolderEntry>* entries) override {
    entries->clear();
    const std::string prefix = WithDelimiter(path);
    std::set<std::string> folders;
    for (auto it = files_.lower_bound(prefix);
         it != files_.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it) {
      const std::string rest = it->first.substr(prefix.size());
      const std::size_t end = rest.find_first_of(PathDelimiters());
      if (end == std::string::npos) {
        entries->push_back({rest, EntryKind::File});
      } else if (folders.insert(rest.substr(0, end)).second) {
        entries->push_back({rest.substr(0, end), EntryKind::Folder});
      }
    }
    return {};
  }

  // A file at path, else a folder where a file lies under it.
  IoStatus KindOfPath(const std::string& path, EntryKind* kind) override {
    if (files_.count(path) != 0) {
      *kind = EntryKind::File;
      return {};
    }
    const std::string prefix = WithDelimiter(path);
    auto it = files_.lower_bound(prefix);
    if (it == files_.end() || it->first.compare(0, prefix.size(), prefix) != 0) {
      return {kIoFileNotFound};
    }
    *kind = EntryKind::Folder;
    return {};
  }

 private:
  // A file's content and state. Readers and writers hold it, as an open file
  // keeps its content when another file takes its name.
  struct File {
    std::string bytes;
    unsigned permissions = 0644;
    std::uint64_t inode = 0;
    std::int64_t modifiedNs = 0;
    bool written = false;  // made by CreateTemporary()
    bool synced = false;   // nothing appended since the last Sync()
    bool closed = false;
  };
  using FilePtr = std::shared_ptr<File>;

  FilePtr NewFile(unsigned permissions) {
    auto file = std::make_shared<File>();
    file->permissions = permissions;
    file->inode = ++lastInode_;
    file->modifiedNs = ++clock_;
    return file;
  }

  void Misuse(std::string what) { misuses_.push_back(std::move(what)); }

  class Reader final : public SequentialFile {
   public:
    Reader(MemoryEnv* env, FilePtr file) : env_(env), file_(std::move(file)) {}
    IoStatus Read(char* buf, std::size_t n, std::size_t* got) override {
      const std::string& bytes = file_->bytes;
      *got = std::min({n, env_->readChunk_, bytes.size() - std::min(at_, bytes.size())});
      bytes.copy(buf, *got, at_);
      at_ += *got;
      return {};
    }
    IoStatus Rewind() override {
      at_ = 0;
      return {};
    }
    IoStatus GetState(FileState* state) override {
      *state = StateOf(*file_);
      return {};
    }

   private:
    MemoryEnv* env_;
    FilePtr file_;
    std::size_t at_ = 0;
  };

  class Writer final : public WritableFile {
   public:
    // The file takes keeps as its permissions at Sync().
    Writer(MemoryEnv* env, std::string name, FilePtr file, unsigned keeps)
        : env_(env), name_(std::move(name)), file_(std::move(file)), keeps_(keeps) {
      ++env_->writersAlive_;
    }
    ~Writer() override {
      file_->closed = true;
      --env_->writersAlive_;
    }
    IoStatus Append(std::string_view data) override {
      if (file_->closed) env_->Misuse("append to the closed " + name_);
      file_->bytes.append(data);
      file_->modifiedNs = ++env_->clock_;
      file_->synced = false;
      return {};
    }
    IoStatus Sync() override {
      env_->calls_.push_back("sync " + name_);
      if (file_->closed) env_->Misuse("sync of the closed " + name_);
      file_->permissions = keeps_;
      file_->synced = true;
      return {};
    }
    IoStatus Close() override {
      env_->calls_.push_back("close " + name_);
      file_->closed = true;
      return {};
    }

   private:
    MemoryEnv* env_;
    std::string name_;
    FilePtr file_;
    unsigned keeps_;
  };

  class MemoryFolder final : public Folder {
   public:
    MemoryFolder(MemoryEnv* env, std::string path) : env_(env), path_(std::move(path)) {}

    std::string PathOf(const std::string& name) override { return path_ + name; }

    IoStatus OpenForReading(const std::string& name,
                            std::unique_ptr<SequentialFile>* file) override {
      FilePtr found = Find(name);
      if (!found) return {kIoFileNotFound};
      *file = std::make_unique<Reader>(env_, std::move(found));
      return {};
    }
    IoStatus GetFileState(const std::string& name, FileState* state) override {
      FilePtr found = Find(name);
      *state = found ? StateOf(*found) : FileState{};
      return {};
    }
    IoStatus CreateTemporary(const std::string& finalName, unsigned permissions,
                             std::string* tempName, std::unique_ptr<WritableFile>* file) override {
      *tempName = ".t310correx-" + std::to_string(env_->nextTemporary_++);
      env_->calls_.push_back("create " + finalName + " " + *tempName + " " + Octal(permissions));
      const FilePtr replaced = Find(finalName);
      FilePtr created = env_->NewFile(0600);  // private until it is complete
      created->written = true;
      env_->files_[path_ + *tempName] = created;
      *file = std::make_unique<Writer>(env_, *tempName, std::move(created),
                                       replaced ? replaced->permissions : permissions);
      return {};
    }
    IoStatus MoveOver(const std::string& from, const std::string& to) override {
      env_->calls_.push_back("replace " + from + " " + to);
      FilePtr moved = Find(from);
      if (!moved) return {kIoFileNotFound};
      if (moved->written && !(moved->synced && moved->closed)) {
        env_->Misuse("replace with " + from + " before it was synced and closed");
      }
      env_->files_.erase(path_ + from);
      env_->files_[path_ + to] = std::move(moved);
      return {};
    }
    IoStatus Sync() override {
      env_->calls_.push_back("sync folder " + path_);
      return {};
    }
    IoStatus RemoveFile(const std::string& name) override {
      env_->calls_.push_back("remove " + name);
      FilePtr removed = Find(name);
      if (!removed) return {kIoFileNotFound};
      if (removed->written && !removed->closed) env_->Misuse("remove of the open " + name);
      env_->files_.erase(path_ + name);
      return {};
    }

   private:
    FilePtr Find(const std::string& name) {
      if (name.find_first_of(PathDelimiters()) != std::string::npos) {
        env_->Misuse("a folder delimiter in the name " + name);
      }
      auto it = env_->files_.find(path_ + name);
      return it == env_->files_.end() ? nullptr : it->second;
    }

    MemoryEnv* env_;
    std::string path_;
  };

  static std::string WithDelimiter(const std::string& path) {
    if (path.empty() || PathDelimiters().find(path.back()) != std::string_view::npos) return path;
    return path + PathDelimiters().front();
  }

  static FileState StateOf(const File& file) {
    FileState state;
    state.exists = true;
    state.device = 0x7310;
    state.inode = file.inode;
    state.size = file.bytes.size();
    state.modifiedNs = file.modifiedNs;
    state.changedNs = file.modifiedNs;
    state.links = 1;
    state.permissions = file.permissions;
    return state;
  }

  static std::string Octal(unsigned n) {
    std::string text;
    do {
      text.insert(text.begin(), static_cast<char>('0' + n % 8));
      n /= 8;
    } while (n != 0);
    return "0" + text;
  }

  std::map<std::string, FilePtr> files_;
  std::vector<std::string> calls_;
  std::vector<std::string> misuses_;
  std::size_t readChunk_;
  int nextTemporary_ = 1;
  int writersAlive_ = 0;
  std::uint64_t lastInode_ = 0;
  std::int64_t clock_ = 0;
};

}  // namespace t310::test
