#include "sample_rows.h"

#include <algorithm>
#include <system_error>

#include "output_file.h"

namespace t310 {

namespace {
// About a write's worth of text per piece.
constexpr std::size_t kPieceSize = OutputFile::kDefaultBufferSize;
// Slots handed to the thread at a time: few enough wake-ups to cost nothing,
// often enough that it keeps up with the reading.
constexpr std::size_t kHandOverEvery = 256;
// The most rows the thread formats before it looks whether it should stop.
constexpr std::size_t kMostRowsAtOnce = 4096;
}  // namespace

SampleRowFormatter::SampleRowFormatter(const TSample* samples, const TFormatSettings& format,
                                       Threads threads, RowFunction row)
    : samples_(samples), format_(format), twoThreads_(threads == Threads::Two), row_(row) {}

SampleRowFormatter::~SampleRowFormatter() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void SampleRowFormatter::Publish(std::size_t count) {
  if (thread_.joinable()) {
    if (count - told_ < kHandOverEvery) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      published_ = count;
    }
    told_ = count;
    wake_.notify_one();
    return;
  }
  if (twoThreads_ && !tried_ && count >= kThreadFrom) {
    published_ = count;  // the thread does not run yet
    told_ = count;
    StartThread();
  }
}

void SampleRowFormatter::StartThread() {
  tried_ = true;
  try {
    thread_ = std::thread(&SampleRowFormatter::FormatOnThread, this);
  } catch (const std::system_error&) {
    // No thread to be had: Finish() formats every row.
  }
}

void SampleRowFormatter::FormatOnThread() {
  try {
    for (;;) {
      std::size_t upTo = 0;
      bool last = false;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [this] { return stopping_ || finishing_ || published_ > formatted_; });
        if (stopping_) return;
        upTo = std::min(published_, formatted_ + kMostRowsAtOnce);
        last = finishing_ && upTo == published_;
      }
      FormatRows(formatted_, upTo);
      if (last) return;
    }
  } catch (...) {
    std::lock_guard<std::mutex> lock(mutex_);
    error_ = std::current_exception();
  }
}

void SampleRowFormatter::FormatRows(std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i) {
    if (text_.empty() || text_.back().size() >= kPieceSize) {
      std::string piece;
      piece.reserve(kPieceSize + 512);
      text_.push_back(std::move(piece));
    }
    std::string& piece = text_.back();
    row_(piece, samples_[i], format_);
    piece.append(OutputFile::kLineBreak);
    formatted_ = i + 1;
  }
}

const std::vector<std::string>& SampleRowFormatter::Finish(std::size_t count) {
  if (thread_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      published_ = count;
      finishing_ = true;
    }
    wake_.notify_one();
    thread_.join();
    if (error_) std::rethrow_exception(error_);
  }
  FormatRows(formatted_, count);
  return text_;
}

}  // namespace t310
