#include "output_file.h"

#include <algorithm>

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
    : folder_(folder),
      finalName_(std::move(finalName)),
      bufferSize_(std::max<std::size_t>(bufferSize, 1)) {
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
  // In pieces of the buffer's size, as the same lines written one by one
  // would reach the file; what is buffered goes first.
  while (!text.empty()) {
    if (buffer_.empty() && text.size() >= bufferSize_) {
      if (status_.ok()) status_ = file_->Append(text.substr(0, bufferSize_));
      text.remove_prefix(bufferSize_);
      continue;
    }
    const std::size_t take = std::min(text.size(), bufferSize_ - buffer_.size());
    buffer_.append(text.substr(0, take));
    text.remove_prefix(take);
    if (buffer_.size() >= bufferSize_) Flush();
  }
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

IoStatus WriteWholeFile(Env* env, const std::string& path, std::string_view bytes,
                        unsigned permissions) {
  if (env == nullptr) env = Env::Default();
  const std::string folderPath = FolderOf(path);
  const std::string name = path.substr(folderPath.size());
  if (name.empty()) return {kIoFileNotFound};
  std::unique_ptr<Folder> folder;
  IoStatus s = env->OpenFolder(folderPath, &folder);
  std::unique_ptr<OutputFile> file;
  if (s.ok()) s = OutputFile::Create(folder.get(), name, permissions, &file);
  if (s.ok()) {
    file->WriteLines(bytes);
    s = file->Commit();
  }
  // Removes the new file unless it was moved into place, before its folder
  // goes.
  file.reset();
  return s;
}

}  // namespace t310
