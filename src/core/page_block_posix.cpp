#include <sys/mman.h>

#include <cstdint>
#include <new>

#include "page_block.h"

namespace t310 {

namespace {
constexpr std::size_t kLargePage = std::size_t{2} << 20;

std::size_t RoundUp(std::size_t n, std::size_t unit) {
  return (n + unit - 1) / unit * unit;
}
}  // namespace

PageBlock::PageBlock(std::size_t bytes) {
  if (bytes == 0) return;
  // Room to start the block on a large page's boundary: a large page is
  // only given for a range it covers whole.
  const bool large = bytes >= kLargePage;
  const std::size_t length = large ? RoundUp(bytes, kLargePage) + kLargePage : bytes;
  void* mapping =
      ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) throw std::bad_alloc();
  mapping_ = mapping;
  mappingSize_ = length;
  char* data = static_cast<char*>(mapping);
  if (large) {
    const auto at = reinterpret_cast<std::uintptr_t>(data);
    data += RoundUp(at, kLargePage) - at;
    // Only advice: a system without large pages gives small ones.
    ::madvise(data, RoundUp(bytes, kLargePage), MADV_HUGEPAGE);
  }
  data_ = data;
  size_ = bytes;
}

PageBlock::~PageBlock() {
  if (mapping_ != nullptr) ::munmap(mapping_, mappingSize_);
}

}  // namespace t310
