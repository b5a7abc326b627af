/*
 * Lines are copied into growing blocks and addressed by a serial number that never changes, while
 * the numbers callers use shift as the front is dropped. Append() feeds three parallel indexes: a
 * place for each line, a running sum at each 64th line, and the serials where files start. Lookups
 * jump to the nearest stored sum and walk the few lines left. Dropping takes two steps:
 * LinesToDrop() only computes a count, and DropFront() then moves first_ and frees what lies
 * before it, so a caller can act on the doomed lines in between.
 */
#include "echo_store.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace t310 {
namespace {

// Blocks grow from small to large, so that a short echo costs little and a
// long one wastes at most part of its last block.
constexpr std::size_t kFirstBlockBytes = 4 * 1024;
constexpr std::size_t kMaxBlockBytes = 256 * 1024;

std::string Count(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string ByteSizeText(std::uint64_t bytes) {
  // Adding unit - 1 before dividing rounds up: 256,000,000 bytes give 2560 tenths and read "256
  // MB", one byte more gives 2561 and reads "256.1 MB".
  const auto scaled = [&](std::uint64_t unit, const char* name) {
    // Tenths, rounded up; ".0" left out.
    const std::uint64_t tenths = (bytes * 10 + unit - 1) / unit;
    std::string text = std::to_string(tenths / 10);
    if (tenths % 10 != 0) {
      text += '.';
      text += static_cast<char>('0' + tenths % 10);
    }
    text += ' ';
    text += name;
    return text;
  };
  if (bytes >= 1'000'000) return scaled(1'000'000, "MB");
  if (bytes >= 1'000) return scaled(1'000, "kB");
  return Count(static_cast<std::size_t>(bytes), "byte", "bytes");
}

std::string EchoDroppedLine(std::size_t files, std::size_t lines, std::size_t budget) {
  std::string what;
  if (files == 0) {
    // Without a whole file gone, the lines all come from the first file, so "of the next" would be
    // wrong here.
    what = "The first " + Count(lines, "line", "lines") + " of the echo were dropped";
  } else {
    what = files == 1 ? std::string("The echo of the first file was dropped")
                      : "The echo of the first " + std::to_string(files) + " files was dropped";
    if (lines > 0) what += ", and the first " + Count(lines, "line", "lines") + " of the next";
  }
  return "[" + what + ": the text box keeps at most " + ByteSizeText(budget) + ".]";
}

EchoStore::EchoStore() = default;
EchoStore::~EchoStore() = default;

void EchoStore::Append(std::string_view line) {
  // LineRef keeps lengths in 32 bits, so a longer line is refused before anything is changed.
  if (line.size() > std::numeric_limits<std::uint32_t>::max()) {
    throw std::length_error("echo line too long");
  }
  // A line never spans two blocks, which lets SerialBytes() return it as one view. The very first
  // line makes a block even when it is empty, so blocks_.back() below always exists.
  if (blocks_.empty() || blocks_.back().capacity - blocks_.back().used < line.size()) {
    std::size_t size =
        blocks_.empty() ? kFirstBlockBytes : std::min(kMaxBlockBytes, blocks_.back().capacity * 2);
    // A line larger than the planned block gets a block of exactly its size; the block after that
    // is again held to kMaxBlockBytes.
    size = std::max(size, line.size());
    Block block;
    block.bytes = std::make_unique_for_overwrite<char[]>(size);
    block.capacity = size;
    blocks_.push_back(std::move(block));
  }
  if (next_ % kChunk == 0) chunks_.push_back(std::make_unique_for_overwrite<LineRef[]>(kChunk));
  // Must run before totalSums_ takes in this line: the entry holds the sums of the lines before
  // it.
  if (next_ % kGroup == 0) groups_.push_back(totalSums_);
  Block& block = blocks_.back();
  // An empty view may have a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!line.empty()) std::memcpy(block.bytes.get() + block.used, line.data(), line.size());
  chunks_.back()[next_ % kChunk] =
      LineRef{static_cast<std::uint32_t>(blockBase_ + blocks_.size() - 1),
              static_cast<std::uint32_t>(block.used), static_cast<std::uint32_t>(line.size())};
  block.used += line.size();
  const ShownLength shown = ShownLineLength(line);
  totalSums_.raw += line.size();
  totalSums_.utf8 += shown.utf8;
  totalSums_.utf16 += shown.utf16;
  ++next_;
}

void EchoStore::StartFile() {
  // A run that appended nothing adds no second start at the same serial, so it is not counted
  // later as a dropped file. The list always holds at least one start.
  if (fileStarts_.back() != next_) fileStarts_.push_back(next_);
}

std::size_t EchoStore::Count() const {
  return static_cast<std::size_t>(next_ - first_) + (HasDroppedLine() ? 1 : 0);
}

const EchoStore::LineRef& EchoStore::Ref(std::uint64_t serial) const {
  return chunks_[static_cast<std::size_t>(serial / kChunk - chunkBase_)][serial % kChunk];
}

std::string_view EchoStore::SerialBytes(std::uint64_t serial) const {
  const LineRef& ref = Ref(serial);
  return std::string_view(
      blocks_[static_cast<std::size_t>(ref.block - blockBase_)].bytes.get() + ref.offset,
      ref.length);
}

std::uint64_t EchoStore::SerialOf(std::size_t line) const {
  return first_ + line - (HasDroppedLine() ? 1 : 0);
}

std::string_view EchoStore::Bytes(std::size_t line) const {
  if (HasDroppedLine() && line == 0) return droppedLine_;
  return SerialBytes(SerialOf(line));
}

ShownLength EchoStore::Length(std::size_t line) const {
  return ShownLineLength(Bytes(line));
}

// Starts from the stored sums of the serial's group and adds at most 63 lines. The serial must not
// be below first_.
EchoStore::Sums EchoStore::SumsBefore(std::uint64_t serial) const {
  if (serial >= next_) return totalSums_;
  const std::uint64_t group = serial / kGroup;
  std::uint64_t from = group * kGroup;
  Sums sums;
  if (from >= first_) {
    sums = groups_[static_cast<std::size_t>(group - groupBase_)];
  } else {
    // The group begins among dropped lines, whose bytes may be freed, so the walk starts at first_
    // with the sums saved there.
    sums = firstSums_;
    from = first_;
  }
  for (std::uint64_t s = from; s < serial; ++s) {
    const std::string_view bytes = SerialBytes(s);
    const ShownLength shown = ShownLineLength(bytes);
    sums.raw += bytes.size();
    sums.utf8 += shown.utf8;
    sums.utf16 += shown.utf16;
  }
  return sums;
}

EchoStore::Sums EchoStore::Before(std::size_t line) const {
  Sums sums;
  if (line == 0) return sums;
  std::size_t kept = line;
  if (HasDroppedLine()) {
    // The dropped-echo line is plain ASCII, so its bytes, UTF-8 bytes and UTF-16 units are the
    // same number.
    sums.raw = sums.utf8 = sums.utf16 = droppedLine_.size();
    --kept;
  }
  const Sums at = SumsBefore(first_ + kept);
  sums.raw += at.raw - firstSums_.raw;
  sums.utf8 += at.utf8 - firstSums_.utf8;
  sums.utf16 += at.utf16 - firstSums_.utf16;
  return sums;
}

std::size_t EchoStore::LineAtUtf16(std::uint64_t offset) const {
  if (Empty()) return 0;
  std::size_t line = 0;
  if (HasDroppedLine()) {
    if (offset <= droppedLine_.size()) return 0;
    offset -= droppedLine_.size() + 1;
    line = 1;
  }
  // Where a kept serial starts in the kept lines' text.
  const auto startOf = [&](std::uint64_t serial, const Sums& before) {
    return before.utf16 - firstSums_.utf16 + (serial - first_);
  };
  // The last step of the sums that starts at or before offset, by halving.
  std::uint64_t low = (first_ + kGroup - 1) / kGroup;  // first step inside
  std::uint64_t high = (next_ - 1) / kGroup;           // last step with a line
  std::uint64_t serial = first_;
  if (low <= high) {
    if (startOf(low * kGroup, groups_[static_cast<std::size_t>(low - groupBase_)]) <= offset) {
      while (low < high) {
        // Halving rounds up so that low = mid always moves forward; rounded down, it would loop
        // forever once high is low + 1.
        const std::uint64_t mid = low + (high - low + 1) / 2;
        const Sums& sums = groups_[static_cast<std::size_t>(mid - groupBase_)];
        if (startOf(mid * kGroup, sums) <= offset) {
          low = mid;
        } else {
          high = mid - 1;
        }
      }
      serial = low * kGroup;
    }
  }
  std::uint64_t start = startOf(serial, SumsBefore(serial));
  // Stops at the last line, so an offset past the end gives that line.
  while (serial + 1 < next_) {
    const std::uint64_t following = start + ShownLineLength(SerialBytes(serial)).utf16 + 1;
    if (following > offset) break;
    start = following;
    ++serial;
  }
  return line + static_cast<std::size_t>(serial - first_);
}

void EchoStore::SetBudget(std::size_t bytes) {
  // Drops nothing itself, but the dropped-echo line names the budget and has to be rewritten.
  budget_ = std::max<std::size_t>(1, bytes);
  if (HasDroppedLine()) droppedLine_ = EchoDroppedLine(droppedFiles_, droppedLines_, budget_);
}

std::uint64_t EchoStore::CostOf(std::uint64_t from, std::uint64_t to) const {
  return SumsBefore(to).raw - SumsBefore(from).raw + kLineCost * (to - from);
}

std::uint64_t EchoStore::Cost() const {
  return CostOf(first_, next_);
}

std::size_t EchoStore::LinesToDrop() const {
  std::uint64_t cost = Cost();
  if (cost <= budget_) return 0;
  std::uint64_t serial = first_;
  std::size_t start = 0;  // the oldest kept file's place in fileStarts_
  while (cost > budget_) {
    if (start + 1 < fileStarts_.size()) {
      // The oldest file goes whole.
      const std::uint64_t end = fileStarts_[start + 1];
      // With a budget of 1000 and files costing 400, 500 and 300, the total of 1200 falls to 800
      // once the first goes, and the loop ends there.
      cost -= CostOf(serial, end);
      serial = end;
      ++start;
      continue;
    }
    // Only the newest file is left: its oldest lines go, down to three
    // quarters of the budget, the newest line staying.
    const std::uint64_t target = budget_ - budget_ / 4;
    // Finds the first serial from which the rest costs at most the target, 750 for a budget of
    // 1000. The search cannot pass next_ - 1, so the newest line stays even if it alone is over
    // the target.
    std::uint64_t low = serial, high = next_ - 1;
    while (low < high) {
      const std::uint64_t mid = low + (high - low) / 2;
      if (cost - CostOf(serial, mid) <= target) {
        high = mid;
      } else {
        low = mid + 1;
      }
    }
    serial = low;
    break;
  }
  if (serial == first_) return 0;
  return static_cast<std::size_t>(serial - first_) + (HasDroppedLine() ? 1 : 0);
}

void EchoStore::DropFront(std::size_t count) {
  if (count == 0) return;
  const std::uint64_t serial = std::min(next_, SerialOf(count));
  if (serial <= first_) return;
  // Has to come before first_ moves, because SumsBefore() starts from the old first_ and
  // firstSums_ and may read lines about to be freed.
  firstSums_ = SumsBefore(serial);
  first_ = serial;
  // A file is gone once the next one starts at or before first_. With starts 0, 100 and 250 and
  // first_ now 130, one file is counted and 30 lines of the next. Files add up over calls, while
  // the line count is worked out anew.
  while (fileStarts_.size() > 1 && fileStarts_[1] <= first_) {
    fileStarts_.pop_front();
    ++droppedFiles_;
  }
  droppedLines_ = static_cast<std::size_t>(first_ - fileStarts_.front());
  droppedLine_ = EchoDroppedLine(droppedFiles_, droppedLines_, budget_);
  // What no kept line needs any more.
  while (!chunks_.empty() && (chunkBase_ + 1) * kChunk <= first_) {
    chunks_.pop_front();
    ++chunkBase_;
  }
  while (!groups_.empty() && (groupBase_ + 1) * kGroup <= first_) {
    groups_.pop_front();
    ++groupBase_;
  }
  const std::uint64_t firstBlock = first_ < next_ ? Ref(first_).block : blockBase_ + blocks_.size();
  // The last block stays even if no kept line is in it, as Append() goes on filling it.
  while (blocks_.size() > 1 && blockBase_ < firstBlock) {
    blocks_.pop_front();
    ++blockBase_;
  }
}

std::size_t EchoStore::MemoryBytes() const {
  std::size_t bytes = chunks_.size() * kChunk * sizeof(LineRef) + groups_.size() * sizeof(Sums);
  for (const Block& block : blocks_) bytes += block.capacity;
  return bytes;
}

std::uint64_t EchoStore::KeptBytes() const {
  return totalSums_.raw - firstSums_.raw;
}

}  // namespace t310
