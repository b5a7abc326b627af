/*
 * Buffers stream output for a Windows standard handle and turns line ends into CR LF on the way.
 * Characters gather in pending_ until it reaches kFlushAt, the stream is flushed or the object is
 * destroyed; Flush() then hands them to WriteBytes(), which writes UTF-16 to a console and the
 * bytes as they are to a file or pipe. A failed write sets failed_, which is not cleared again, so
 * later output is refused.
 */
#include "console_win32.h"

#include "wide_text_win32.h"

namespace t310 {
namespace {

constexpr std::size_t kFlushAt = 64 * 1024;

// Bytes at the end of text that begin a UTF-8 sequence not yet complete.
std::size_t IncompleteTail(const std::string& text) {
  const std::size_t n = text.size();
  for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
    const auto c = static_cast<unsigned char>(text[n - back]);
    if ((c & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    // With text ending in E2 82, back = 2 reaches the lead byte E2, whose length 3 exceeds 2, so
    // both bytes are held back.
    const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    return length > back ? back : 0;
  }
  return 0;
}

}  // namespace

ConsoleOutput::ConsoleOutput(DWORD which) : handle_(::GetStdHandle(which)) {
  DWORD mode = 0;
  // GetConsoleMode() fails for a file or pipe, which leaves console_ false and selects
  // WriteFile().
  console_ = handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE &&
             ::GetConsoleMode(handle_, &mode) != 0;
}

ConsoleOutput::~ConsoleOutput() {
  Flush(true);
}

ConsoleOutput::int_type ConsoleOutput::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char ch = traits_type::to_char_type(c);
  return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
}

std::streamsize ConsoleOutput::xsputn(const char* s, std::streamsize n) {
  if (failed_) return 0;
  for (std::streamsize i = 0; i < n; ++i) {
    if (s[i] == '\n') pending_.push_back('\r');
    pending_.push_back(s[i]);
  }
  if (pending_.size() >= kFlushAt && !Flush(false)) return 0;
  return n;
}

int ConsoleOutput::sync() {
  return Flush(true) ? 0 : -1;
}

bool ConsoleOutput::Flush(bool all) {
  if (failed_) return false;
  const std::size_t keep = all ? 0 : IncompleteTail(pending_);
  std::string bytes = pending_.substr(0, pending_.size() - keep);
  // Removed before the write, so a failed write drops these bytes; a held-back tail stays in front
  // of the next output.
  pending_.erase(0, pending_.size() - keep);
  if (!bytes.empty() && !WriteBytes(bytes)) failed_ = true;
  return !failed_;
}

bool ConsoleOutput::WriteBytes(const std::string& bytes) {
  if (handle_ == nullptr || handle_ == INVALID_HANDLE_VALUE) return false;
  if (console_) {
    const std::wstring wide = [&bytes] {
      std::wstring w;
      if (WideFromUtf8(bytes, &w)) return w;
      // Not UTF-8 (a name that was never text): shown byte by byte.
      return std::wstring(bytes.begin(), bytes.end());
    }();
    const wchar_t* at = wide.data();
    for (std::size_t left = wide.size(); left > 0;) {
      DWORD written = 0;
      const DWORD chunk = left > 16384 ? 16384 : static_cast<DWORD>(left);
      if (!::WriteConsoleW(handle_, at, chunk, &written, nullptr) || written == 0) return false;
      at += written;
      left -= written;
    }
    return true;
  }
  const char* at = bytes.data();
  for (std::size_t left = bytes.size(); left > 0;) {
    DWORD written = 0;
    const DWORD chunk = left > (1u << 20) ? (1u << 20) : static_cast<DWORD>(left);
    // A success that wrote nothing counts as a failure, since left would not shrink and the loop
    // could run forever.
    if (!::WriteFile(handle_, at, chunk, &written, nullptr) || written == 0) return false;
    at += written;
    left -= written;
  }
  return true;
}

}  // namespace t310
