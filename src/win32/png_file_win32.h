// Pictures saved as PNG files on Windows: the pixels encoded by the Windows
// Imaging Component (in every Windows since XP SP3, reached through COM, so
// the program needs no DLL beyond ole32), then written as the engine writes
// a corrected file (OutputFile): under a temporary name in the target's
// folder, synced, and moved over the final name only once complete. A
// failure leaves the final name as it was and no temporary file behind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "env.h"

namespace t310::win32 {

// Pixels as a bottom-up or top-down 32-bit DIB holds them: rows of width
// B, G, R, x quadruples (the fourth byte ignored), the first row the top one.
struct BgrPixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // width * height, 0x00RRGGBB
};

// The PNG file's bytes for pixels (24-bit colour, no alpha), or false when
// WIC is not there or refuses them (then *png is left as it was).
bool EncodePng(const BgrPixels& pixels, std::string* png);

// What SavePng() came to: ok, or why not ("the image could not be encoded",
// or the I/O error's text).
struct SaveOutcome {
  bool ok = false;
  std::string why;
};

// Encodes pixels and writes them to path (UTF-8), completely or not at all.
// env: nullptr for the real file system.
SaveOutcome SavePng(const BgrPixels& pixels, const std::string& path, Env* env = nullptr);

}  // namespace t310::win32
