// File access of the repair run, behind an interface so that tests can put a
// failure at any single point of a run (open, each read, create, each write,
// sync, close, rename) and check what the user is told.
//
// Every operation returns an IoStatus whose code is the number shown to the
// user as "IOResult": 0 for success; 2 (file not found), 3 (path not found)
// and 5 (access denied) for the failures known by those numbers; the errno
// value otherwise.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace t310 {

struct IoStatus {
  int code = 0;
  bool ok() const { return code == 0; }
};

inline constexpr int kIoFileNotFound = 2;
inline constexpr int kIoPathNotFound = 3;
inline constexpr int kIoAccessDenied = 5;

// The user's text for an IOResult code, without the full stop: "File not
// found", "Path not found", "File access denied", else "I/O error <code>".
std::string IoErrorText(int code);

// A file opened for reading from its start.
class SequentialFile {
 public:
  virtual ~SequentialFile() = default;
  // Reads up to n bytes into buf; *got == 0 with an ok status is the end of
  // the file.
  virtual IoStatus Read(char* buf, std::size_t n, std::size_t* got) = 0;
};

// A new file being written. Nothing is known to be stored until Sync() and
// Close() have both succeeded.
class WritableFile {
 public:
  virtual ~WritableFile() = default;
  virtual IoStatus Append(std::string_view data) = 0;
  virtual IoStatus Sync() = 0;
  // Closes the file; a second call does nothing. The destructor closes a file
  // that is still open and ignores the outcome.
  virtual IoStatus Close() = 0;
};

class Env {
 public:
  virtual ~Env() = default;

  // The process-wide Env on the real file system. Never deleted.
  static Env* Default();

  // Opens an existing regular file for reading only. A folder, a pipe or a
  // device is refused as access denied.
  virtual IoStatus OpenForReading(const std::string& path,
                                  std::unique_ptr<SequentialFile>* file) = 0;

  // Creates a new, empty file with a name of its own in the folder of
  // finalPath, to be moved over finalPath later by ReplaceFile(). Fails when
  // the folder cannot take a new file, when finalPath is a folder, or when it
  // is a file the user may not write; the new file takes the permissions of a
  // file it is to replace.
  virtual IoStatus CreateTemporaryBeside(const std::string& finalPath, std::string* tempPath,
                                         std::unique_ptr<WritableFile>* file) = 0;

  // Moves from over to in one step: afterwards to is either still the old file
  // or the complete new one. A symbolic link at to is replaced, not followed.
  virtual IoStatus ReplaceFile(const std::string& from, const std::string& to) = 0;

  virtual IoStatus RemoveFile(const std::string& path) = 0;
};

// An Env that forwards everything to another one; tests derive from it and
// override the operations they break.
class EnvWrapper : public Env {
 public:
  explicit EnvWrapper(Env* target) : target_(target) {}
  IoStatus OpenForReading(const std::string& path, std::unique_ptr<SequentialFile>* file) override {
    return target_->OpenForReading(path, file);
  }
  IoStatus CreateTemporaryBeside(const std::string& finalPath, std::string* tempPath,
                                 std::unique_ptr<WritableFile>* file) override {
    return target_->CreateTemporaryBeside(finalPath, tempPath, file);
  }
  IoStatus ReplaceFile(const std::string& from, const std::string& to) override {
    return target_->ReplaceFile(from, to);
  }
  IoStatus RemoveFile(const std::string& path) override { return target_->RemoveFile(path); }

 protected:
  Env* target() const { return target_; }

 private:
  Env* target_;
};

// The IOResult code of an errno value from an operation on path: ENOENT is 2
// when path's folder exists and 3 when it does not; EACCES and EPERM are 5.
int IoResultFromErrno(int error, const std::string& path);

}  // namespace t310
