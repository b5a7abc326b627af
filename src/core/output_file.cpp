#include "output_file.h"

namespace t310 {

IoStatus OutputFile::Create(Folder* folder, const std::string& finalName, unsigned permissions,
                            std::unique_ptr<OutputFile>* file, std::size_t bufferSize) {
  std::string tempName;
  std::unique_ptr<WritableFile> written;
  IoStatus s = folder->CreateTemporary(finalName, permissions, &tempName, &written);
  if (!s.ok()) return s;
  file->reset(
      new OutputFile(folder, finalName, std::move(tempName), std::move(written), bufferSize));
  return {};
}

OutputFile::OutputFile(Folder* folder, std::string finalName, std::string tempName,
                       std::unique_ptr<WritableFile> file, std::size_t bufferSize)
    : folder_(folder),
      finalName_(std::move(finalName)),
      tempName_(std::move(tempName)),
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
  if (s = folder_->ReplaceFile(tempName_, finalName_); !s.ok()) return s;
  moved_ = true;
  return folder_->Sync();
}

IoStatus OutputFile::Discard() {
  if (moved_ || discarded_) return {};
  discarded_ = true;
  file_.reset();
  return folder_->RemoveFile(tempName_);
}

}  // namespace t310
