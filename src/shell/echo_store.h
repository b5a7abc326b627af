// The lines of the window's echo, without a toolkit: bytes kept in large
// blocks with an index of where each line starts, so that the echo costs
// about its own size however many lines it has; where each run's echo (a
// "file") starts; and a budget.
//
// The budget bounds what the echo keeps: its bytes plus kLineCost for each
// line's place in the index. When appended lines pass it, the oldest files'
// echo is dropped whole, from the top, until the echo is within the budget
// again, and one line in their place says how many files' echo was dropped
// (EchoDroppedLine()). A file whose own echo is larger than the budget loses
// its oldest lines instead, down to three quarters of the budget, so that
// the window never holds more than the budget whatever it is given; the
// newest line always stays.
//
// Lines are numbered from 0 in the order shown: once anything has been
// dropped, line 0 is the dropped-echo line and the kept lines follow it. A
// line once appended never changes; only the dropped-echo line is rewritten
// as more is dropped.
//
// Each line has a shown length (ShownLineLength(), in UTF-8 bytes and in
// UTF-16 code units); the store keeps their sums in steps of 64 lines, so
// that the offset of any line in the whole text and the line at any offset
// are found without walking the echo. Not thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "screen_text.h"

namespace t310 {

// What the window's echo keeps at most, and why: the echo of about 60
// max-size files (4.4 MB each with its index), far more than anyone reads
// back, while a batch of any length stays well inside the memory of a 4 GB
// machine, and a selection of all of it is still counted at once.
inline constexpr std::size_t kEchoBudgetBytes = 256'000'000;

// The line that stands for the dropped echo: files whose echo went whole,
// then the lines dropped from the oldest file still partly kept.
std::string EchoDroppedLine(std::size_t files, std::size_t lines, std::size_t budget);

// A size in bytes as a user reads it: "256 MB", "12.4 MB", "3.5 kB",
// "120 bytes" (rounded up, so that a size just past a limit never reads as
// the limit).
std::string ByteSizeText(std::uint64_t bytes);

class EchoStore {
 public:
  // Sums of shown lengths.
  struct Sums {
    std::uint64_t raw = 0;  // bytes as appended
    std::uint64_t utf8 = 0;
    std::uint64_t utf16 = 0;
  };
  // What a line's place in the index costs, as counted against the budget.
  static constexpr std::size_t kLineCost = 16;

  EchoStore();
  ~EchoStore();
  EchoStore(const EchoStore&) = delete;
  EchoStore& operator=(const EchoStore&) = delete;

  // Appends one line (without its line break).
  void Append(std::string_view line);
  // The next line appended starts a new file's echo (nothing if no line was
  // appended since the last start).
  void StartFile();

  std::size_t Count() const;
  bool Empty() const { return Count() == 0; }
  // Whether line 0 is the dropped-echo line.
  bool HasDroppedLine() const { return droppedFiles_ > 0 || droppedLines_ > 0; }
  std::string_view Bytes(std::size_t line) const;
  ShownLength Length(std::size_t line) const;
  // The shown lengths of lines [0, line), line breaks not counted.
  Sums Before(std::size_t line) const;
  // The line whose shown text holds UTF-16 offset of the whole text, each
  // line followed by one unit for its line break: the last line whose start
  // is at or before offset.
  std::size_t LineAtUtf16(std::uint64_t offset) const;

  void SetBudget(std::size_t bytes);
  std::size_t Budget() const { return budget_; }
  // The bytes and index places of the kept lines, as counted against the
  // budget.
  std::uint64_t Cost() const;
  // How many lines, from line 0 (a dropped-echo line included), must go to
  // bring the echo within the budget; 0 when it is.
  std::size_t LinesToDrop() const;
  // Drops lines [0, count) (count from LinesToDrop()) and puts the
  // dropped-echo line first: what was line n >= count is then line
  // n - count + 1.
  void DropFront(std::size_t count);
  std::size_t DroppedFiles() const { return droppedFiles_; }
  // Lines dropped from the oldest file that is still partly kept.
  std::size_t DroppedLines() const { return droppedLines_; }

  // What the kept lines take in memory (capacity), and their bytes.
  std::size_t MemoryBytes() const;
  std::uint64_t KeptBytes() const;

 private:
  struct LineRef {
    std::uint32_t block;  // its serial number
    std::uint32_t offset;
    std::uint32_t length;
  };
  struct Block {
    std::unique_ptr<char[]> bytes;
    std::size_t capacity = 0;
    std::size_t used = 0;
  };
  static constexpr std::size_t kChunk = 4096;  // index places per chunk
  static constexpr std::size_t kGroup = 64;    // lines per step of the sums

  // Lines are kept by serial number, counted from the first line ever
  // appended: the kept ones are [first_, next_).
  const LineRef& Ref(std::uint64_t serial) const;
  std::string_view SerialBytes(std::uint64_t serial) const;
  std::uint64_t SerialOf(std::size_t line) const;
  Sums SumsBefore(std::uint64_t serial) const;
  std::uint64_t CostOf(std::uint64_t from, std::uint64_t to) const;

  std::deque<Block> blocks_;
  std::uint64_t blockBase_ = 0;  // serial of blocks_.front()
  std::deque<std::unique_ptr<LineRef[]>> chunks_;
  std::uint64_t chunkBase_ = 0;  // serial of chunks_.front()
  // groups_[g - groupBase_]: the sums of the lines before serial g * kGroup.
  std::deque<Sums> groups_;
  std::uint64_t groupBase_ = 0;
  std::uint64_t first_ = 0;
  std::uint64_t next_ = 0;
  Sums firstSums_;  // before first_
  Sums totalSums_;  // before next_
  // Serials where files start; the first is where the oldest kept file
  // starts.
  std::deque<std::uint64_t> fileStarts_{0};
  std::size_t budget_ = kEchoBudgetBytes;
  std::size_t droppedFiles_ = 0;
  std::size_t droppedLines_ = 0;
  std::string droppedLine_;
};

}  // namespace t310
