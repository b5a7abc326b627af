#include "content_hash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

namespace t310 {
namespace {

std::uint64_t HashOf(const std::string& bytes) {
  ContentHash h;
  h.Update(bytes.data(), bytes.size());
  return h.Digest();
}

// Bytes of every value in an order with no pattern of period 8 or 32.
std::string Mixed(std::size_t n) {
  std::string s;
  std::uint32_t x = 12345;
  for (std::size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    s.push_back(static_cast<char>(x >> 16));
  }
  return s;
}

// A file read twice arrives in other pieces the second time: the hash of the
// whole must not depend on them.
TEST(ContentHash, TheSameWhateverThePieces) {
  const std::string bytes = Mixed(200);
  const std::uint64_t whole = HashOf(bytes);
  for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
    ContentHash h;
    h.Update(bytes.data(), cut);
    h.Update(bytes.data() + cut, bytes.size() - cut);
    EXPECT_EQ(h.Digest(), whole) << "cut at " << cut;
    EXPECT_EQ(h.Length(), bytes.size());
  }
  for (std::size_t piece = 1; piece <= 40; ++piece) {
    ContentHash h;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
      h.Update(bytes.data() + at, std::min(piece, bytes.size() - at));
    }
    EXPECT_EQ(h.Digest(), whole) << "pieces of " << piece;
  }
  ContentHash none;
  none.Update(bytes.data(), 0);
  EXPECT_EQ(none.Digest(), HashOf(""));
}

// One bit changed anywhere, two bytes swapped, or a byte more or less: the
// hash differs. Lengths around the stripe of 32 bytes and the word of 8.
TEST(ContentHash, AnyChangeShows) {
  for (std::size_t n : {1, 3, 4, 7, 8, 9, 31, 32, 33, 63, 64, 65, 100}) {
    SCOPED_TRACE("length " + std::to_string(n));
    const std::string bytes = Mixed(n);
    const std::uint64_t original = HashOf(bytes);
    std::set<std::uint64_t> seen{original};
    for (std::size_t at = 0; at < n; ++at) {
      for (int bit = 0; bit < 8; ++bit) {
        std::string changed = bytes;
        changed[at] = static_cast<char>(changed[at] ^ (1 << bit));
        EXPECT_TRUE(seen.insert(HashOf(changed)).second) << "bit " << bit << " of byte " << at;
      }
    }
    for (std::size_t at = 0; at + 1 < n; ++at) {
      if (bytes[at] == bytes[at + 1]) continue;
      std::string swapped = bytes;
      std::swap(swapped[at], swapped[at + 1]);
      EXPECT_NE(HashOf(swapped), original) << "bytes " << at << " and " << at + 1 << " swapped";
    }
    EXPECT_NE(HashOf(bytes + std::string(1, '\0')), original);
    EXPECT_NE(HashOf(bytes.substr(0, n - 1)), original);
  }
  // Files of nothing but zeros differ by their length.
  std::set<std::uint64_t> zeros;
  for (std::size_t n = 0; n <= 70; ++n) {
    EXPECT_TRUE(zeros.insert(HashOf(std::string(n, '\0'))).second) << n << " zeros";
  }
}

}  // namespace
}  // namespace t310
