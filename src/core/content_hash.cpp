/*
 * Hashes a byte stream in 32-byte stripes, each feeding four independent lanes. Update() consumes
 * whole stripes and keeps the remainder in pending_; Digest() merges the lanes, adds the length
 * and that remainder, then mixes the bits. Digest() changes no member, so more data may follow it.
 */
#include "content_hash.h"

#include <cstring>

namespace t310 {

namespace {

constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ULL;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4FULL;
constexpr std::uint64_t kPrime3 = 0x165667B19E3779F9ULL;
constexpr std::uint64_t kPrime4 = 0x85EBCA77C2B2AE63ULL;
constexpr std::uint64_t kPrime5 = 0x27D4EB2F165667C5ULL;

std::uint64_t RotateLeft(std::uint64_t x, int bits) {
  // bits must be from 1 to 63, since shifting a 64-bit value by 64 is undefined.
  return (x << bits) | (x >> (64 - bits));
}

// Both platforms are little-endian; the value is only ever compared within
// one process anyway.
std::uint64_t Load64(const unsigned char* p) {
  // memcpy lets p have any alignment, as pieces of the stream may start anywhere.
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

std::uint32_t Load32(const unsigned char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

std::uint64_t Round(std::uint64_t acc, std::uint64_t input) {
  acc += input * kPrime2;
  return RotateLeft(acc, 31) * kPrime1;
}

std::uint64_t MergeRound(std::uint64_t acc, std::uint64_t lane) {
  acc ^= Round(0, lane);
  return acc * kPrime1 + kPrime4;
}

}  // namespace

// Unsigned arithmetic wraps, so 0 - kPrime1 is well defined.
ContentHash::ContentHash() : lanes_{kPrime1 + kPrime2, kPrime2, 0, 0 - kPrime1} {}

void ContentHash::Consume(const unsigned char* stripe) {
  for (int i = 0; i < 4; ++i) lanes_[i] = Round(lanes_[i], Load64(stripe + 8 * i));
}

void ContentHash::Update(const char* data, std::size_t n) {
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  length_ += n;
  if (pendingSize_ > 0) {
    // Tops up the unfinished stripe first, which makes the result independent of the cuts: with 20
    // bytes pending and 50 given, 12 complete it, 32 go straight to Consume() and 6 are kept.
    const std::size_t take = n < kStripe - pendingSize_ ? n : kStripe - pendingSize_;
    std::memcpy(pending_ + pendingSize_, p, take);
    pendingSize_ += take;
    p += take;
    n -= take;
    if (pendingSize_ < kStripe) return;
    Consume(pending_);
    pendingSize_ = 0;
  }
  for (; n >= kStripe; p += kStripe, n -= kStripe) Consume(p);
  // Fewer than 32 bytes remain here, so they always fit in pending_.
  std::memcpy(pending_, p, n);
  pendingSize_ = n;
}

std::uint64_t ContentHash::Digest() const {
  std::uint64_t h;
  // Tests the total length, not pendingSize_, which is also 0 after exactly one full stripe. Below
  // 32 bytes the lanes have taken in nothing and are left out.
  if (length_ >= kStripe) {
    h = RotateLeft(lanes_[0], 1) + RotateLeft(lanes_[1], 7) + RotateLeft(lanes_[2], 12) +
        RotateLeft(lanes_[3], 18);
    for (std::uint64_t lane : lanes_) h = MergeRound(h, lane);
  } else {
    h = kPrime5;
  }
  h += length_;
  const unsigned char* p = pending_;
  std::size_t n = pendingSize_;
  // The remainder goes in by eights, then at most one four, then single bytes: 13 bytes are taken
  // as 8, 4 and 1.
  for (; n >= 8; p += 8, n -= 8) h = RotateLeft(h ^ Round(0, Load64(p)), 27) * kPrime1 + kPrime4;
  if (n >= 4) {
    h = RotateLeft(h ^ (Load32(p) * kPrime1), 23) * kPrime2 + kPrime3;
    p += 4;
    n -= 4;
  }
  for (; n > 0; ++p, --n) h = RotateLeft(h ^ (*p * kPrime5), 11) * kPrime1;
  // Shifting high bits down between the multiplications lets them affect the low bits too, which a
  // product alone would not do.
  h ^= h >> 33;
  h *= kPrime2;
  h ^= h >> 29;
  h *= kPrime3;
  h ^= h >> 32;
  return h;
}

}  // namespace t310
