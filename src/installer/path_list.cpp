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

// The folder an entry names: resolved where a resolver is given, without
// its quotes and trailing delimiters, '/' as '\\', A to Z as a to z.
std::wstring FolderKey(std::wstring_view text, PathEntryResolver resolve) {
  std::wstring unquoted;
  unquoted.reserve(text.size());
  for (wchar_t c : text) {
    if (c != L'"') unquoted.push_back(c);
  }
  if (resolve != nullptr) unquoted = resolve(unquoted);
  std::wstring key;
  key.reserve(unquoted.size());
  for (wchar_t c : unquoted) {
    if (c == L'/') c = L'\\';
    key.push_back(c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c);
  }
  while (!key.empty() && key.back() == L'\\') key.pop_back();
  return key;
}

bool NamesKey(std::wstring_view entry, const std::wstring& key, PathEntryResolver resolve) {
  return !key.empty() && FolderKey(entry, resolve) == key;
}

}  // namespace

bool PathEntryNamesFolder(std::wstring_view entry, std::wstring_view folder,
                          PathEntryResolver resolve) {
  return NamesKey(entry, FolderKey(folder, resolve), resolve);
}

PathEdit AddFolderToPath(std::wstring& path, std::wstring_view folder, PathEntryResolver resolve) {
  const std::wstring key = FolderKey(folder, resolve);
  bool quoteOpen = false;
  for (const Entry& e : SplitPath(path, &quoteOpen)) {
    if (NamesKey(std::wstring_view(path).substr(e.begin, e.end - e.begin), key, resolve)) {
      return PathEdit::kUnchanged;
    }
  }
  if (quoteOpen) return PathEdit::kUnclosedQuote;

  std::wstring entry(folder);
  if (entry.find(L';') != std::wstring::npos) entry = L'"' + entry + L'"';
  // The entry, and a ';' before it or (after a trailing one) after it.
  const std::size_t added = entry.size() + (path.empty() ? 0 : 1);
  if (path.size() > kMaxPathLength || kMaxPathLength - path.size() < added) {
    return PathEdit::kTooLong;
  }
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

PathEdit RemoveFolderFromPath(std::wstring& path, std::wstring_view folder,
                              PathEntryResolver resolve) {
  const std::wstring key = FolderKey(folder, resolve);
  const std::vector<Entry> entries = SplitPath(path, nullptr);
  // From the last entry back, so that the places of those before stay true;
  // `last` is the last entry still in the value.
  std::size_t last = entries.size() - 1;
  bool removed = false;
  for (std::size_t i = entries.size(); i-- > 0;) {
    const Entry& e = entries[i];
    if (!NamesKey(std::wstring_view(path).substr(e.begin, e.end - e.begin), key, resolve)) {
      continue;
    }
    removed = true;
    if (i < last) {
      path.erase(e.begin, e.end + 1 - e.begin);  // the entry and the ';' after it
    } else if (i > 0) {
      path.erase(e.begin - 1, e.end - e.begin + 1);  // the ';' before it and the entry
      last = i - 1;
    } else {
      path.clear();
    }
  }
  return removed ? PathEdit::kChanged : PathEdit::kUnchanged;
}

}  // namespace t310
