// Text made safe to show where a control character would act instead of
// being read: on a terminal (a name that moves the cursor or sets a title),
// in a table cell or a copied line. What is escaped is shown as the C
// language writes it, so the text still says which bytes it holds.
#pragma once

#include <string>
#include <string_view>

#include "env.h"

namespace t310 {

// text with LF, CR and tab as \n, \r and \t, any other control character
// as \xhh (C0, DEL, and a C1 byte 0x80 to 0x9F that is no part of valid
// UTF-8) or \u00hh (C1 as UTF-8), a bidirectional formatting character
// (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069) as \uhhhh, the
// '>' of " ->" as \x3e (so that " -> " in a summary line only ever separates
// the source from its corrected file), and a backslash doubled where it is
// no path delimiter (on Windows it is, and stays single). Other bytes stay
// as they are.
std::string EscapeControlCharacters(std::string_view text,
                                    std::string_view delimiters = PathDelimiters());

}  // namespace t310
