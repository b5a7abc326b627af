// Lines written to a corrected file, each ended by CR LF, through a buffer
// that reaches the file whenever it fills and at Flush(). The first failure
// is kept and every later write is skipped, so a caller checks status() once
// at the end, or after any write whose failure it must act on at once.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "env.h"

namespace t310 {

class OutputFile {
 public:
  static constexpr std::size_t kDefaultBufferSize = 64 * 1024;

  explicit OutputFile(WritableFile* file, std::size_t bufferSize = kDefaultBufferSize);

  void WriteLine(std::string_view text);

  // For building a line in place: append its text to LineBuffer(), then call
  // EndLine().
  std::string& LineBuffer() { return buffer_; }
  void EndLine();

  // Hands everything buffered to the file.
  void Flush();

  IoStatus status() const { return status_; }

 private:
  WritableFile* file_;
  std::string buffer_;
  std::size_t bufferSize_;
  IoStatus status_;
};

}  // namespace t310
