// Lines of a source data file, read through a small buffer.
//
// A line ends at LF; every CR is dropped, so CR LF ends a line and a CR that
// is not followed by LF simply disappears. All other bytes pass unchanged and
// lines have no length limit. A Ctrl-Z byte (0x1A) ends the line being read
// and the file: nothing after it is read. The end of the file is reached right
// after the last line, whether or not that line has a line break, and reading
// beyond it yields empty lines. A failed read ends the line, acts as the end
// of the file and is kept in status().
//
// A line longer than the reader's limit (the bytes it keeps, line break and
// dropped CRs not counted) ends the reading as soon as the limit is passed:
// the line then holds the first bytes up to the limit and tooLong() is true.
// So memory never grows with what a file holds, only with the limit.
//
// The reader keeps a hash of the bytes its lines were made of, so that once
// it is at the end they can be read a second time and compared, to tell
// whether the file changed while it was read.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "content_hash.h"
#include "env.h"

namespace t310 {

class LineReader {
 public:
  static constexpr std::size_t kDefaultBufferSize = 64 * 1024;
  // A real data file's longest line (a rep line) has about 300 bytes; 64 KiB
  // is more than 200 times that, and still keeps a line's memory small.
  static constexpr std::size_t kDefaultMaxLineLength = 64 * 1024;

  explicit LineReader(SequentialFile* file, std::size_t bufferSize = kDefaultBufferSize,
                      std::size_t maxLineLength = kDefaultMaxLineLength);

  // Replaces *line with the next line, without its line break. Returns false
  // once a read has failed (the line then holds what came before the failure)
  // or the line passed the limit.
  bool ReadLine(std::string* line);

  // The number of lines ReadLine() has given, counting from 1.
  long LineNumber() const { return lineNumber_; }

  // Whether the last line passed the limit; the reader has then stopped.
  bool TooLong() const { return tooLong_; }
  std::size_t MaxLineLength() const { return maxLineLength_; }

  // True when no line is left. May read ahead, so it can fail too: check
  // status() afterwards.
  bool AtEnd();

  // The first read failure, or ok.
  IoStatus status() const { return status_; }

  // Once AtEnd() is true: reads the bytes the lines were made of (from the
  // file's start to its end, or to the Ctrl-Z that ended it) a second time,
  // from the file's start, and tells whether they are the same. *same is
  // false when the file holds other bytes there now, or fewer. Bytes past a
  // Ctrl-Z play no part. The reader gives no more lines afterwards.
  IoStatus CompareWithSecondRead(bool* same);

 private:
  // Refills an empty buffer; false at the end of the file or after a failure.
  bool Fill();
  // Ends the file at the Ctrl-Z at buffer position at.
  void EndAtCtrlZ(std::size_t at);

  SequentialFile* file_;
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  std::size_t maxLineLength_;
  long lineNumber_ = 0;
  bool finished_ = false;  // end of file, Ctrl-Z, a failed read or a line too long seen
  bool tooLong_ = false;
  IoStatus status_;
  ContentHash used_;  // the bytes of the buffers the lines have been taken from
};

}  // namespace t310
