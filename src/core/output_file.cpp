#include "output_file.h"

namespace t310 {

OutputFile::OutputFile(WritableFile* file, std::size_t bufferSize)
    : file_(file), bufferSize_(bufferSize) {
  buffer_.reserve(bufferSize + 256);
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

}  // namespace t310
