// Files for tests: a temporary folder that removes itself, whole-file reads
// and writes, and in-memory files that can fail on purpose.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

#include "env.h"

namespace t310::testing {

class TempDir {
 public:
  TempDir() {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("t310-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }

  // The path of name inside the folder.
  std::string operator/(std::string_view name) const { return (path_ / name).string(); }
  std::string str() const { return path_.string(); }

  // The names in the folder (hidden ones included), sorted.
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

 private:
  std::filesystem::path path_;
};

inline void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline void AppendToFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Hands out a string's bytes at most chunk at a time; the read numbered
// failAtRead (counting from 1) fails with failCode.
class StringSequentialFile : public SequentialFile {
 public:
  explicit StringSequentialFile(std::string data, std::size_t chunk = SIZE_MAX, int failAtRead = 0,
                                int failCode = 0)
      : data_(std::move(data)), chunk_(chunk), failAtRead_(failAtRead), failCode_(failCode) {}

  IoStatus Read(char* buf, std::size_t n, std::size_t* got) override {
    ++reads_;
    if (reads_ == failAtRead_) {
      *got = 0;
      return IoStatus{failCode_};
    }
    std::size_t take = std::min({n, chunk_, data_.size() - pos_});
    std::copy_n(data_.data() + pos_, take, buf);
    pos_ += take;
    *got = take;
    return {};
  }

  // A file of its own that never changes.
  IoStatus GetState(FileState* state) override {
    static std::atomic<std::uint64_t> next{1};
    if (inode_ == 0) inode_ = next++;
    *state = FileState{};
    state->exists = true;
    state->regular = true;
    state->device = 0x7310;
    state->inode = inode_;
    state->size = data_.size();
    state->links = 1;
    state->permissions = 0644;
    return {};
  }

  int reads() const { return reads_; }

 private:
  std::string data_;
  std::size_t chunk_;
  int failAtRead_;
  int failCode_;
  std::size_t pos_ = 0;
  int reads_ = 0;
  std::uint64_t inode_ = 0;
};

}  // namespace t310::testing
