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
  // A colon ends the folder part only as a drive's, "C:run.csv"; anywhere
  // else it names a stream of a file, which is no folder.
  std::string slashes(delimiters);
  std::erase(slashes, ':');
  std::size_t end = path.find_last_of(slashes);
  const bool drive = delimiters.find(':') != std::string_view::npos && path.size() >= 2 &&
                     path[1] == ':' && ((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z');
  if (end == std::string_view::npos && drive) end = 1;
  return end == std::string_view::npos ? std::string() : std::string(path.substr(0, end + 1));
}

}  // namespace t310
