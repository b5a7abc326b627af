#include "path_list.h"

#include <cstddef>
#include <vector>

namespace t310 {
namespace {

struct Entry {
  std::size_t begin;
  std::size_t end;
};

// The entries of `path` in order, an empty value giving one empty entry.
// `quoteOpen` tells whether a quote is still open at the end.
std::vector<Entry> SplitPath(std::wstring_view path, bool* quoteOpen) {
  std::vector<Entry> entries;
  bool quoted = false;
  std::size_t begin = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == L'"') {
      quoted = !quoted;
    } else if (path[i] == L';' && !quoted) {
      entries.push_back({begin, i});
      begin = i + 1;
    }
  }
  entries.push_back({begin, path.size()});
  if (quoteOpen != nullptr) *quoteOpen = quoted;
  return entries;
}

// The folder an entry names: without its quotes and trailing backslashes,
// A to Z as a to z.
std::wstring FolderKey(std::wstring_view text) {
  std::wstring key;
  key.reserve(text.size());
  for (wchar_t c : text) {
    if (c == L'"') continue;
    key.push_back(c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c);
  }
  while (!key.empty() && key.back() == L'\\') key.pop_back();
  return key;
}

}  // namespace

bool PathEntryNamesFolder(std::wstring_view entry, std::wstring_view folder) {
  const std::wstring key = FolderKey(folder);
  return !key.empty() && FolderKey(entry) == key;
}

PathEdit AddFolderToPath(std::wstring& path, std::wstring_view folder) {
  bool quoteOpen = false;
  for (const Entry& e : SplitPath(path, &quoteOpen)) {
    if (PathEntryNamesFolder(std::wstring_view(path).substr(e.begin, e.end - e.begin), folder)) {
      return PathEdit::kUnchanged;
    }
  }
  if (quoteOpen) return PathEdit::kUnclosedQuote;

  std::wstring entry(folder);
  if (entry.find(L';') != std::wstring::npos) entry = L'"' + entry + L'"';
  if (path.empty()) {
    path = entry;
  } else if (path.back() == L';') {
    path += entry;
    path += L';';
  } else {
    path += L';';
    path += entry;
  }
  return PathEdit::kChanged;
}

PathEdit RemoveFolderFromPath(std::wstring& path, std::wstring_view folder) {
  const std::vector<Entry> entries = SplitPath(path, nullptr);
  for (std::size_t i = entries.size(); i-- > 0;) {
    const Entry& e = entries[i];
    if (!PathEntryNamesFolder(std::wstring_view(path).substr(e.begin, e.end - e.begin), folder)) {
      continue;
    }
    if (i + 1 < entries.size()) {
      path.erase(e.begin, e.end + 1 - e.begin);  // the entry and the ';' after it
    } else if (i > 0) {
      path.erase(e.begin - 1, e.end - e.begin + 1);  // the ';' before it and the entry
    } else {
      path.clear();
    }
    return PathEdit::kChanged;
  }
  return PathEdit::kUnchanged;
}

}  // namespace t310
