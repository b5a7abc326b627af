/*
 * Lets an EnvWrapper intercept work done inside folders as well as on the Env itself, and holds
 * helpers for comparing file states and splitting paths. OpenFolder() wraps the target's folder in
 * a WrappedFolder, which hands file operations back to the wrapper along with the real folder. The
 * helpers work only on their arguments.
 */
#include "env.h"

#include <utility>

namespace t310 {

namespace {

// A folder of the wrapped Env whose every operation goes through the
// EnvWrapper.
class WrappedFolder final : public Folder {
 public:
  // Owns the real folder but only points to env, which must therefore outlive this object.
  WrappedFolder(EnvWrapper* env, std::unique_ptr<Folder> real)
      : env_(env), real_(std::move(real)) {}

  // Goes straight to the real folder; the wrapper has no part in it.
  std::string PathOf(const std::string& name) override { return real_->PathOf(name); }
  IoStatus OpenForReading(const std::string& name, std::unique_ptr<SequentialFile>* file) override {
    return env_->OpenForReading(*real_, name, file);
  }
  IoStatus GetFileState(const std::string& name, FileState* state) override {
    return env_->GetFileState(*real_, name, state);
  }
  IoStatus CreateTemporary(const std::string& finalName, unsigned permissions,
                           std::string* tempName, std::unique_ptr<WritableFile>* file) override {
    return env_->CreateTemporary(*real_, finalName, permissions, tempName, file);
  }
  IoStatus MoveOver(const std::string& from, const std::string& to) override {
    return env_->MoveOver(*real_, from, to);
  }
  IoStatus Sync() override { return env_->SyncFolder(*real_); }
  IoStatus RemoveFile(const std::string& name) override { return env_->RemoveFile(*real_, name); }

 private:
  EnvWrapper* env_;
  std::unique_ptr<Folder> real_;
};

}  // namespace

IoStatus EnvWrapper::OpenFolder(const std::string& path, std::unique_ptr<Folder>* folder) {
  std::unique_ptr<Folder> real;
  IoStatus s = target_->OpenFolder(path, &real);
  // On failure *folder is left as it was and only the status is returned.
  if (s.ok()) *folder = std::make_unique<WrappedFolder>(this, std::move(real));
  return s;
}

bool SameFile(const FileState& a, const FileState& b) {
  // Two missing files are not the same file, so ChangedBetween() reports a change when either
  // state lacks one.
  return a.exists && b.exists && a.device == b.device && a.inode == b.inode;
}

bool ChangedBetween(const FileState& before, const FileState& after) {
  if (!SameFile(before, after)) return true;
  if (before.size != after.size || before.modifiedNs != after.modifiedNs) return true;
  // Adding or removing a hard link also moves the change time, so that time counts only while the
  // number of links is equal.
  return before.links == after.links && before.changedNs != after.changedNs;
}

std::string FolderOf(std::string_view path, std::string_view delimiters) {
  // A colon ends the folder part only as a drive's, "C:run.csv"; anywhere
  // else it names a stream of a file, which is no folder.
  std::string slashes(delimiters);
  std::erase(slashes, ':');
  std::size_t end = path.find_last_of(slashes);
  // Requires the platform to have ':' as a delimiter and a letter before it; | 0x20 folds upper
  // case to lower.
  const bool drive = delimiters.find(':') != std::string_view::npos && path.size() >= 2 &&
                     path[1] == ':' && ((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z');
  // Applies only when no slash was found: "C:run.csv" gives "C:", while "C:\a\run.csv" has already
  // ended at its last backslash.
  if (end == std::string_view::npos && drive) end = 1;
  // The delimiter is kept, so a file name can be appended directly: "a/run.csv" gives "a/", and a
  // bare "run.csv" gives "".
  return end == std::string_view::npos ? std::string() : std::string(path.substr(0, end + 1));
}

}  // namespace t310
