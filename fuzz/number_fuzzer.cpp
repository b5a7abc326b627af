// Field scanning and number texts over arbitrary input.
//
// The input is a line to walk along with TakeInteger() and TakeReal(), each
// step held against a scan written straight from the field rules (with the C
// library's strtod as the exact conversion). Its first eight bytes are also a
// double's bit pattern; that double and the first values read off the line
// are written with every "%w.pf" the program uses, and each text is held
// against one built from printf's correctly rounded 18 significant digits.
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "number_format.h"
#include "strops.h"

namespace {

using namespace t310;

// ---- Field scanning -------------------------------------------------------

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

std::int32_t ExpectedInteger(std::string_view line, std::size_t* consumed) {
  std::size_t i = 0;
  while (i < line.size() && static_cast<unsigned char>(line[i]) < '0') ++i;
  std::size_t start = i;
  while (i < line.size() && IsDigit(line[i])) ++i;
  *consumed = i;
  std::string_view token = line.substr(start, i - start);
  while (!token.empty() && token.front() == '0') token.remove_prefix(1);
  if (token.empty() || token.size() > 10) return 0;
  std::int64_t value = 0;
  for (char c : token) value = value * 10 + (c - '0');
  return value > 2147483647 ? 0 : static_cast<std::int32_t>(value);
}

double ExpectedReal(std::string_view line, std::size_t* consumed) {
  std::size_t i = 0;
  while (i < line.size() && !IsDigit(line[i]) && line[i] != '-') ++i;
  std::size_t start = i;
  while (i < line.size() && (IsDigit(line[i]) || line[i] == '.' || line[i] == '-')) ++i;
  *consumed = i;
  std::string_view token = line.substr(start, i - start);
  const bool negative = !token.empty() && token.front() == '-';
  if (negative) token.remove_prefix(1);
  if (token.empty() || token.find('-') != std::string_view::npos) return 0.0;
  std::size_t point = token.find('.');
  if (point != std::string_view::npos && token.find('.', point + 1) != std::string_view::npos) {
    return 0.0;
  }
  double value = 0.0;
  if (token != ".") {
    const std::string text(token);
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);  // the process stays in the "C" locale
    CHECK(end == text.c_str() + text.size());
  }
  return negative ? -value : value;
}

bool SameBits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// After a call, line must be the unread end of before, shortened by exactly
// what the rules say the call reads.
void CheckRest(std::string_view before, std::string_view after, std::size_t consumed) {
  CHECK(after.data() + after.size() == before.data() + before.size());
  CHECK(after.size() == before.size() - consumed);
}

// Walks line as a rep line is read: an integer, then reals to the end. Keeps
// the first few reals for the number texts.
void WalkLikeRepLine(std::string_view line, std::vector<double>& reals) {
  std::size_t consumed = 0;
  std::string_view before = line;
  const std::int32_t expectedInteger = ExpectedInteger(line, &consumed);
  CHECK(TakeInteger(line) == expectedInteger);
  CheckRest(before, line, consumed);
  while (!line.empty()) {
    before = line;
    const double expected = ExpectedReal(line, &consumed);
    const double got = TakeReal(line);
    if (!SameBits(got, expected)) {
      std::fprintf(stderr, "TakeReal(\"%.*s\") = %.17g, expected %.17g\n",
                   static_cast<int>(before.size() > 200 ? 200 : before.size()), before.data(), got,
                   expected);
      std::abort();
    }
    CheckRest(before, line, consumed);
    // A non-empty line always loses at least one byte, so walks end.
    CHECK(consumed > 0);
    if (reals.size() < 4) reals.push_back(got);
  }
}

// Takes integers while they read anything; a letter in front stops the walk.
void WalkIntegers(std::string_view line) {
  while (!line.empty()) {
    std::size_t consumed = 0;
    std::string_view before = line;
    const std::int32_t expected = ExpectedInteger(line, &consumed);
    CHECK(TakeInteger(line) == expected);
    CheckRest(before, line, consumed);
    CHECK(expected >= 0);
    if (consumed == 0) break;
  }
}

