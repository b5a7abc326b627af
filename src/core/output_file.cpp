#include "output_file.h"

#include "io_result.h"

namespace t310 {

IoStatus OutputFile::Create(Folder* folder, const std::string& finalName, unsigned permissions,
                            std::unique_ptr<OutputFile>* file, std::size_t bufferSize) {
  // The object and its buffer first: once the temporary file exists, running
  // out of memory must find it owned by one that removes it.
  std::unique_ptr<OutputFile> made(new OutputFile(folder, finalName, bufferSize));
  IoStatus s = folder->CreateTemporary(finalName, permissions, &made->tempName_, &made->file_);
  if (!s.ok()) {
    made->discarded_ = true;  // there is nothing to remove
    return s;
  }
  *file = std::move(made);
  return {};
}

OutputFile::OutputFile(Folder* folder, std::string finalName, std::size_t bufferSize)
    : folder_(folder), finalName_(std::move(finalName)), bufferSize_(bufferSize) {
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
  buffer_.append(kLineBreak);
  if (buffer_.size() >= bufferSize_) Flush();
}

void OutputFile::WriteLines(std::string_view text) {
  if (buffer_.size() + text.size() < bufferSize_) {
    buffer_.append(text);
    return;
  }
  // A large block goes to the file as it is, after what is buffered.
  Flush();
  if (status_.ok() && !text.empty()) status_ = file_->Append(text);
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
  if (s = folder_->MoveOver(tempName_, finalName_); !s.ok()) return s;
  moved_ = true;
  return folder_->Sync();
}

IoStatus OutputFile::Discard() {
  if (moved_ || discarded_) return {};
  discarded_ = true;
  file_.reset();
  // A name already gone leaves nothing behind: a rename cut short by a
  // shortage of memory after the move, or someone else's removal.
  const IoStatus s = folder_->RemoveFile(tempName_);
  return s.code == kIoFileNotFound ? IoStatus{} : s;
}

}  // namespace t310
