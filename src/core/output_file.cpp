#include "output_file.h"

namespace t310 {

IoStatus OutputFile::Create(Env* env, const std::string& finalPath, unsigned permissions,
                            std::unique_ptr<OutputFile>* file, std::size_t bufferSize) {
  std::string tempPath;
  std::unique_ptr<WritableFile> written;
  IoStatus s = env->CreateTemporaryBeside(finalPath, permissions, &tempPath, &written);
  if (!s.ok()) return s;
  file->reset(new OutputFile(env, finalPath, std::move(tempPath), std::move(written), bufferSize));
  return {};
}

OutputFile::OutputFile(Env* env, std::string finalPath, std::string tempPath,
                       std::unique_ptr<WritableFile> file, std::size_t bufferSize)
    : env_(env),
      finalPath_(std::move(finalPath)),
      tempPath_(std::move(tempPath)),
      file_(std::move(file)),
      bufferSize_(bufferSize) {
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
  return env_->RemoveFile(tempPath_);
}

}  // namespace t310
