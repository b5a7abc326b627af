#include "line_reader.h"

#include <algorithm>

namespace t310 {

namespace {
constexpr char kCtrlZ = '\x1A';
}

LineReader::LineReader(SequentialFile* file, std::size_t bufferSize, std::size_t maxLineLength)
    : file_(file),
      buffer_(new char[std::max<std::size_t>(bufferSize, 1)]),
      capacity_(std::max<std::size_t>(bufferSize, 1)),
      maxLineLength_(maxLineLength) {}

bool LineReader::Fill() {
  if (finished_) return false;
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

bool LineReader::AtEnd() {
  if (pos_ == end_ && !Fill()) return true;
  if (buffer_[pos_] == kCtrlZ) {
    finished_ = true;
    pos_ = end_;
    return true;
  }
  return false;
}

bool LineReader::ReadLine(std::string* line) {
  line->clear();
  ++lineNumber_;
  for (;;) {
    if (pos_ == end_ && !Fill()) break;
    const char* data = buffer_.get();
    std::size_t i = pos_;
    // Copy runs of ordinary bytes at once; only LF, CR and Ctrl-Z need a look.
    while (i < end_) {
      char c = data[i];
      if (c == '\n' || c == '\r' || c == kCtrlZ) break;
      ++i;
    }
    if (i - pos_ > maxLineLength_ - line->size()) {
      line->append(data + pos_, maxLineLength_ - line->size());
      tooLong_ = true;
      finished_ = true;
      pos_ = end_;
      return false;
    }
    line->append(data + pos_, i - pos_);
    pos_ = i;
    if (i == end_) continue;
    char c = data[i];
    ++pos_;
    if (c == '\r') continue;
    if (c == kCtrlZ) {
      finished_ = true;
      pos_ = end_;
    }
    break;
  }
  return status_.ok() && !tooLong_;
}

}  // namespace t310
