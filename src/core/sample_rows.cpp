#include "sample_rows.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "output_file.h"
#include "source_format.h"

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
// The share of sample lines the thread reads: three in eight.
bool IsSlotToTake(std::size_t slot) {
  return slot % 8 < 3;
}
// A real data line has about 100 bytes; a longer one is read by the run, so
// that the copies fit a block made once.
constexpr std::size_t kMostBytesTaken = 256;
// A taken line's room in the block: a multiple of 8, so that every line's
// head is aligned.
std::size_t PaddedLength(std::size_t length) {
  return (length + 7) / 8 * 8;
}
}  // namespace

SampleRowFormatter::SampleRowFormatter(TSample* samples, std::size_t slots,
                                       const TFormatSettings& format, Threads threads,
                                       RowFunction row)
    : samples_(samples),
      slots_(slots),
      format_(format),
      twoThreads_(threads == Threads::Two),
      makeRow_(row) {}

SampleRowFormatter::~SampleRowFormatter() {
  if (thread_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  if (spare_ == nullptr) return;
  if (text_.size() > spare_->Text.size()) spare_->Text = std::move(text_);
  if (lines_.size() > spare_->Lines.size()) spare_->Lines = std::move(lines_);
}

PageBlock SampleRowFormatter::Block(PageBlock SampleRowBlocks::*which, std::size_t bytes) {
  if (spare_ != nullptr && (spare_->*which).size() >= bytes) return std::move(spare_->*which);
  return PageBlock(bytes);
}

void SampleRowFormatter::Publish(std::size_t count) {
  if (thread_.joinable()) {
    if (count - told_ < kHandOverEvery) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      published_ = count;
      takenPublished_ = linesSize_;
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

bool SampleRowFormatter::Take(std::size_t slot, std::string_view line) {
  if (!thread_.joinable() || !IsSlotToTake(slot) || line.size() > kMostBytesTaken) return false;
  if (lines_.data() == nullptr) {
    lines_ = Block(&SampleRowBlocks::Lines, slots_ * (sizeof(TakenLine) + kMostBytesTaken));
  }
  const TakenLine head{static_cast<std::uint32_t>(slot), static_cast<std::uint32_t>(line.size())};
  std::memcpy(lines_.data() + linesSize_, &head, sizeof head);
  std::memcpy(lines_.data() + linesSize_ + sizeof head, line.data(), line.size());
  linesSize_ += sizeof head + PaddedLength(line.size());
  return true;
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
      std::size_t taken = 0;
      bool last = false;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [this] { return stopping_ || finishing_ || published_ > formatted_; });
        if (stopping_) return;
        upTo = std::min(published_, formatted_ + kMostRowsAtOnce);
        taken = takenPublished_;
        last = finishing_ && upTo == published_;
      }
      FormatRows(formatted_, upTo, slots_, taken);
      if (last) return;
    }
  } catch (...) {
    std::lock_guard<std::mutex> lock(mutex_);
    error_ = std::current_exception();
  }
}

void SampleRowFormatter::FormatRows(std::size_t from, std::size_t to, std::size_t rows,
                                    std::size_t taken) {
  if (from == to) return;
  if (text_.data() == nullptr) text_ = Block(&SampleRowBlocks::Text, rows * RowRoom(format_));
  for (std::size_t i = from; i < to; ++i) {
    if (nextTaken_ < taken) {
      TakenLine head;
      std::memcpy(&head, lines_.data() + nextTaken_, sizeof head);
      if (head.slot == i) {
        const char* line = lines_.data() + nextTaken_ + sizeof head;
        samples_[i] = ParseSampleLine(std::string_view(line, head.length));
        nextTaken_ += sizeof head + PaddedLength(head.length);
      }
    }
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
      takenPublished_ = linesSize_;
      finishing_ = true;
    }
    wake_.notify_one();
    thread_.join();
    if (error_) std::rethrow_exception(error_);
  }
  FormatRows(formatted_, count, count, linesSize_);
  return {text_.data(), textSize_};
}

}  // namespace t310
