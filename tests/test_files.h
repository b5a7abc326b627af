// Files for tests: a temporary folder that removes itself, whole-file reads
// and writes, in-memory files that can fail on purpose, and large files
// written and checked in parts, never held in memory whole.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "env.h"
#include "process_runner.h"

namespace t310::test {

class TempDir {
 public:
  TempDir() {
    static std::atomic<int> counter{0};
    const std::filesystem::path temp = std::filesystem::temp_directory_path();
    std::filesystem::create_directories(temp);
    // A folder left by an earlier process with the same number (Wine hands
    // out the same few numbers again and again) is passed by, not removed:
    // what a test could not remove may not be removable here either.
    do {
      path_ = temp / ("t310-test-" + std::to_string(ProcessId()) + "-" + std::to_string(counter++));
    } while (!std::filesystem::create_directory(path_));
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }

  // The path of name inside the folder.
  std::string operator/(std::string_view name) const { return Utf8Of(path_ / PathOf(name)); }
  std::string str() const { return Utf8Of(path_); }

  // The names in the folder (hidden ones included), sorted.
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
      names.insert(Utf8Of(entry.path().filename()));
    }
    return names;
  }

 private:
  std::filesystem::path path_;
};

inline void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(PathOf(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline void AppendToFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(PathOf(path), std::ios::binary | std::ios::app);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(PathOf(path), std::ios::binary);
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

  IoStatus Rewind() override {
    pos_ = 0;
    return {};
  }

  // A file of its own that never changes.
  IoStatus GetState(FileState* state) override {
    static std::atomic<std::uint64_t> next{1};
    if (inode_ == 0) inode_ = next++;
    *state = FileState{};
    state->exists = true;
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

// Writes count copies of piece to out (a file being generated in parts).
inline void WriteRepeated(std::ofstream& out, std::string_view piece, std::size_t count) {
  std::string block;
  const std::size_t perBlock =
      std::max<std::size_t>(1, (1 << 20) / std::max<std::size_t>(1, piece.size()));
  for (std::size_t i = 0; i < perBlock; ++i) block.append(piece);
  while (count >= perBlock) {
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
    count -= perBlock;
  }
  for (; count > 0; --count) out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
}

// A file's expected content as parts, each a text repeated a number of times,
// so that a file of 100 MB can be described and checked without a copy.
struct Part {
  std::string text;
  std::size_t repeat = 1;
};

// Whether the file at path holds exactly the parts; *where says where the
// first difference is.
inline bool FileHolds(const std::string& path, const std::vector<Part>& parts, std::string* where) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *where = "cannot open " + path;
    return false;
  }
  std::uint64_t offset = 0;
  std::vector<char> got;
  // Compares the next n bytes of the file with want.
  auto next = [&](const char* want, std::size_t n) {
    got.resize(n);
    in.read(got.data(), static_cast<std::streamsize>(n));
    const auto have = static_cast<std::size_t>(in.gcount());
    if (std::memcmp(want, got.data(), have) != 0) {
      std::size_t same = 0;
      while (want[same] == got[same]) ++same;
      *where = "byte " + std::to_string(offset + same) + " differs";
      return false;
    }
    if (have < n) {
      *where = "the file ends at byte " + std::to_string(offset + have);
      return false;
    }
    offset += n;
    return true;
  };
  for (const Part& part : parts) {
    if (part.text.empty()) continue;
    // Whole copies of the text, about 1 MiB at a time.
    const std::size_t perBlock = std::max<std::size_t>(1, (1 << 20) / part.text.size());
    std::string block;
    for (std::size_t i = 0; i < std::min(perBlock, part.repeat); ++i) block += part.text;
    for (std::size_t left = part.repeat; left > 0;) {
      const std::size_t copies = std::min(left, perBlock);
      if (!next(block.data(), copies * part.text.size())) return false;
      left -= copies;
    }
  }
  char extra;
  if (in.read(&extra, 1); in.gcount() == 1) {
    *where = "the file goes on past byte " + std::to_string(offset);
    return false;
  }
  return true;
}

}  // namespace t310::test
