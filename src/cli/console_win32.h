// The standard output and error of t310fix on Windows. A console gets UTF-16
// text through WriteConsoleW, so that any name shows whatever the console's
// code page; a file or pipe gets the UTF-8 bytes. Both get CR LF line ends.
#pragma once

#include <windows.h>

#include <streambuf>
#include <string>

namespace t310 {

class ConsoleOutput final : public std::streambuf {
 public:
  explicit ConsoleOutput(DWORD which);  // STD_OUTPUT_HANDLE or STD_ERROR_HANDLE
  ~ConsoleOutput() override;

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  // Writes what is pending but a trailing incomplete UTF-8 sequence.
  bool Flush(bool all);
  bool WriteBytes(const std::string& bytes);

  HANDLE handle_;
  bool console_ = false;
  bool failed_ = false;
  std::string pending_;
};

}  // namespace t310
