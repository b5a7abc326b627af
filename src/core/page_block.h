// Large blocks of zeroed memory straight from the system, for the engine's
// big tables (the sample table and the text of its rows).
//
// A block's pages are committed as they are first touched, so a small file
// pays only for what it uses. Where the system offers large pages (2 MiB
// transparent huge pages on Linux), a block of at least one large page asks
// for them: with 4 KiB pages a max-size file's tables take about 2,000 page
// faults, which on a virtual machine cost more than the whole rest of the
// run's system time. On Windows the block is plain committed memory (large
// pages there need a privilege users do not have).
#pragma once

#include <cstddef>
#include <utility>

namespace t310 {

class PageBlock {
 public:
  PageBlock() = default;
  // At least bytes of zeroed memory. Throws std::bad_alloc when the system
  // has no room.
  explicit PageBlock(std::size_t bytes);
  ~PageBlock();

  PageBlock(PageBlock&& other) noexcept { *this = std::move(other); }
  PageBlock& operator=(PageBlock&& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(mapping_, other.mapping_);
    std::swap(mappingSize_, other.mappingSize_);
    return *this;
  }
  PageBlock(const PageBlock&) = delete;
  PageBlock& operator=(const PageBlock&) = delete;

  char* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  // What the system handed out, which may start before data_.
  void* mapping_ = nullptr;
  std::size_t mappingSize_ = 0;
};

}  // namespace t310