// ---- Number texts ---------------------------------------------------------

// Every "%w.pf" of the echo, the rep rows and the sample rows.
struct Conversion {
  int width;
  int precision;
};
constexpr Conversion kConversions[] = {
    {5, 1}, {6, 1}, {4, 1}, {3, 1}, {1, 4}, {2, 4}, {4, 4},
    {7, 4}, {2, 3}, {4, 3}, {7, 3}, {4, 2}, {3, 2}, {2, 2},
};

// The value rounded to 18 significant digits: the digits and the count of
// them that stand before the decimal point.
struct Digits18 {
  std::string digits;
  int wholeDigits;
};

Digits18 FromScientific(const char* text, int significant) {
  // "d.ddd...e<exp>"
  Digits18 d;
  d.digits.push_back(text[0]);
  d.digits.append(text + 2, static_cast<std::size_t>(significant - 1));
  d.wholeDigits = std::atoi(text + 2 + (significant - 1) + 1) + 1;
  return d;
}

Digits18 RoundTo18(double magnitude) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17e", magnitude);
  return FromScientific(text, 18);
}

// When the value's exact digits are 18 digits and a 5, both neighbours are
// nearest; this gives the one away from zero (printf gave the even one).
bool TieAwayFrom18(double magnitude, Digits18* away) {
  char text[128];
  std::snprintf(text, sizeof text, "%.60e", magnitude);
  if (text[2 + 17] != '5') return false;
  for (int i = 2 + 18; i < 2 + 60; ++i) {
    if (text[i] != '0') return false;
  }
  Digits18 d = FromScientific(text, 18);
  int i = 17;
  while (i >= 0 && d.digits[static_cast<std::size_t>(i)] == '9')
    d.digits[static_cast<std::size_t>(i--)] = '0';
  if (i >= 0) {
    ++d.digits[static_cast<std::size_t>(i)];
  } else {
    d.digits.insert(d.digits.begin(), '1');
    d.digits.pop_back();
    ++d.wholeDigits;
  }
  *away = d;
  return true;
}

void PadTo(std::string& text, int width) {
  if (static_cast<int>(text.size()) < width) {
    text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
  }
}

// The text the number rules give for a finite value with these 18 digits.
std::string ExpectedText(const Digits18& d, bool negative, bool zero, int width, int precision,
                         std::string_view separator) {
  std::string text;
  if (!zero && d.wholeDigits > 18) {
    std::string mantissa = d.digits;
    while (mantissa.size() > 1 && mantissa.back() == '0') mantissa.pop_back();
    if (negative) text.push_back('-');
    text.push_back(mantissa[0]);
    if (mantissa.size() > 1) {
      text.append(separator);
      text.append(mantissa, 1);
    }
    std::string exponent = std::to_string(d.wholeDigits - 1);
    if (static_cast<int>(exponent.size()) < precision) {
      exponent.insert(0, static_cast<std::size_t>(precision) - exponent.size(), '0');
    }
    text += 'E' + exponent;
    PadTo(text, width);
    return text;
  }

  // Line the digits up at the point: at least one whole digit, and at least
  // one digit past the p-th decimal to judge the rounding by.
  std::string all = d.digits;
  int whole = zero ? 1 : d.wholeDigits;
  if (zero) all.assign(18, '0');
  if (whole <= 0) {
    all.insert(0, static_cast<std::size_t>(1 - whole), '0');
    whole = 1;
  }
  const std::size_t keep = static_cast<std::size_t>(whole + precision);
  if (all.size() < keep + 1) all.append(keep + 1 - all.size(), '0');
  std::string kept = all.substr(0, keep);
  if (all[keep] >= '5') {
    std::size_t i = kept.size();
    while (i > 0 && kept[i - 1] == '9') kept[--i] = '0';
    if (i > 0) {
      ++kept[i - 1];
    } else {
      kept.insert(kept.begin(), '1');
    }
  }
  std::string wholePart = kept.substr(0, kept.size() - static_cast<std::size_t>(precision));
  const std::string fraction = kept.substr(wholePart.size());
  while (wholePart.size() > 1 && wholePart[0] == '0') wholePart.erase(0, 1);
  const bool nonZero = kept.find_first_not_of('0') != std::string::npos;
  if (negative && nonZero) text.push_back('-');
  text += wholePart;
  if (precision > 0) {
    text.append(separator);
    text += fraction;
  }
  PadTo(text, width);
  return text;
}

