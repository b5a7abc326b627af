// Files for tests: a temporary folder that removes itself, whole-file reads
// and writes, in-memory files that can fail on purpose, large files written
// and checked in parts, never held in memory whole, and built programs run in
// a folder. What differs between POSIX systems and Windows is kept to the one
// block marked "Platform" below.
#pragma once

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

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

namespace t310::test {

// How a program run by RunProgram() or RunInFolder() ended: its exit status
// (-1 when it did not exit), and what it wrote to standard output and
// standard error.
struct ProgramRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Variables set for a program on top of this process's environment.
using Environment = std::vector<std::pair<std::string, std::string>>;

// ---------------------------------------------------------------------------
// Platform
//
// ProcessId(): this process's number.
// PathOf(utf8): a path given as UTF-8, as the engine keeps paths, for the
//   standard library's file calls (which on Windows would read a plain
//   string in the ANSI code page); Utf8Of(path) the other way.
// FileNameAllowed(name): whether the file system can name a file so (control
//   characters and backslashes are allowed on POSIX systems only).
// RunProgram(folder, environment, program, args): runs program with args in
//   folder, with environment set on top of this process's; what it writes to
//   standard error goes through folder/stderr.txt, which is left there. Line
//   ends in both texts are "\n" whatever the platform writes.

#ifdef _WIN32

inline int ProcessId() {
  return static_cast<int>(::GetCurrentProcessId());
}

inline std::filesystem::path PathOf(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string Utf8Of(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

inline bool FileNameAllowed(std::string_view name) {
  return std::none_of(name.begin(), name.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || std::strchr("<>:\"/\\|?*", c) != nullptr;
  });
}

inline std::wstring Wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int n =
      ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  return wide;
}

// One argument quoted so that the program's C runtime (CommandLineToArgvW's
// rules) gives it back unchanged.
inline std::wstring QuotedArgument(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled, and the quote escaped.
    quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted.push_back(c);
  }
  quoted.append(2 * backslashes, L'\\');
  quoted.push_back(L'"');
  return quoted;
}

// Text a Windows program wrote, with its CR LF line ends made LF.
inline std::string WithLfLineEnds(std::string text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out.push_back(text[i]);
  }
  return out;
}

// Starts program with args in folder. Its standard output and error are out
// and err, which must be inheritable, or INVALID_HANDLE_VALUE for none at all
// (as a closed descriptor on POSIX systems); its input is the null device.
// flags go to CreateProcessW, and so does environment (a UTF-16 block, or
// nullptr for this process's). Returns the process's handle, or nullptr.
inline HANDLE StartProgram(const std::string& program, const std::vector<std::string>& args,
                           const std::string& folder, HANDLE out, HANDLE err,
                           DWORD flags = CREATE_NO_WINDOW, wchar_t* environment = nullptr) {
  std::wstring line = QuotedArgument(Wide(program));
  for (const std::string& a : args) line += L" " + QuotedArgument(Wide(a));
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE in = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                            OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = in;
  start.hStdOutput = out;
  start.hStdError = err;
  PROCESS_INFORMATION process{};
  if (environment != nullptr) flags |= CREATE_UNICODE_ENVIRONMENT;
  const BOOL started = ::CreateProcessW(Wide(program).c_str(), line.data(), nullptr, nullptr, TRUE,
                                        flags, environment, Wide(folder).c_str(), &start, &process);
  ::CloseHandle(in);
  if (!started) return nullptr;
  ::CloseHandle(process.hThread);
  return process.hProcess;
}

inline ProgramRun RunProgram(const std::string& folder, const Environment& environment,
                             const std::string& program, const std::vector<std::string>& args) {
  ProgramRun run;
  // This process's variables, less those the caller sets, then the caller's.
  std::wstring block;
  if (wchar_t* strings = ::GetEnvironmentStringsW()) {
    for (const wchar_t* v = strings; *v != L'\0'; v += std::wcslen(v) + 1) {
      const std::wstring entry(v);
      const std::wstring name = entry.substr(0, entry.find(L'=', 1));
      bool replaced = false;
      for (const auto& [n, value] : environment) {
        replaced = replaced || ::lstrcmpiW(Wide(n).c_str(), name.c_str()) == 0;
      }
      if (!replaced) block.append(entry).push_back(L'\0');
    }
    ::FreeEnvironmentStringsW(strings);
  }
  for (const auto& [name, value] : environment) {
    block.append(Wide(name + "=" + value)).push_back(L'\0');
  }
  block.push_back(L'\0');

  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE outRead = nullptr;
  HANDLE outWrite = nullptr;
  if (!::CreatePipe(&outRead, &outWrite, &inherit, 0)) return run;
  ::SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  HANDLE err = ::CreateFileW(Wide(folder + "\\stderr.txt").c_str(), GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  HANDLE process =
      StartProgram(program, args, folder, outWrite, err, CREATE_NO_WINDOW, block.data());
  ::CloseHandle(outWrite);
  ::CloseHandle(err);
  if (process != nullptr) {
    char buf[4096];
    for (DWORD got; ::ReadFile(outRead, buf, sizeof buf, &got, nullptr) && got > 0;) {
      run.out.append(buf, got);
    }
    ::WaitForSingleObject(process, INFINITE);
    DWORD code = 0;
    if (::GetExitCodeProcess(process, &code)) run.status = static_cast<int>(code);
    ::CloseHandle(process);
  }
  ::CloseHandle(outRead);
  run.out = WithLfLineEnds(std::move(run.out));
  std::ifstream errFile(PathOf(folder + "\\stderr.txt"), std::ios::binary);
  run.err = WithLfLineEnds(
      std::string(std::istreambuf_iterator<char>(errFile), std::istreambuf_iterator<char>()));
  return run;
}

#else

inline int ProcessId() {
  return static_cast<int>(::getpid());
}

// Paths are bytes here, taken as they are.
inline std::filesystem::path PathOf(std::string_view bytes) {
  return std::filesystem::path(std::string(bytes));
}

inline std::string Utf8Of(const std::filesystem::path& path) {
  return path.string();
}

inline bool FileNameAllowed(std::string_view name) {
  return name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

// Runs the shell command line in folder; its standard error goes through
// folder/stderr.txt, which is left there.
inline ProgramRun RunInFolder(const std::string& folder, const std::string& command) {
  const std::string line = "cd '" + folder + "' && " + command + " 2>stderr.txt";
  ProgramRun run;
  FILE* pipe = ::popen(line.c_str(), "r");
  if (pipe == nullptr) return run;
  char buf[4096];
  for (std::size_t got; (got = std::fread(buf, 1, sizeof buf, pipe)) > 0;) run.out.append(buf, got);
  const int wait = ::pclose(pipe);
  run.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
  std::ifstream err(folder + "/stderr.txt", std::ios::binary);
  run.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
  return run;
}

// A word the shell takes as it is.
inline std::string ShellQuoted(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

inline ProgramRun RunProgram(const std::string& folder, const Environment& environment,
                             const std::string& program, const std::vector<std::string>& args) {
  std::string command;
  for (const auto& [name, value] : environment) command += name + "=" + ShellQuoted(value) + " ";
  command += ShellQuoted(program);
  for (const std::string& a : args) command += " " + ShellQuoted(a);
  return RunInFolder(folder, command);
}

#endif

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
