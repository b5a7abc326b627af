// Text from a data file for the screen. A line or a path is bytes, and need
// not be UTF-8 (a name on Linux is whatever the system gave): where the bytes
// are valid UTF-8 they are shown as such, else one character per byte as if
// Latin-1, so that no byte sequence is lost, rejected or shown as a
// replacement character.
#pragma once

#include <string>
#include <string_view>

namespace t310 {

// Whether bytes are well-formed UTF-8: no overlong forms, no surrogates,
// nothing beyond U+10FFFF.
bool IsValidUtf8(std::string_view bytes);

// bytes as valid UTF-8 for a window to show.
std::string ScreenUtf8(std::string_view bytes);

}  // namespace t310
