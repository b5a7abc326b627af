// A 64-bit hash of a stream of bytes, the same however the stream is cut
// into pieces. It tells whether a file read twice gave the same bytes; it is
// fast (several GB/s) and not cryptographic: it guards against a file changed
// while it was read, not against someone forging one. Built like XXH64.
#pragma once

#include <cstddef>
#include <cstdint>

namespace t310 {

class ContentHash {
 public:
  ContentHash();

  void Update(const char* data, std::size_t n);

  // The hash of every byte given so far.
  std::uint64_t Digest() const;
  // How many bytes were given.
  std::uint64_t Length() const { return length_; }

 private:
  static constexpr std::size_t kStripe = 32;  // four lanes of eight bytes

  void Consume(const unsigned char* stripe);

  std::uint64_t lanes_[4];
  unsigned char pending_[kStripe];  // the start of a stripe not yet complete
  std::size_t pendingSize_ = 0;
  std::uint64_t length_ = 0;
};

}  // namespace t310
