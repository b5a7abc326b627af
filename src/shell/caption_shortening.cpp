#include "caption_shortening.h"

#include <vector>

namespace t310 {
namespace {

// Where the characters of UTF-8 text start, and its end.
std::vector<std::size_t> CharacterBounds(std::string_view text) {
  std::vector<std::size_t> bounds;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) bounds.push_back(i);
  }
  bounds.push_back(text.size());
  return bounds;
}

// The longest start of text that fits in width with "…" after it, or ""
// when not even "…" does.
std::string WithoutItsEnd(std::string_view text, int width, const TextWidth& textWidth) {
  const std::vector<std::size_t> bounds = CharacterBounds(text);
  const auto shown = [&](std::size_t i) {
    return std::string(text.substr(0, bounds[i])) + kEllipsis;
  };
  if (textWidth(shown(0)) > width) return std::string();
  // bounds[low] fits, bounds[high] does not.
  std::size_t low = 0;
  std::size_t high = bounds.size() - 1;
  while (high - low > 1) {
    const std::size_t mid = (low + high) / 2;
    (textWidth(shown(mid)) <= width ? low : high) = mid;
  }
  return shown(low);
}

// prefix, "…" and the longest end of name that fits in width with them;
// nothing when not even the name's last character does.
std::string WithoutTheNamesStart(const std::string& prefix, std::string_view name, int width,
                                 const TextWidth& textWidth) {
  const std::vector<std::size_t> bounds = CharacterBounds(name);
  if (bounds.size() < 2) return std::string();
  const auto shown = [&](std::size_t i) {
    return prefix + kEllipsis + std::string(name.substr(bounds[i]));
  };
  std::size_t high = bounds.size() - 2;  // the last character alone
  if (textWidth(shown(high)) > width) return std::string();
  // The end from bounds[high] fits, the one from bounds[low] does not.
  std::size_t low = 0;
  while (high - low > 1) {
    const std::size_t mid = (low + high) / 2;
    (textWidth(shown(mid)) <= width ? high : low) = mid;
  }
  return shown(high);
}

}  // namespace

std::string ShortenedCaption(std::string_view caption, int width, const TextWidth& textWidth,
                             char separator) {
  if (textWidth(caption) <= width) return std::string(caption);
  const std::size_t first = caption.find(separator);
  if (first == std::string_view::npos) return WithoutItsEnd(caption, width, textWidth);
  const std::size_t last = caption.rfind(separator);
  const std::string_view words = caption.substr(0, first);
  const std::string_view name = caption.substr(last + 1);
  std::vector<std::string_view> folders;
  for (std::size_t start = first + 1; start <= last;) {
    const std::size_t end = caption.find(separator, start);
    folders.push_back(caption.substr(start, end - start));
    start = end + 1;
  }

  const std::size_t n = folders.size();
  const auto withFolders = [&](std::size_t left, std::size_t right) {
    std::string text(words);
    text += separator;
    for (std::size_t i = 0; i < left; ++i) text.append(folders[i]) += separator;
    text.append(kEllipsis) += separator;
    for (std::size_t i = n - right; i < n; ++i) text.append(folders[i]) += separator;
    return text;
  };
  for (std::size_t kept = n; kept-- > 0;) {
    std::string shown = withFolders((kept + 1) / 2, kept / 2).append(name);
    if (textWidth(shown) <= width) return shown;
  }
  const std::string prefix = n > 0 ? withFolders(0, 0) : std::string(words) + separator;
  std::string shown = WithoutTheNamesStart(prefix, name, width, textWidth);
  return shown.empty() ? WithoutItsEnd(caption, width, textWidth) : shown;
}

}  // namespace t310
