#include "page_block.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <utility>

namespace t310 {
namespace {

// Blocks below, at and beyond a large page: zeroed, writable to the last
// byte, and handed over whole by a move.
TEST(PageBlock, ZeroedWritableAndMovable) {
  constexpr std::size_t kLarge = std::size_t{2} << 20;
  for (std::size_t bytes :
       {std::size_t{2}, std::size_t{4096}, kLarge - 1, kLarge, 5 * kLarge + 3}) {
    SCOPED_TRACE(bytes);
    PageBlock block(bytes);
    ASSERT_NE(block.data(), nullptr);
    ASSERT_EQ(block.size(), bytes);
    bool zero = true;
    for (std::size_t i = 0; i < bytes; i += 4096) zero = zero && block.data()[i] == 0;
    EXPECT_TRUE(zero && block.data()[bytes - 1] == 0);
    block.data()[0] = 'a';
    block.data()[bytes - 1] = 'z';

    PageBlock moved(std::move(block));
    EXPECT_EQ(block.data(), nullptr);
    EXPECT_EQ(block.size(), 0u);
    EXPECT_EQ(moved.data()[0], 'a');
    EXPECT_EQ(moved.data()[bytes - 1], 'z');
  }
  EXPECT_EQ(PageBlock(0).data(), nullptr);
}

}  // namespace
}  // namespace t310
