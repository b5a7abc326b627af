// The progress line t310fix draws on its standard error while a batch runs
// there on a terminal: "37 of 300 files done, 0:42 elapsed, about 4:58
// left", redrawn in place (a carriage return, no line break) as files end,
// at most ten times a second, and erased (blanks, then a carriage return)
// before any other output reaches the terminal and at the end, so that what
// the user reads and copies afterwards is what t310fix prints without it.
// The caller holds its output lock around every call.
#pragma once

#include <chrono>
#include <functional>
#include <ostream>
#include <string>

namespace t310 {

// Where t310fix's output goes, as its main() finds it.
struct Terminal {
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  bool errIsTerminal = false;  // standard error is a terminal (a console)
  bool outIsTerminal = false;  // standard output is one too
  int width = 80;              // columns of the terminal
  Clock clock = std::chrono::steady_clock::now;
};

// At most this often the line is drawn anew.
inline constexpr std::chrono::milliseconds kProgressLineInterval{100};

// "37 of 300 files done, 0:42 elapsed, about 4:58 left", the time left
// once it can be estimated (TimeLeft()).
std::string ProgressLineText(int ended, int total, std::chrono::steady_clock::duration elapsed);

class ProgressLine {
 public:
  ProgressLine(std::ostream& err, const Terminal& terminal, int total);

  // A file has ended: ended files of all are. Draws when due.
  void FileEnded(int ended);
  // Erases the line before something is written to the standard error, or
  // to the standard output when that is the terminal too (toErr false).
  void BeforeOutput(bool toErr);
  // Erases the line for good.
  void End();

 private:
  void Draw();
  void Erase();

  std::ostream& err_;
  Terminal terminal_;
  int total_;
  int ended_ = 0;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point drawnAt_{};
  std::size_t shown_ = 0;  // characters of the line on the screen now
  bool finished_ = false;
};

}  // namespace t310
