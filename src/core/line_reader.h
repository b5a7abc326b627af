// Lines of a source data file, read through a small buffer.
//
// A line ends at LF; every CR is dropped, so CR LF ends a line and a CR that
// is not followed by LF simply disappears. All other bytes pass unchanged and
// lines have no length limit. A Ctrl-Z byte (0x1A) ends the line being read
// and the file: nothing after it is read. The end of the file is reached right
// after the last line, whether or not that line has a line break, and reading
// beyond it yields empty lines. A failed read ends the line, acts as the end
// of the file and is kept in status().
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "env.h"

namespace t310 {

class LineReader {
 public:
  static constexpr std::size_t kDefaultBufferSize = 64 * 1024;

  explicit LineReader(SequentialFile* file, std::size_t bufferSize = kDefaultBufferSize);

  // Replaces *line with the next line, without its line break. Returns false
  // once a read has failed (the line then holds what came before the failure).
  bool ReadLine(std::string* line);

  // True when no line is left. May read ahead, so it can fail too: check
  // status() afterwards.
  bool AtEnd();

  // The first read failure, or ok.
  IoStatus status() const { return status_; }

 private:
  // Refills an empty buffer; false at the end of the file or after a failure.
  bool Fill();

  SequentialFile* file_;
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool finished_ = false;  // end of file, Ctrl-Z or a failed read seen
  IoStatus status_;
};

}  // namespace t310
