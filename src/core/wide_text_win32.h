// UTF-8, the engine's text, to and from UTF-16, the text of every Windows
// call. The engine keeps paths as UTF-8; the Windows layer converts them here
// and nowhere else.
#pragma once

#include <string>
#include <string_view>

namespace t310 {

// False, with *wide left empty, when utf8 is not valid UTF-8.
bool WideFromUtf8(std::string_view utf8, std::wstring* wide);

// An unpaired surrogate becomes U+FFFD.
std::string Utf8FromWide(std::wstring_view wide);

}  // namespace t310
