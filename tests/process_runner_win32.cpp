/*
 * Starts programs with CreateProcessW and gathers what they write and how they end. RunProgram
 * builds an environment block, has StartProgram launch the child with a pipe for output and a file
 * for errors, drains the pipe, waits for the exit and then reads the file. Text reaches the
 * Windows calls as UTF-16 through Wide, and arguments also pass through QuotedArgument.
 */
#include <algorithm>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <iterator>

#include "process_runner.h"
#include "process_runner_win32.h"

namespace t310::test {

int ProcessId() {
  return static_cast<int>(::GetCurrentProcessId());
}

std::filesystem::path PathOf(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8Of(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

bool FileNameAllowed(std::string_view name) {
  return std::none_of(name.begin(), name.end(), [](char c) {
    // The cast keeps UTF-8 bytes from 0x80 up from comparing as negative, which would make them
    // control characters. A null is caught by the first test; strchr would match its own
    // terminator.
    return static_cast<unsigned char>(c) < 0x20 || std::strchr("<>:\"/\\|?*", c) != nullptr;
  });
}

std::wstring Wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  // The first call only measures. The length is passed explicitly, so n counts no terminator.
  const int n =
      ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  return wide;
}

std::wstring QuotedArgument(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring quoted = L"\"";
  // Backslashes are held back until the next character is known: before a quote, \" becomes \\\",
  // while \x stays \x.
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

std::string WithLfLineEnds(std::string text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only a CR directly before an LF is dropped: CR CR LF becomes CR LF.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out.push_back(text[i]);
  }
  return out;
}

HANDLE StartProgram(const std::string& program, const std::vector<std::string>& args,
                    const std::string& folder, HANDLE out, HANDLE err, DWORD flags,
                    wchar_t* environment) {
  std::wstring line = QuotedArgument(Wide(program));
  for (const std::string& a : args) line += L" " + QuotedArgument(Wide(a));
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  // Reading the null device gives end of file at once, so a child that reads its input does not
  // wait.
  HANDLE in = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                            OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = in;
  start.hStdOutput = out;
  start.hStdError = err;
  PROCESS_INFORMATION process{};
  // Without this flag CreateProcessW would read the UTF-16 block as ANSI text.
  if (environment != nullptr) flags |= CREATE_UNICODE_ENVIRONMENT;
  // The command line is passed as a writable buffer because CreateProcessW may modify it. Handle
  // inheritance must be on for the child to receive the three standard handles.
  const BOOL started = ::CreateProcessW(Wide(program).c_str(), line.data(), nullptr, nullptr, TRUE,
                                        flags, environment, Wide(folder).c_str(), &start, &process);
  ::CloseHandle(in);
  if (!started) return nullptr;
  ::CloseHandle(process.hThread);
  return process.hProcess;
}

ProgramRun RunProgram(const std::string& folder, const Environment& environment,
                      const std::string& program, const std::vector<std::string>& args) {
  ProgramRun run;
  // This process's variables, less those the caller sets, then the caller's.
  std::wstring block;
  if (wchar_t* strings = ::GetEnvironmentStringsW()) {
    for (const wchar_t* v = strings; *v != L'\0'; v += std::wcslen(v) + 1) {
      const std::wstring entry(v);
      // The search starts at 1 because entries such as =C:=C:\work begin with an equals sign; that
      // one's name is =C:.
      const std::wstring name = entry.substr(0, entry.find(L'=', 1));
      bool replaced = false;
      for (const auto& [n, value] : environment) {
        // Variable names ignore case on Windows, so a caller's PATH replaces an inherited Path.
        replaced = replaced || ::lstrcmpiW(Wide(n).c_str(), name.c_str()) == 0;
      }
      if (!replaced) block.append(entry).push_back(L'\0');
    }
    ::FreeEnvironmentStringsW(strings);
  }
  for (const auto& [name, value] : environment) {
    block.append(Wide(name + "=" + value)).push_back(L'\0');
  }
  // An empty string ends the block.
  block.push_back(L'\0');

  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE outRead = nullptr;
  HANDLE outWrite = nullptr;
  // Both ends start inheritable; the read end is then withdrawn, so the child gets only the write
  // end.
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
    // The loop ends when the last write end closes, which is why this process closed its own copy
    // first. Waiting before draining could hang on a full pipe.
    for (DWORD got; ::ReadFile(outRead, buf, sizeof buf, &got, nullptr) && got > 0;) {
      run.out.append(buf, got);
    }
    ::WaitForSingleObject(process, INFINITE);
    DWORD code = 0;
    // Codes above INT_MAX turn negative: 0xC0000005 gives -1073741819.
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

HANDLE InheritableFile(const std::string& path, DWORD disposition) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  // Failure gives INVALID_HANDLE_VALUE, not nullptr; an opened handle is the caller's to close.
  return ::CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       &inherit, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

DWORD WaitForExit(HANDLE process) {
  ::WaitForSingleObject(process, INFINITE);
  DWORD code = 0;
  ::GetExitCodeProcess(process, &code);
  ::CloseHandle(process);
  return code;
}

}  // namespace t310::test
