#include "escaped_text.h"

namespace t310 {
namespace {

// The length of the well-formed UTF-8 sequence that text starts with (no
// overlong form, surrogate or code point past U+10FFFF), or 0 for none.
std::size_t Utf8SequenceAt(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0xC2 || lead > 0xF4) return 0;
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  if (text.size() < length) return 0;
  // Where the second byte may lie; later ones are any continuation byte.
  const auto second = static_cast<unsigned char>(text[1]);
  const unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
  const unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
  if (second < low || second > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 0;
  }
  return length;
}

// The code point of the bidirectional formatting character that a UTF-8
// sequence is (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069),
// or 0. Such a character in a name can turn round how the rest of its line
// reads.
char32_t BidiControlAt(std::string_view sequence) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(sequence[i]); };
  if (sequence.size() == 2 && byte(0) == 0xD8 && byte(1) == 0x9C) return 0x061C;
  if (sequence.size() != 3 || byte(0) != 0xE2) return 0;
  const char32_t code = 0x2000 | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
  const bool bidi = code == 0x200E || code == 0x200F || (code >= 0x202A && code <= 0x202E) ||
                    (code >= 0x2066 && code <= 0x2069);
  return bidi ? code : 0;
}

void AppendHex(std::string& out, std::string_view prefix, unsigned char byte) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += prefix;
  out += kHex[byte >> 4];
  out += kHex[byte & 15];
}

}  // namespace

std::string EscapeControlCharacters(std::string_view text, std::string_view delimiters) {
  // Where a backslash separates folders it is never part of a name, and
  // doubling it would make every path hard to read.
  const bool doubleBackslash = delimiters.find('\\') == std::string_view::npos;
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      // C1 controls (U+0080 to U+009F) act like ESC sequences on some
      // terminals, as UTF-8 and, on 8-bit terminals, as single bytes.
      const std::size_t length = Utf8SequenceAt(text.substr(i));
      if (length == 0) {
        if (c <= 0x9F) {
          AppendHex(out, "\\x", c);
        } else {
          out += static_cast<char>(c);
        }
        ++i;
        continue;
      }
      const auto second = static_cast<unsigned char>(text[i + 1]);
      if (c == 0xC2 && second <= 0x9F) {
        AppendHex(out, "\\u00", second);
      } else if (const char32_t mark = BidiControlAt(text.substr(i, length)); mark != 0) {
        AppendHex(out, "\\u", static_cast<unsigned char>(mark >> 8));
        AppendHex(out, "", static_cast<unsigned char>(mark & 0xFF));
      } else {
        out.append(text.substr(i, length));
      }
      i += length;
      continue;
    }
    if (c == '\\') {
      out += doubleBackslash ? "\\\\" : "\\";
    } else if (c == '>' && i >= 2 && text.substr(i - 2, 2) == " -") {
      // Only the summary line's own " -> " stands between two names.
      AppendHex(out, "\\x", c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      AppendHex(out, "\\x", c);
    } else {
      out += static_cast<char>(c);
    }
    ++i;
  }
  return out;
}

}  // namespace t310
