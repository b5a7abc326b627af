/*
 * Turns raw bytes into text a window can show. IsValidUtf8 settles for a whole string how it is
 * read, either as UTF-8 or as one character per byte. For shown lines ForEachShownPiece walks the
 * bytes and hands out runs of plain text and escapes. AppendShownLine joins those pieces and
 * ShownLineLength adds up their lengths, so text and length agree because both come from one walk.
 */
#include "screen_text.h"

#include <cstring>

namespace t310 {

bool IsValidUtf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = p + bytes.size();
  while (p < end) {
    const unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    int more;
    unsigned char low = 0x80, high = 0xBF;  // bounds of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
      more = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      more = 2;
      if (c == 0xE0) low = 0xA0;   // overlong
      if (c == 0xED) high = 0x9F;  // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      more = 3;
      if (c == 0xF0) low = 0x90;   // overlong
      if (c == 0xF4) high = 0x8F;  // beyond U+10FFFF
    } else {
      // Not a lead byte: a stray continuation byte, 0xC0 or 0xC1 (which could only start overlong
      // forms), or 0xF5 and above.
      return false;
    }
    // end - p counts the lead byte too, so a sequence cut short is caught before p[1] is read. E2
    // 82 at the end has more = 2 and two bytes left, and is refused.
    if (end - p <= more) return false;
    if (p[1] < low || p[1] > high) return false;
    // Only the second byte has narrowed bounds; the others may be any continuation byte.
    for (int i = 2; i <= more; ++i) {
      if (p[i] < 0x80 || p[i] > 0xBF) return false;
    }
    p += more + 1;
  }
  return true;
}

std::string ScreenUtf8(std::string_view bytes) {
  if (IsValidUtf8(bytes)) return std::string(bytes);
  std::string text;
  // A byte becomes two at most, so the text never has to grow.
  text.reserve(bytes.size() * 2);
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      text += ch;
    } else {
      // Two-byte form of U+0080 to U+00FF: 0xE9 becomes C3 A9.
      text += static_cast<char>(0xC0 | (c >> 6));
      text += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return text;
}

}  // namespace t310

namespace t310 {
namespace {

// The escape of an ASCII control character (into out, at most 4 bytes);
// returns its length, 0 for a character that is no control.
std::size_t AsciiEscape(unsigned char c, char* out) {
  static constexpr char kHex[] = "0123456789abcdef";
  if (c >= 0x20 && c != 0x7F) return 0;
  out[0] = '\\';
  switch (c) {
    case 0:
      out[1] = '0';
      return 2;
    case '\t':
      out[1] = 't';
      return 2;
    case '\r':
      out[1] = 'r';
      return 2;
    // A line feed has no short form here and comes out as "\x0a".
    default:
      out[1] = 'x';
      out[2] = kHex[c >> 4];
      out[3] = kHex[c & 15];
      return 4;
  }
}

// Calls piece(text, utf16) for each piece of the shown line in turn.
template <class Piece>
void ForEachShownPiece(std::string_view bytes, Piece piece) {
  static constexpr char kHex[] = "0123456789abcdef";
  char escape[8];
  // Decided once for the whole line: a single bad byte makes all of it read byte by byte.
  const bool utf8 = IsValidUtf8(bytes);
  std::size_t i = 0;
  while (i < bytes.size()) {
    // A run of plain characters in one piece.
    std::size_t j = i;
    std::size_t units = 0;
    while (j < bytes.size()) {
      const auto c = static_cast<unsigned char>(bytes[j]);
      if (c < 0x80) {
        if (c < 0x20 || c == 0x7F) break;
        ++j;
        ++units;
      } else if (!utf8) {
        // Read as Latin-1, 0x80 to 0x9F are the C1 controls, which are escaped below.
        if (c <= 0x9F) break;
        ++j;
        ++units;
      } else {
        // C2 80 to C2 9F are the C1 controls in UTF-8. Reading the next byte is within bounds
        // because the line was found valid.
        if (c == 0xC2 && static_cast<unsigned char>(bytes[j + 1]) <= 0x9F) break;
        const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        j += length;
        // A four-byte character lies beyond U+FFFF and takes a surrogate pair in UTF-16.
        units += length == 4 ? 2 : 1;
      }
    }
    if (j > i) {
      if (utf8) {
        piece(bytes.substr(i, j - i), units);
      } else {
        // One character per byte: the bytes from 0xA0 on as Latin-1.
        for (std::size_t k = i; k < j; ++k) {
          const auto c = static_cast<unsigned char>(bytes[k]);
          if (c < 0x80) {
            std::size_t end = k;
            while (end < j && static_cast<unsigned char>(bytes[end]) < 0x80) ++end;
            piece(bytes.substr(k, end - k), end - k);
            // The loop's own ++k then steps to the first byte after the ASCII stretch.
            k = end - 1;
          } else {
            escape[0] = static_cast<char>(0xC0 | (c >> 6));
            escape[1] = static_cast<char>(0x80 | (c & 0x3F));
            piece(std::string_view(escape, 2), 1);
          }
        }
      }
      i = j;
      continue;
    }
    // An empty run means that a control character stands at i, so AsciiEscape returns at least 2
    // here and the walk moves on.
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) {
      const std::size_t n = AsciiEscape(c, escape);
      piece(std::string_view(escape, n), n);
      ++i;
    } else if (!utf8) {
      escape[0] = '\\';
      escape[1] = 'x';
      escape[2] = kHex[c >> 4];
      escape[3] = kHex[c & 15];
      piece(std::string_view(escape, 4), 4);
      ++i;
    } else {
      const auto second = static_cast<unsigned char>(bytes[i + 1]);
      std::memcpy(escape, "\\u00", 4);
      escape[4] = kHex[second >> 4];
      escape[5] = kHex[second & 15];
      piece(std::string_view(escape, 6), 6);
      i += 2;
    }
  }
}

}  // namespace

bool IsPrintableAscii(std::string_view bytes) {
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c >= 0x7F) return false;
  }
  return true;
}

std::string ShownLine(std::string_view bytes) {
  std::string shown;
  AppendShownLine(bytes, shown);
  return shown;
}

void AppendShownLine(std::string_view bytes, std::string& text) {
  if (IsPrintableAscii(bytes)) {
    text.append(bytes);
    return;
  }
  // A piece may lie in the walk's escape buffer, which the next piece overwrites, so it is copied
  // at once.
  ForEachShownPiece(bytes, [&](std::string_view piece, std::size_t) { text.append(piece); });
}

ShownLength ShownLineLength(std::string_view bytes) {
  // In ASCII a character is one byte and one UTF-16 unit, so both lengths are the byte count.
  if (IsPrintableAscii(bytes)) return {bytes.size(), bytes.size()};
  ShownLength length;
  ForEachShownPiece(bytes, [&](std::string_view piece, std::size_t units) {
    length.utf8 += piece.size();
    length.utf16 += units;
  });
  return length;
}

}  // namespace t310
