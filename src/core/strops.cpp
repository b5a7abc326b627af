#include "strops.h"

#include <cfloat>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <system_error>

namespace t310 {
namespace {

bool IsDigit(unsigned char c) {
  return c >= '0' && c <= '9';
}

// Converts "digits[.digits]" where either side of the point may be empty
// (callers guarantee at least one byte).
double ConvertUnsigned(std::string_view text) {
  std::size_t point = text.find('.');
  std::string_view whole = text.substr(0, point);
  std::size_t first = whole.find_first_not_of('0');
  bool wholeIsZero = first == std::string_view::npos;
  if (wholeIsZero) {
    std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    if (fraction.find_first_not_of('0') == std::string_view::npos) return 0.0;  // "0", "0.", "."
  }
  double value = 0.0;
  std::from_chars_result r =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  if (r.ec == std::errc::result_out_of_range) {
    // A non-zero whole part can only overflow, a zero one only underflow.
    return wholeIsZero ? 0.0 : std::numeric_limits<double>::infinity();
  }
  return value;
}

// Reads the digits from p on into mantissa (mantissa * 10 + digit, wrapping
// past 2^64: the caller counts the digits) and returns the first byte that is
// not one.
const char* TakeDigits(const char* p, const char* end, std::uint64_t& mantissa) {
  for (; p != end; ++p) {
    const unsigned digit = static_cast<unsigned>(static_cast<unsigned char>(*p)) - '0';
    if (digit >= 10) break;
    mantissa = mantissa * 10 + digit;
  }
  return p;
}

// Any 19 digits fit 64 bits.
constexpr std::ptrdiff_t kMantissaDigits = 19;

// The powers of ten a double holds exactly: 10^22 = 2^22 * 5^22, 5^22 < 2^53.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// With a mantissa m that a double holds exactly and an exact power of ten, the
// value m / 10^k is one IEEE division, which rounds correctly. That holds only
// where double arithmetic is done in double (not where x87 registers round
// twice); elsewhere everything takes the library's conversion.
bool FitsShortcut(std::uint64_t mantissa, std::size_t decimals) {
  constexpr std::size_t kMaxDecimals = std::size(kExactPowersOfTen) - 1;
  return FLT_EVAL_METHOD == 0 && mantissa <= (std::uint64_t{1} << 53) && decimals <= kMaxDecimals;
}

}  // namespace

std::int32_t TakeInteger(std::string_view& line) {
  std::size_t i = 0;
  while (i < line.size() && static_cast<unsigned char>(line[i]) < '0') ++i;
  std::size_t start = i;
  while (i < line.size() && IsDigit(static_cast<unsigned char>(line[i]))) ++i;
  std::string_view token = line.substr(start, i - start);
  line.remove_prefix(i);

  std::size_t first = token.find_first_not_of('0');
  if (first == std::string_view::npos) return 0;  // empty or all zeros
  token.remove_prefix(first);
  if (token.size() > 10) return 0;
  std::int64_t value = 0;
  for (char c : token) value = value * 10 + (c - '0');
  return value > std::numeric_limits<std::int32_t>::max() ? 0 : static_cast<std::int32_t>(value);
}

double TakeReal(std::string_view& line) {
  const char* p = line.data();
  const char* const end = p + line.size();
  while (p != end && !IsDigit(static_cast<unsigned char>(*p)) && *p != '-') ++p;
  const bool negative = p != end && *p == '-';
  if (negative) ++p;
  const char* const body = p;

  // One pass over the run: its digits as one integer and where the point
  // stands; a second point or a '-' makes it no number.
  std::uint64_t mantissa = 0;
  const char* point = nullptr;
  p = TakeDigits(p, end, mantissa);
  if (p != end && *p == '.') {
    point = p;
    p = TakeDigits(p + 1, end, mantissa);
  }
  bool malformed = false;
  for (; p != end && (IsDigit(static_cast<unsigned char>(*p)) || *p == '.' || *p == '-'); ++p) {
    malformed = true;
  }
  line.remove_prefix(static_cast<std::size_t>(p - line.data()));
  if (malformed || p == body) return 0.0;  // also an empty run or a lone '-'

  std::ptrdiff_t digits = (p - body) - (point == nullptr ? 0 : 1);
  if (digits > kMantissaDigits) {
    // Zeros in front, as in "0.000000000000000000001", add nothing to it.
    for (const char* q = body; q != p && (*q == '0' || *q == '.'); ++q) digits -= *q == '0';
  }
  if (digits <= kMantissaDigits) {
    if (mantissa == 0) return negative ? -0.0 : 0.0;
    std::size_t decimals = point == nullptr ? 0 : static_cast<std::size_t>(p - point - 1);
    if (!FitsShortcut(mantissa, decimals)) {
      // Zeros at the end of the fraction change nothing but may be in the way.
      while (decimals > 0 && mantissa % 10 == 0) {
        mantissa /= 10;
        --decimals;
      }
    }
    if (FitsShortcut(mantissa, decimals)) {
      const double value = static_cast<double>(mantissa) / kExactPowersOfTen[decimals];
      return negative ? -value : value;
    }
  }
  const double value = ConvertUnsigned(std::string_view(body, static_cast<std::size_t>(p - body)));
  return negative ? -value : value;
}

namespace detail {

double TakeRealExact(std::string_view& line) {
  std::size_t i = 0;
  while (i < line.size()) {
    unsigned char c = static_cast<unsigned char>(line[i]);
    if (IsDigit(c) || c == '-') break;
    ++i;
  }
  std::size_t start = i;
  while (i < line.size()) {
    unsigned char c = static_cast<unsigned char>(line[i]);
    if (!IsDigit(c) && c != '.' && c != '-') break;
    ++i;
  }
  std::string_view token = line.substr(start, i - start);
  line.remove_prefix(i);

  bool negative = !token.empty() && token.front() == '-';
  if (negative) token.remove_prefix(1);
  if (token.empty()) return 0.0;  // empty run or a lone '-'
  if (token.find('-') != std::string_view::npos) return 0.0;
  std::size_t point = token.find('.');
  if (point != std::string_view::npos && token.find('.', point + 1) != std::string_view::npos) {
    return 0.0;
  }
  double value = ConvertUnsigned(token);
  return negative ? -value : value;
}

}  // namespace detail

}  // namespace t310
