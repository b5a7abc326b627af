/*
 * Splits a file into lines through one reused buffer. ReadLine() and AtEnd() take bytes from pos_
 * up to end_ and call Fill() when the two meet; once finished_ is set, Fill() only returns false.
 * The bytes used are hashed on the way, for CompareWithSecondRead() to check at the end.
 */
#include "line_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace t310 {

namespace {
constexpr char kCtrlZ = '\x1A';
}

// The buffer has at least one byte, since a read that gives none counts as the end of the file.
LineReader::LineReader(SequentialFile* file, std::size_t bufferSize, std::size_t maxLineLength)
    : file_(file),
      buffer_(new char[std::max<std::size_t>(bufferSize, 1)]),
      capacity_(std::max<std::size_t>(bufferSize, 1)),
      maxLineLength_(maxLineLength) {}

// A buffer is hashed only when it is replaced, as a Ctrl-Z may cut it short until then;
// EndAtCtrlZ() hashes that last part itself.
bool LineReader::Fill() {
  if (finished_) return false;
  // Every line has been taken from the buffer that goes now.
  used_.Update(buffer_.get(), end_);
  std::size_t got = 0;
  IoStatus s = file_->Read(buffer_.get(), capacity_, &got);
  if (!s.ok()) {
    status_ = s;
    finished_ = true;
    return false;
  }
  if (got == 0) {
    finished_ = true;
    return false;
  }
  pos_ = 0;
  end_ = std::min(got, capacity_);
  return true;
}

void LineReader::EndAtCtrlZ(std::size_t at) {
  used_.Update(buffer_.get(), at + 1);
  finished_ = true;
  pos_ = end_;
}

bool LineReader::AtEnd() {
  if (pos_ == end_ && !Fill()) return true;
  // Without this check, a Ctrl-Z right after a line break would count as one more, empty line.
  if (buffer_[pos_] == kCtrlZ) {
    EndAtCtrlZ(pos_);
    return true;
  }
  return false;
}

IoStatus LineReader::CompareWithSecondRead(bool* same) {
  *same = false;
  pos_ = end_ = 0;
  if (IoStatus s = file_->Rewind(); !s.ok()) return s;
  ContentHash again;
  const std::uint64_t want = used_.Length();
  while (again.Length() < want) {
    // Never asks past the first reading's length: for 100000 bytes and a 65536-byte buffer, full
    // reads take 65536, then 34464.
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::uint64_t>(capacity_, want - again.Length()));
    std::size_t got = 0;
    if (IoStatus s = file_->Read(buffer_.get(), n, &got); !s.ok()) return s;
    if (got == 0) return {};  // the file is shorter now
    again.Update(buffer_.get(), std::min(got, n));
  }
  *same = again.Digest() == used_.Digest();
  return {};
}

bool LineReader::ReadLine(std::string* line) {
  line->clear();
  ++lineNumber_;
  for (;;) {
    if (pos_ == end_ && !Fill()) break;
    const char* data = buffer_.get();
    const char* begin = data + pos_;
    const char* stop = data + end_;
    // The line's bytes in this buffer end at its LF, or sooner at a Ctrl-Z.
    const char* lf = static_cast<const char*>(std::memchr(begin, '\n', end_ - pos_));
    const char* last = lf != nullptr ? lf : stop;
    const char* ctrlZ = static_cast<const char*>(std::memchr(begin, kCtrlZ, last - begin));
    if (ctrlZ != nullptr) last = ctrlZ;
    // Kept in runs between the CRs it drops.
    for (const char* run = begin;;) {
      const char* cr = static_cast<const char*>(std::memchr(run, '\r', last - run));
      const char* runEnd = cr != nullptr ? cr : last;
      const std::size_t n = static_cast<std::size_t>(runEnd - run);
      // The kept length never passes the limit, so the subtraction cannot wrap. With a limit of 10
      // and 8 bytes kept, a run of 2 fits; a run of 3 adds 2 and stops.
      if (n > maxLineLength_ - line->size()) {
        line->append(run, maxLineLength_ - line->size());
        tooLong_ = true;
        finished_ = true;
        pos_ = end_;
        return false;
      }
      line->append(run, n);
      if (cr == nullptr) break;
      run = cr + 1;
    }
    if (ctrlZ != nullptr) {
      EndAtCtrlZ(static_cast<std::size_t>(ctrlZ - data));
      break;
    }
    if (lf != nullptr) {
      pos_ = static_cast<std::size_t>(lf - data) + 1;
      break;
    }
    pos_ = end_;
  }
  return status_.ok() && !tooLong_;
}

}  // namespace t310
