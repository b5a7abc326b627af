#include "output_file.h"

#include "io_result.h"

namespace t310 {

IoStatus OutputFile::Create(Env* env, const std::string& finalPath, unsigned permissions,
                            std::unique_ptr<OutputFile>* file, std::size_t bufferSize) {
  // The object and its buffer first: once the temporary file exists, running
  // out of memory must find it owned by one that removes it.
  std::unique_ptr<OutputFile> made(new OutputFile(env, finalPath, bufferSize));
  IoStatus s = env->CreateTemporaryBeside(finalPath, permissions, &made->tempPath_, &made->file_);
  if (!s.ok()) {
    made->discarded_ = true;  // there is nothing to remove
    return s;
  }
  *file = std::move(made);
  return {};
}

OutputFile::OutputFile(Env* env, std::string finalPath, std::size_t bufferSize)
    : env_(env), finalPath_(std::move(finalPath)), bufferSize_(bufferSize) {
  buffer_.reserve(bufferSize + 256);
}

OutputFile::~OutputFile() {
  Discard();
}

void OutputFile::WriteLine(std::string_view text) {
  buffer_.append(text);
  EndLine();
}

void OutputFile::EndLine() {
  buffer_.append("\r\n");
  if (buffer_.size() >= bufferSize_) Flush();
}

void OutputFile::Flush() {
  if (status_.ok() && !buffer_.empty()) status_ = file_->Append(buffer_);
  buffer_.clear();
}

IoStatus OutputFile::Commit() {
  Flush();
  if (!status_.ok()) return status_;
  IoStatus s = file_->Sync();
  IoStatus c = file_->Close();
  if (s.ok()) s = c;
  if (!s.ok()) return s;
  if (s = env_->ReplaceFile(tempPath_, finalPath_); !s.ok()) return s;
  moved_ = true;
  return env_->SyncFolderOf(finalPath_);
}

IoStatus OutputFile::Discard() {
  if (moved_ || discarded_) return {};
  discarded_ = true;
  file_.reset();
  // A name already gone leaves nothing behind: a rename cut short by a
  // shortage of memory after the move, or someone else's removal.
  const IoStatus s = env_->RemoveFile(tempPath_);
  return s.code == kIoFileNotFound ? IoStatus{} : s;
}

}  // namespace t310
