#include "number_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

#include "fixed_text.h"

namespace t310 {
namespace {

constexpr int kSignificantDigits = 18;
constexpr int kMaxWidthOrPrecision = 1000;

void PadLeft(std::string& out, std::size_t start, int width) {
  std::size_t length = out.size() - start;
  if (width > 0 && length < static_cast<std::size_t>(width)) {
    out.insert(start, static_cast<std::size_t>(width) - length, ' ');
  }
}

// The 18 significant digits of a finite, non-negative value, correctly
// rounded, and the number of digits that stand before the decimal point
// (zero or negative for values below 0.1).
struct Digits {
  char digit[kSignificantDigits + 1];  // one spare for a carry out of the top
  int count;                           // digits in use, 18 or 19 after a carry
  int wholeDigits;
};

Digits SignificantDigits(double magnitude) {
  // "d.ddddddddddddddddde+XX": 1 + 17 digits, then the exponent.
  char text[40];
  std::to_chars_result r = std::to_chars(text, text + sizeof text, magnitude,
                                         std::chars_format::scientific, kSignificantDigits - 1);
  Digits d{};
  d.count = kSignificantDigits;
  d.digit[0] = text[0];
  std::copy(text + 2, text + 2 + (kSignificantDigits - 1), d.digit + 1);
  const char* exponentText = text + 2 + kSignificantDigits;  // just past the 'e'
  if (*exponentText == '+') ++exponentText;                  // from_chars takes only '-'
  int exponent = 0;
  std::from_chars(exponentText, r.ptr, exponent);
  d.wholeDigits = exponent + 1;
  return d;
}

// Rounds the digit string to its first keep digits (halves away from zero,
// judged on the first dropped digit alone); dropped digits become 0. This is
// the rounding rule of number texts; detail::AppendFixedFast() gives the same
// result without the digit string, and declines wherever it could differ.
void RoundAt(Digits& d, int keep) {
  if (keep >= d.count) return;
  bool up = keep >= 0 && d.digit[keep] >= '5';
  int kept = std::max(keep, 0);
  std::fill(d.digit + kept, d.digit + d.count, '0');
  if (!up) return;
  int i = keep - 1;
  while (i >= 0 && d.digit[i] == '9') d.digit[i--] = '0';
  if (i >= 0) {
    ++d.digit[i];
  } else {
    // Every kept digit was 9 (or none was kept): the value gains a digit.
    std::copy_backward(d.digit, d.digit + d.count, d.digit + d.count + 1);
    d.digit[0] = '1';
    ++d.count;
    ++d.wholeDigits;
  }
}

void AppendExponentForm(std::string& out, const Digits& d, bool negative, int precision,
                        std::string_view decimalSeparator) {
  int last = d.count - 1;
  while (last > 0 && d.digit[last] == '0') --last;
  if (negative) out.push_back('-');
  out.push_back(d.digit[0]);
  if (last > 0) {
    out.append(decimalSeparator);
    out.append(d.digit + 1, d.digit + last + 1);
  }
  out.push_back('E');
  char exponent[16];
  std::to_chars_result r = std::to_chars(exponent, exponent + sizeof exponent, d.wholeDigits - 1);
  int length = static_cast<int>(r.ptr - exponent);
  if (length < precision) out.append(static_cast<std::size_t>(precision - length), '0');
  out.append(exponent, r.ptr);
}

}  // namespace

namespace detail {

namespace {

using FastWriter = char* (*)(char*, double, char);
constexpr FastWriter kFastWriters[] = {
    &WriteFixedFast<0>, &WriteFixedFast<1>, &WriteFixedFast<2>, &WriteFixedFast<3>,
    &WriteFixedFast<4>, &WriteFixedFast<5>, &WriteFixedFast<6>, &WriteFixedFast<7>,
    &WriteFixedFast<8>, &WriteFixedFast<9>,
};

}  // namespace

char* WriteFixedFast(char* at, double value, int precision, char decimalSeparator) {
  if (precision < 0 || precision > 9) return nullptr;
  return kFastWriters[precision](at, value, decimalSeparator);
}

bool AppendFixedFast(std::string& out, double value, int width, int precision,
                     std::string_view decimalSeparator) {
  // Written unpadded; a separator of other than one byte (U+066B is two) is
  // put in afterwards, and the padding counts its real length.
  const bool oneByte = decimalSeparator.size() == 1;
  char text[kMaxFastFixedText];
  const char* end = WriteFixedFast(text, value, precision, oneByte ? decimalSeparator[0] : '.');
  if (end == nullptr) return false;
  const bool splice = !oneByte && precision > 0;
  std::size_t length = static_cast<std::size_t>(end - text);
  if (splice) length = length - 1 + decimalSeparator.size();
  if (width > 0 && length < static_cast<std::size_t>(width)) {
    out.append(static_cast<std::size_t>(width) - length, ' ');
  }
  if (!splice) {
    out.append(text, static_cast<std::size_t>(end - text));
  } else {
    const char* point = end - precision - 1;
    out.append(text, static_cast<std::size_t>(point - text));
    out.append(decimalSeparator);
    out.append(point + 1, end);
  }
  return true;
}

void AppendFixedByDigits(std::string& out, double value, int width, int precision,
                         std::string_view decimalSeparator) {
  width = std::clamp(width, 0, kMaxWidthOrPrecision);
  precision = std::clamp(precision, 0, kMaxWidthOrPrecision);
  std::size_t start = out.size();

  if (std::isnan(value)) {
    out.append("NAN");
    PadLeft(out, start, width);
    return;
  }
  bool negative = std::signbit(value);
  if (std::isinf(value)) {
    out.append(negative ? "-INF" : "INF");
    PadLeft(out, start, width);
    return;
  }

  Digits d = SignificantDigits(std::fabs(value));
  bool zero = value == 0.0;
  if (zero) d.wholeDigits = 1;  // to_chars writes 0 as 0.000...e+00

  if (!zero && d.wholeDigits > kSignificantDigits) {
    AppendExponentForm(out, d, negative, precision, decimalSeparator);
    PadLeft(out, start, width);
    return;
  }

  RoundAt(d, d.wholeDigits + precision);

  // Digit k of the string stands at decimal position wholeDigits - 1 - k
  // (0 = units); outside the string every digit is 0.
  auto digitAt = [&d](int k) { return k >= 0 && k < d.count ? d.digit[k] : '0'; };
  // After the rounding every non-zero digit left in the string is shown.
  bool nonZero = std::any_of(d.digit, d.digit + d.count, [](char c) { return c != '0'; });
  if (negative && nonZero) out.push_back('-');
  if (d.wholeDigits <= 0) {
    out.push_back('0');
  } else {
    for (int k = 0; k < d.wholeDigits; ++k) out.push_back(digitAt(k));
  }
  if (precision > 0) {
    out.append(decimalSeparator);
    for (int j = 1; j <= precision; ++j) out.push_back(digitAt(d.wholeDigits - 1 + j));
  }
  PadLeft(out, start, width);
}

}  // namespace detail

void AppendFixed(std::string& out, double value, int width, int precision,
                 std::string_view decimalSeparator) {
  width = std::clamp(width, 0, kMaxWidthOrPrecision);
  if (!detail::AppendFixedFast(out, value, width, precision, decimalSeparator)) {
    detail::AppendFixedByDigits(out, value, width, precision, decimalSeparator);
  }
}

std::string FormatFixed(double value, int width, int precision, std::string_view decimalSeparator) {
  std::string out;
  AppendFixed(out, value, width, precision, decimalSeparator);
  return out;
}

void AppendInteger(std::string& out, std::int64_t value) {
  char text[24];
  std::to_chars_result r = std::to_chars(text, text + sizeof text, value);
  out.append(text, r.ptr);
}

namespace {

// The number at pattern[*i], past which *i then points; capped so that no
// width or precision can ask for an absurd amount of memory.
int ReadNumber(std::string_view pattern, std::size_t* i) {
  int n = 0;
  while (*i < pattern.size() && pattern[*i] >= '0' && pattern[*i] <= '9') {
    n = std::min(n * 10 + (pattern[*i] - '0'), kMaxWidthOrPrecision);
    ++*i;
  }
  return n;
}

}  // namespace

FormatPattern::Piece FormatPattern::ParseConversion(std::string_view pattern, std::size_t* i) {
  Piece piece{Kind::Literal, {}};
  piece.width = ReadNumber(pattern, i);
  const bool hasPrecision = *i < pattern.size() && pattern[*i] == '.';
  if (hasPrecision) {
    ++*i;
    piece.precision = ReadNumber(pattern, i);
  }
  if (*i >= pattern.size()) throw std::invalid_argument("format pattern ends inside a conversion");
  const char conversion = pattern[(*i)++];
  switch (conversion) {
    case 'd':
      piece.kind = Kind::Integer;
      break;
    case 's':
      piece.kind = Kind::Text;
      break;
    case 'f':
      piece.kind = Kind::Fixed;
      if (!hasPrecision) piece.precision = 2;
      break;
    default:
      throw std::invalid_argument(std::string("unsupported conversion %") + conversion);
  }
  if (hasPrecision && piece.kind != Kind::Fixed) {
    throw std::invalid_argument("a precision is only allowed on %f");
  }
  return piece;
}

FormatPattern::FormatPattern(std::string_view pattern) {
  std::string literal;
  auto flushLiteral = [&] {
    if (!literal.empty()) {
      pieces_.push_back(Piece{Kind::Literal, std::move(literal)});
      literal.clear();
    }
  };
  for (std::size_t i = 0; i < pattern.size();) {
    if (pattern[i] != '%') {
      literal.push_back(pattern[i++]);
      continue;
    }
    ++i;
    if (i < pattern.size() && pattern[i] == '%') {
      literal.push_back('%');
      ++i;
      continue;
    }
    Piece piece = ParseConversion(pattern, &i);
    flushLiteral();
    pieces_.push_back(std::move(piece));
    ++argCount_;
  }
  flushLiteral();
}

void FormatPattern::AppendTo(std::string& out, std::span<const Arg> args,
                             std::string_view decimalSeparator) const {
  if (args.size() != argCount_) throw std::invalid_argument("wrong number of format arguments");
  std::size_t next = 0;
  for (const Piece& piece : pieces_) {
    if (piece.kind == Kind::Literal) {
      out.append(piece.literal);
      continue;
    }
    const Arg& arg = args[next++];
    std::size_t start = out.size();
    switch (piece.kind) {
      case Kind::Integer:
        if (!std::holds_alternative<std::int64_t>(arg)) {
          throw std::invalid_argument("%d needs an integer");
        }
        AppendInteger(out, std::get<std::int64_t>(arg));
        PadLeft(out, start, piece.width);
        break;
      case Kind::Text:
        if (!std::holds_alternative<std::string_view>(arg)) {
          throw std::invalid_argument("%s needs a text");
        }
        out.append(std::get<std::string_view>(arg));
        PadLeft(out, start, piece.width);
        break;
      case Kind::Fixed:
        if (!std::holds_alternative<double>(arg)) throw std::invalid_argument("%f needs a number");
        AppendFixed(out, std::get<double>(arg), piece.width, piece.precision, decimalSeparator);
        break;
      case Kind::Literal:
        break;
    }
  }
}

std::string FormatPattern::Format(std::initializer_list<Arg> args,
                                  std::string_view decimalSeparator) const {
  std::string out;
  AppendTo(out, std::span<const Arg>(args.begin(), args.size()), decimalSeparator);
  return out;
}

std::string Format(std::string_view pattern, std::initializer_list<FormatPattern::Arg> args,
                   std::string_view decimalSeparator) {
  return FormatPattern(pattern).Format(args, decimalSeparator);
}

}  // namespace t310
