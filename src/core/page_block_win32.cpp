#include <windows.h>

#include <new>

#include "page_block.h"

namespace t310 {

PageBlock::PageBlock(std::size_t bytes) {
  if (bytes == 0) return;
  // Committed memory reads as zeros and takes physical pages only when
  // first touched.
  void* mapping = ::VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (mapping == nullptr) throw std::bad_alloc();
  mapping_ = mapping;
  mappingSize_ = bytes;
  data_ = static_cast<char*>(mapping);
  size_ = bytes;
}

PageBlock::~PageBlock() {
  if (mapping_ != nullptr) ::VirtualFree(mapping_, 0, MEM_RELEASE);
}

}  // namespace t310
