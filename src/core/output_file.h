// The corrected file while it is written: a new file beside its final name,
// filled with lines and moved into place in one step once complete.
//
// Create() makes the new file in the folder of finalName
// (Folder::CreateTemporary: private to its owner until complete). Lines are
// written with WriteLine(), or built in LineBuffer() and ended with
// EndLine(), or handed over whole, already ended (WriteLines()); each ends
// with CR LF and reaches the file through a buffer,
// whenever it fills and at Commit(). The first failure is kept and every
// later write skipped, so a caller checks status() once at the end, or after
// any write whose failure it must act on. Commit() writes what is buffered,
// syncs, closes, moves the file over finalName and syncs the folder. Unless
// Commit() has moved it, Discard() or the destructor closes and removes the
// new file.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "env.h"

namespace t310 {

class OutputFile {
 public:
  static constexpr std::size_t kDefaultBufferSize = 64 * 1024;
  // What ends every line of the file.
  static constexpr std::string_view kLineBreak = "\r\n";

  // permissions: the source's, for a new corrected file (see
  // Folder::CreateTemporary). folder must outlive the file.
  static IoStatus Create(Folder* folder, const std::string& finalName, unsigned permissions,
                         std::unique_ptr<OutputFile>* file,
                         std::size_t bufferSize = kDefaultBufferSize);

  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  void WriteLine(std::string_view text);
  std::string& LineBuffer() { return buffer_; }
  void EndLine();
  // Writes text made of whole lines, each already ended by kLineBreak.
  void WriteLines(std::string_view text);

  // The first failure of a write so far, or ok.
  IoStatus status() const { return status_; }

  // Once the move has succeeded the file stays in place, even when the sync
  // of the folder that follows fails.
  IoStatus Commit();

  // The status of the removal; nothing to do (ok) once moved or discarded.
  IoStatus Discard();

  // The path of the file until it is moved, where it is now.
  std::string TempPath() const { return folder_->PathOf(tempName_); }

 private:
  OutputFile(Folder* folder, std::string finalName, std::size_t bufferSize);
  void Flush();

  Folder* folder_;
  std::string finalName_;
  std::string tempName_;
  std::unique_ptr<WritableFile> file_;
  std::string buffer_;
  std::size_t bufferSize_;
  IoStatus status_;
  bool moved_ = false;
  bool discarded_ = false;
};

// Writes bytes, as they are, as the whole of the file at path, the way a
// corrected file is written: a new file beside it, synced, moved over it and
// the folder synced, so that path holds either what it held or all of
// bytes. A new file gets permissions less the umask; a replaced one keeps
// its own (Folder::CreateTemporary). env nullptr: Env::Default().
IoStatus WriteWholeFile(Env* env, const std::string& path, std::string_view bytes,
                        unsigned permissions = 0666);

}  // namespace t310
