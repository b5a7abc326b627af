// What the long-batch benchmarks of both windows share: a batch of many
// max-size files without the disk they would take, and what is measured of
// the text box after it.
//
// The batch is one max-size source linked under N names in a temporary
// folder (links cost no disk), run through a file access that removes each
// corrected copy once the next source opens (2,000 of them would take
// 7.6 GB) and calls a hook at each open, where a benchmark takes its
// figures after the files before it.
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "echo_model.h"
#include "env.h"

namespace t310::bench {

class LongBatchEnv : public EnvWrapper {
 public:
  explicit LongBatchEnv(const std::vector<std::string>& sources)
      : EnvWrapper(Env::Default()), sources_(sources) {}
  IoStatus OpenForReading(Folder& folder, const std::string& name,
                          std::unique_ptr<SequentialFile>* file) override {
    // The source read twice (the check that it did not change) opens once
    // more: only a new name is a new file.
    if (name != lastName_) {
      lastName_ = name;
      ++opened;
      if (opened >= 2) {
        std::error_code ignored;
        std::filesystem::remove(CorrectedOf(sources_[static_cast<std::size_t>(opened - 2)]),
                                ignored);
      }
      if (onOpen) onOpen(opened);
    }
    return EnvWrapper::OpenForReading(folder, name, file);
  }

  static std::string CorrectedOf(const std::string& path) {
    return path.substr(0, path.size() - 4) + "FIXED.csv";
  }

  int opened = 0;
  std::function<void(int opened)> onOpen;

 private:
  const std::vector<std::string>& sources_;
  std::string lastName_;
};

// The batch's sources: source linked as folder/b0000.csv and on, with link
// the platform's hard link.
inline bool LinkLongBatch(
    const std::filesystem::path& source, const std::filesystem::path& folder, int files,
    std::vector<std::string>* paths,
    const std::function<bool(const std::filesystem::path&, const std::filesystem::path&)>& link) {
  for (int i = 0; i < files; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "b%04d.csv", i);
    const std::filesystem::path path = folder / name;
    if (!link(source, path)) return false;
    paths->push_back(path.string());
  }
  return true;
}

// The start of the longest tail of the echo no larger than limit, by lines:
// where a selection to the end is at the copy limit.
inline EchoPosition TailWithin(const EchoModel& echo, std::uint64_t limit) {
  std::size_t low = 0, high = echo.LineCount() - 1;
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    if (echo.SizeBetween({mid, 0}, echo.End()) <= limit) {
      high = mid;
    } else {
      low = mid + 1;
    }
  }
  return {low, 0};
}

}  // namespace t310::bench
