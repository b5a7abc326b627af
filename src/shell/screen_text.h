// Text from a data file for the screen. A line or a path is bytes, and need
// not be UTF-8 (a name on Linux is whatever the system gave): where the bytes
// are valid UTF-8 they are shown as such, else one character per byte as if
// Latin-1, so that no byte sequence is lost, rejected or shown as a
// replacement character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace t310 {

// Whether bytes are well-formed UTF-8: no overlong forms, no surrogates,
// nothing beyond U+10FFFF.
bool IsValidUtf8(std::string_view bytes);

// bytes as valid UTF-8 for a window to show.
std::string ScreenUtf8(std::string_view bytes);

// A line of the echo as both windows show it: ScreenUtf8() of its bytes, with
// every control character written out in characters every font has, in the
// forms t310fix uses for names: a null as "\0", a tab as "\t", a carriage
// return as "\r", the other C0 controls and DEL as "\x1b", a C1 control as
// "\u009b" where the line is UTF-8 and as "\x9b" where it is read one
// character per byte. A backslash stays as it is. Copying gives this text.
std::string ShownLine(std::string_view bytes);
// Whether bytes are printable ASCII alone: then ShownLine(bytes) is bytes.
bool IsPrintableAscii(std::string_view bytes);
// Appends ShownLine(bytes) to text.
void AppendShownLine(std::string_view bytes, std::string& text);
// The length of ShownLine(bytes) in UTF-8 bytes and in UTF-16 code units,
// without making it.
struct ShownLength {
  std::size_t utf8 = 0;
  std::size_t utf16 = 0;
};
ShownLength ShownLineLength(std::string_view bytes);

}  // namespace t310
