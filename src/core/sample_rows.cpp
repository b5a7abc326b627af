#include "sample_rows.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "output_file.h"

namespace t310 {

namespace {
// Room enough for a row of ordinary numbers, so that the text is made once:
// a number is at most 24 characters beside its decimal separator, even in
// the exponent form of the largest doubles. A longer row still fits: the
// text then moves to a larger block.
std::size_t RowRoom(const TFormatSettings& format) {
  return 11 * (32 + format.DecimalSeparator.size()) + OutputFile::kLineBreak.size();
}
// Slots handed to the thread at a time: few enough wake-ups to cost nothing,
// often enough that it keeps up with the reading.
constexpr std::size_t kHandOverEvery = 256;
// The most rows the thread formats before it looks whether it should stop.
constexpr std::size_t kMostRowsAtOnce = 4096;
}  // namespace

SampleRowFormatter::SampleRowFormatter(const TSample* samples, std::size_t slots,
                                       const TFormatSettings& format, Threads threads,
                                       RowFunction row)
    : samples_(samples),
      slots_(slots),
      format_(format),
      twoThreads_(threads == Threads::Two),
      makeRow_(row) {}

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
      FormatRows(formatted_, upTo, slots_);
      if (last) return;
    }
  } catch (...) {
    std::lock_guard<std::mutex> lock(mutex_);
    error_ = std::current_exception();
  }
}

void SampleRowFormatter::FormatRows(std::size_t from, std::size_t to, std::size_t rows) {
  if (from == to) return;
  if (text_.data() == nullptr) text_ = PageBlock(rows * RowRoom(format_));
  for (std::size_t i = from; i < to; ++i) {
    row_.clear();
    makeRow_(row_, samples_[i], format_);
    row_.append(OutputFile::kLineBreak);
    if (row_.size() > text_.size() - textSize_) {
      PageBlock larger(2 * text_.size() + row_.size());
      std::memcpy(larger.data(), text_.data(), textSize_);
      text_ = std::move(larger);
    }
    std::memcpy(text_.data() + textSize_, row_.data(), row_.size());
    textSize_ += row_.size();
    formatted_ = i + 1;
  }
}

std::string_view SampleRowFormatter::Finish(std::size_t count) {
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
  FormatRows(formatted_, count, count);
  return {text_.data(), textSize_};
}

}  // namespace t310
