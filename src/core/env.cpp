#include "env.h"

namespace t310 {

bool SameFile(const FileState& a, const FileState& b) {
  return a.exists && b.exists && a.device == b.device && a.inode == b.inode;
}

bool ChangedBetween(const FileState& before, const FileState& after) {
  if (!SameFile(before, after)) return true;
  if (before.size != after.size || before.modifiedNs != after.modifiedNs) return true;
  return before.links == after.links && before.changedNs != after.changedNs;
}

std::string FolderOf(std::string_view path, std::string_view delimiters) {
  const std::size_t end = path.find_last_of(delimiters);
  return end == std::string_view::npos ? std::string() : std::string(path.substr(0, end + 1));
}

}  // namespace t310
