// The quick way to a "%w.pf" number text (number_format.h), written straight
// into a caller's char buffer. It takes the values it can decide without the
// 18-digit string: precision 0..9, |value| * 10^p below 2^50, not within a
// hair of a half at the p-th decimal. It declines everything else (NaN,
// infinities, huge values, near-halves), writing nothing; the caller then
// takes detail::AppendFixedByDigits(), which handles every value.
//
// The precision is a template argument, so that the divisions by 10^p and by
// 100 are divisions by constants. Digits are written two at a time.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace t310::detail {

// The longest unpadded text: a sign, 16 digits (below 2^50), the separator
// and 9 decimals.
inline constexpr int kMaxFastFixedText = 1 + 16 + 1 + 9;

inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

inline constexpr std::uint64_t kPowersOfTenU64[] = {1,
                                                    10,
                                                    100,
                                                    1000,
                                                    10000,
                                                    100000,
                                                    1000000,
                                                    10000000,
                                                    100000000,
                                                    1000000000,
                                                    10000000000,
                                                    100000000000,
                                                    1000000000000,
                                                    10000000000000,
                                                    100000000000000,
                                                    1000000000000000,
                                                    10000000000000000,
                                                    100000000000000000,
                                                    1000000000000000000,
                                                    10000000000000000000u};

inline constexpr char kBlanks[] = "                                ";
static_assert(sizeof kBlanks > kMaxFastFixedText);

// Decimal digits of v, 1 for 0.
inline int DecimalLength(std::uint64_t v) {
  // bit_width * log10(2), rounded down, is the length or one less.
  // v | 1 has as many digits as v, and 1 for 0.
  v |= 1;
  const int guess = (std::bit_width(v) * 1233) >> 12;
  return guess + 1 - (v < kPowersOfTenU64[guess] ? 1 : 0);
}

// Writes the digits of v so that they end at end; returns where they start.
// 32-bit arithmetic, where the value allows it, is the quicker.
template <typename Unsigned>
inline char* WriteDigitsBackward(char* end, Unsigned v) {
  while (v >= 100) {
    end -= 2;
    std::memcpy(end, kDigitPairs + 2 * (v % 100), 2);
    v /= 100;
  }
  if (v >= 10) {
    end -= 2;
    std::memcpy(end, kDigitPairs + 2 * v, 2);
  } else {
    *--end = static_cast<char>('0' + v);
  }
  return end;
}

// |value| rounded at the Precision-th decimal, in units of 10^-Precision, or
// false where that rounding could differ from the two roundings of the
// digit-string path. Away from a half, |value| * 10^p in double precision
// (one rounding, 10^p exact) decides the rounding, and the result has at most
// 16 digits, so no digit beyond the 18th significant one can show.
template <int Precision>
inline bool RoundedUnits(double value, std::uint64_t* units) {
  static_assert(Precision >= 0 && Precision <= 9);
  const double scaled = std::fabs(value) * static_cast<double>(kPowersOfTenU64[Precision]);
  if (!(scaled < 0x1p50)) return false;  // NaN, infinities and large values too
  // Signed, as the value is known to fit: the quicker conversion.
  const auto whole = static_cast<std::int64_t>(scaled);
  const double fraction = scaled - static_cast<double>(whole);  // exact
  // Bounds the error of `scaled` (half an ulp) plus that of the 18-digit
  // rounding (5e-18 relative), with room to spare.
  const double tolerance = scaled * 0x1p-50 + 0x1p-60;
  if (std::fabs(fraction - 0.5) <= tolerance) return false;
  *units = static_cast<std::uint64_t>(whole) + (fraction > 0.5 ? 1 : 0);
  return true;
}

// Writes the "%Width.Precisionf" text of value at `at`, with a one-character
// decimal separator, and returns its end; or returns nullptr, writing
// nothing, where it declines. `at` needs room for
// max(Width, kMaxFastFixedText) characters.
template <int Precision, int Width = 0>
inline char* WriteFixedFast(char* at, double value, char decimalSeparator) {
  static_assert(Width >= 0 && Width <= kMaxFastFixedText);
  std::uint64_t units;
  if (!RoundedUnits<Precision>(value, &units)) return nullptr;
  constexpr std::uint64_t kScale = kPowersOfTenU64[Precision];
  const std::uint64_t whole = units / kScale;
  auto decimals = static_cast<std::uint32_t>(units - whole * kScale);
  const bool minus = units != 0 && std::signbit(value);
  const int length = (minus ? 1 : 0) + DecimalLength(whole) + (Precision > 0 ? 1 + Precision : 0);
  constexpr int kShortest = Precision > 0 ? 2 + Precision : 1;  // "0.000"
  if constexpr (Width > kShortest) {
    // Blanks over the whole width, the text then over their right end.
    std::memcpy(at, kBlanks, Width);
    if (length < Width) at += Width - length;
  }
  if (minus) *at = '-';
  char* const end = at + length;
  char* p = end;
  if constexpr (Precision > 0) {
    for (int k = Precision; k >= 2; k -= 2) {
      p -= 2;
      std::memcpy(p, kDigitPairs + 2 * (decimals % 100), 2);
      decimals /= 100;
    }
    if constexpr (Precision % 2 == 1) *--p = static_cast<char>('0' + decimals);
    *--p = decimalSeparator;
  }
  if (whole <= UINT32_MAX) {
    WriteDigitsBackward(p, static_cast<std::uint32_t>(whole));
  } else {
    WriteDigitsBackward(p, whole);
  }
  return end;
}

// The unpadded text with the precision chosen at run time; nullptr also for a
// precision outside 0..9.
char* WriteFixedFast(char* at, double value, int precision, char decimalSeparator);

}  // namespace t310::detail
