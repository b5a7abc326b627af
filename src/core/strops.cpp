#include "strops.h"

#include <charconv>
#include <cstddef>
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

}  // namespace t310
