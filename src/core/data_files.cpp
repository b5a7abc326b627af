#include "data_files.h"

namespace t310 {

bool IsDataFileName(std::string_view path) {
  if (path.size() < 4) return false;
  std::string suffix(path.substr(path.size() - 4));
  for (char& c : suffix) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return suffix == ".csv";
}

// Placeholder until folders are walked: every name as given.
std::vector<BatchItem> CollectDataFiles(const std::vector<std::string>& args, NamedFiles named,
                                        Env*) {
  std::vector<BatchItem> items;
  for (const std::string& arg : args) {
    if (named == NamedFiles::AsGiven || IsDataFileName(arg)) items.push_back({arg});
  }
  return items;
}

}  // namespace t310
