// What a terminal shows of what a program wrote to it, for tests of the
// line t310fix draws and erases in place.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace t310::test {

// What a terminal shows of text once it is written: a carriage return goes
// back to the line's start and what follows overwrites it; trailing blanks
// of a line are nothing to see.
inline std::string OnTerminal(std::string_view text) {
  std::string shown;
  std::string line;
  std::size_t column = 0;
  const auto endLine = [&] {
    line.erase(line.find_last_not_of(' ') + 1);
    shown += line;
    line.clear();
    column = 0;
  };
  for (const char c : text) {
    if (c == '\r') {
      column = 0;
    } else if (c == '\n') {
      endLine();
      shown += '\n';
    } else {
      if (column < line.size()) {
        line[column] = c;
      } else {
        line += c;
      }
      ++column;
    }
  }
  endLine();
  return shown;
}

}  // namespace t310::test
