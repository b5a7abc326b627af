// Number texts of the program: the echo on screen, the messages and every
// number written to a corrected file.
//
// A "%w.pf" text is made in two roundings, both on decimal digit strings:
//   1. the double is rounded to 18 significant digits (to nearest);
//   2. that digit string is rounded at the p-th decimal, a first dropped digit
//      of 5 or more raising the magnitude (halves away from zero).
// The text has exactly p decimals behind the given separator, a '-' only when
// a non-zero digit remains, and blanks on the left up to w characters; a longer
// text is never cut. Digits beyond the 18th significant one are written as 0.
// From 1e18 up the text is a mantissa (its trailing zeros dropped), 'E' and the
// decimal exponent with at least p digits and no plus sign: 1.5e18 with p = 4
// is "1.5E0018". Infinities are "INF" and "-INF", NaN is "NAN" (padded alike).
//
// The second rounding works on the 18-digit string, not on the exact binary
// value: the field "1608336000.00035" reads as 1608336000.000349998..., whose
// 18 digits are 1608336000.00035000, so "%7.4f" gives "1608336000.0004".
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace t310 {

// Appends the "%w.pf" text of value. width and precision are clamped to
// 0..1000 so that no argument can ask for an unbounded text.
void AppendFixed(std::string& out, double value, int width, int precision,
                 std::string_view decimalSeparator);
std::string FormatFixed(double value, int width, int precision, std::string_view decimalSeparator);

namespace detail {
// The two ways AppendFixed() makes its text, exposed so that tests can hold
// one against the other. The fast one handles precisions up to 9 and values
// below 2^50 after scaling, away from a half at the cut, and returns false
// (appending nothing) for everything else; the other handles every value.
// The fast one is fixed_text.h's WriteFixedFast(), which writes into a char
// buffer.
bool AppendFixedFast(std::string& out, double value, int width, int precision,
                     std::string_view decimalSeparator);
void AppendFixedByDigits(std::string& out, double value, int width, int precision,
                         std::string_view decimalSeparator);
}  // namespace detail

// "%d": signed decimal, no leading zeros, no grouping.
void AppendInteger(std::string& out, std::int64_t value);

// A printf-style pattern, parsed once, with the conversions the program uses:
// "%d" (integer), "%s" (text, unchanged), "%w.pf" / "%.pf" / "%wf" (number,
// precision 2 when omitted) and "%%" (a '%'). A width on %d or %s pads with
// blanks on the left. Everything else is copied as it stands.
class FormatPattern {
 public:
  using Arg = std::variant<std::int64_t, double, std::string_view>;

  // Throws std::invalid_argument for a malformed or unsupported conversion.
  explicit FormatPattern(std::string_view pattern);

  // Appends the pattern filled with args. Throws std::invalid_argument when the
  // number or the kinds of args do not match the conversions.
  void AppendTo(std::string& out, std::span<const Arg> args,
                std::string_view decimalSeparator) const;
  std::string Format(std::initializer_list<Arg> args, std::string_view decimalSeparator) const;

  std::size_t ArgCount() const { return argCount_; }

 private:
  enum class Kind { Literal, Integer, Text, Fixed };
  struct Piece {
    Kind kind;
    std::string literal;  // Kind::Literal only
    int width = 0;
    int precision = 0;
  };
  // The conversion after a '%' at pattern[*i]; *i then points past it.
  static Piece ParseConversion(std::string_view pattern, std::size_t* i);

  std::vector<Piece> pieces_;
  std::size_t argCount_ = 0;
};

// One-off formatting; prefer a FormatPattern kept for repeated use.
std::string Format(std::string_view pattern, std::initializer_list<FormatPattern::Arg> args,
                   std::string_view decimalSeparator);

}  // namespace t310
