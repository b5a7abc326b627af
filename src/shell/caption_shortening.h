// A label's caption that ends in a path, shortened for a label with less
// room than the caption needs. Toolkit-free: the window passes in how wide
// its font draws a text, so that both windows shorten a path the same way.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace t310 {

// The width, in pixels, at which a window's font draws a UTF-8 text.
using TextWidth = std::function<int(std::string_view)>;

// The text that stands for what was left out of a caption.
inline constexpr const char* kEllipsis = "\xe2\x80\xa6";  // "…"

// What of a caption such as "Current Source File = /home/user/data/run.csv"
// to show in at most width pixels. The caption's words (everything before
// the path's first separator) and the file name (everything after its last)
// stay whole as long as they fit:
//  - the whole caption when it fits;
//  - else whole folders are left out of the middle of the path, the one
//    nearest the middle first, and one "…" stands for them all
//    ("Current Source File = /home/…/data/run.csv", then "/home/…/run.csv",
//    then "/…/run.csv");
//  - else the file name loses its start and keeps its end
//    ("Current Source File = /…/…un.csv");
//  - else, or for a caption without a separator, the caption loses its end
//    ("Current Sou…"), down to nothing at all.
// Texts are cut only between characters. separator is '/' for POSIX paths
// and '\\' for Windows ones.
std::string ShortenedCaption(std::string_view caption, int width, const TextWidth& textWidth,
                             char separator = '/');

}  // namespace t310
