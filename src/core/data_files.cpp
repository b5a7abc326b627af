#include "data_files.h"

#include <algorithm>
#include <utility>

namespace t310 {

namespace {

// A folder being walked: its path, ending in a delimiter unless it is "",
// and its entries still to come, last first.
struct FolderInWalk {
  std::string Path;
  std::vector<FolderEntry> Entries;
};

// path with a delimiter to end it, unless it ends in one (on Windows also a
// drive's colon, "C:", which names that drive's current folder).
std::string AsFolderPath(const std::string& path) {
  if (path.empty() || PathDelimiters().find(path.back()) != std::string_view::npos) return path;
  return path + PathDelimiters().front();
}

// Lists the folder at path into *walk, or notes it as a failure in *items.
void Enter(Env* env, const std::string& path, std::vector<FolderInWalk>* walk,
           std::vector<BatchItem>* items) {
  std::vector<FolderEntry> entries;
  if (IoStatus s = env->ListFolder(path, &entries); !s.ok()) {
    items->push_back({path, s.code});
    return;
  }
  // Byte order of the names (std::string compares its chars as unsigned),
  // reversed so that the next entry is taken from the back.
  std::sort(entries.begin(), entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.Name > b.Name; });
  walk->push_back({AsFolderPath(path), std::move(entries)});
}

// Adds the data files under the named folder at root, depth first. The walk
// keeps its own stack of folders: a tree as deep as long paths allow takes
// no more of the thread's stack than a flat one.
void Walk(Env* env, const std::string& root, std::vector<BatchItem>* items) {
  std::vector<FolderInWalk> walk;
  Enter(env, root, &walk, items);
  const std::size_t rootLength = walk.empty() ? 0 : walk.back().Path.size();
  while (!walk.empty()) {
    FolderInWalk& folder = walk.back();
    if (folder.Entries.empty()) {
      walk.pop_back();
      continue;
    }
    FolderEntry entry = std::move(folder.Entries.back());
    folder.Entries.pop_back();
    std::string path = folder.Path + entry.Name;
    if (entry.Kind == EntryKind::Folder) {
      Enter(env, path, &walk, items);  // folder may move
      continue;
    }
    // A corrected file, or anything in a folder under root that the repair
    // would refuse by its name, is left out. The named root's own path does
    // not count: the runs refuse those files with a word.
    if (entry.Kind != EntryKind::File || !IsDataFileName(entry.Name) ||
        std::string_view(path).substr(rootLength).find("FIXED") != std::string_view::npos) {
      continue;
    }
    items->push_back({std::move(path)});
  }
}

}  // namespace

bool IsDataFileName(std::string_view path) {
  if (path.size() < 4) return false;
  std::string suffix(path.substr(path.size() - 4));
  for (char& c : suffix) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return suffix == ".csv";
}

std::vector<BatchItem> CollectDataFiles(const std::vector<std::string>& args, NamedFiles named,
                                        Env* env) {
  if (env == nullptr) env = Env::Default();
  std::vector<BatchItem> items;
  for (const std::string& arg : args) {
    EntryKind kind = EntryKind::Other;
    if (!arg.empty() && env->KindOfPath(arg, &kind).ok() && kind == EntryKind::Folder) {
      Walk(env, arg, &items);
    } else if (named == NamedFiles::AsGiven || IsDataFileName(arg)) {
      items.push_back({arg});
    }
  }
  return items;
}

}  // namespace t310