// Checks the text against the value by another route: read back, it lies
// within the two roundings of the value.
void CheckReadBack(const std::string& text, double value, int precision,
                   std::string_view separator) {
  std::string plain;
  for (std::size_t i = text.find_first_not_of(' '); i < text.size();) {
    if (text.compare(i, separator.size(), separator) == 0) {
      plain.push_back('.');
      i += separator.size();
    } else {
      plain.push_back(text[i++]);
    }
  }
  const double back = std::strtod(plain.c_str(), nullptr);
  const double magnitude = std::fabs(value);
  const double bound = 0.5 * std::pow(10.0, -precision) + magnitude * 4e-16 + 1e-300;
  CHECK(std::fabs(back - value) <= bound * (1 + 1e-12));
}

void CheckNumberTexts(double value, std::string_view separator) {
  const bool finite = std::isfinite(value);
  Digits18 d{};
  Digits18 away{};
  bool tie = false;
  if (finite) {
    d = RoundTo18(std::fabs(value));
    tie = TieAwayFrom18(std::fabs(value), &away);
  }
  const bool negative = std::signbit(value);
  const bool zero = value == 0.0;

  for (const Conversion& c : kConversions) {
    // Appends, leaving what the string held before alone.
    std::string text = "<";
    AppendFixed(text, value, c.width, c.precision, separator);
    CHECK(text[0] == '<');
    text.erase(0, 1);
    CHECK(text == FormatFixed(value, c.width, c.precision, separator));

    std::string byDigits;
    detail::AppendFixedByDigits(byDigits, value, c.width, c.precision, separator);
    std::string fast;
    if (detail::AppendFixedFast(fast, value, c.width, c.precision, separator)) {
      CHECK(fast == byDigits);
    } else {
      CHECK(fast.empty());
    }
    CHECK(text == byDigits);

    std::string expected;
    if (std::isnan(value)) {
      expected = "NAN";
      PadTo(expected, c.width);
    } else if (!finite) {
      expected = negative ? "-INF" : "INF";
      PadTo(expected, c.width);
    } else {
      expected = ExpectedText(d, negative, zero, c.width, c.precision, separator);
      if (tie && text != expected) {
        expected = ExpectedText(away, negative, zero, c.width, c.precision, separator);
      }
    }
    if (text != expected) {
      std::fprintf(stderr, "%%%d.%df of %a (%.17g) gave \"%s\", expected \"%s\"\n", c.width,
                   c.precision, value, value, text.c_str(), expected.c_str());
      std::abort();
    }
    if (finite && std::fabs(value) < 1e18) CheckReadBack(text, value, c.precision, separator);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(bytes), size);
  std::vector<double> values;
  if (size >= sizeof(double)) {
    double bitPattern;
    std::memcpy(&bitPattern, bytes, sizeof bitPattern);
    values.push_back(bitPattern);
  }
  WalkLikeRepLine(line, values);
  WalkIntegers(line);

  // The screen may use a decimal comma; the corrected file always a point.
  const std::string_view separator = size > 0 && (bytes[size - 1] & 1) ? "," : ".";
  for (double v : values) CheckNumberTexts(v, separator);
  return 0;
}
