/*
 * Keeps one status line on a stream by returning to column one, writing over it and padding with
 * blanks. Draw() and Erase() share shown_, the length now on the screen, to know how much to
 * cover. The constructor draws at once; after End(), FileEnded() draws nothing more.
 */
#include "progress_line.h"

#include <algorithm>

#include "batch_timing.h"

namespace t310 {

std::string ProgressLineText(int ended, int total, std::chrono::steady_clock::duration elapsed) {
  std::string text = std::to_string(ended) + " of " + std::to_string(total) + " files done, " +
                     ClockText(std::chrono::duration_cast<std::chrono::seconds>(elapsed)) +
                     " elapsed";
  // Only whole files count as work done here: 10 of 40 after 20 s leaves 60 s, shown as "1:00".
  if (const auto left = TimeLeft(ended, ended, total, elapsed)) {
    text += ", about " + ClockText(*left) + " left";
  }
  return text;
}

ProgressLine::ProgressLine(std::ostream& err, const Terminal& terminal, int total)
    : err_(err), terminal_(terminal), total_(total), start_(terminal_.clock()) {
  Draw();
}

void ProgressLine::FileEnded(int ended) {
  ended_ = ended;
  // The count is stored before this test, so the next draw shows it even when this one is skipped.
  if (finished_ || terminal_.clock() - drawnAt_ < kProgressLineInterval) return;
  Draw();
}

void ProgressLine::BeforeOutput(bool toErr) {
  if (toErr || terminal_.outIsTerminal) Erase();
}

void ProgressLine::End() {
  Erase();
  finished_ = true;
}

void ProgressLine::Draw() {
  const auto now = terminal_.clock();
  drawnAt_ = now;
  std::string text = ProgressLineText(ended_, total_, now - start_);
  // One column short of the width: a line that fills it wraps on some
  // terminals, and a carriage return would then go back to its second row.
  const std::size_t room = static_cast<std::size_t>(std::max(terminal_.width, 2) - 1);
  if (text.size() > room) text.resize(room);
  const std::size_t blanks = shown_ > text.size() ? shown_ - text.size() : 0;
  err_ << '\r' << text << std::string(blanks, ' ');
  // The blanks leave the cursor beyond the text; writing the text again brings it back to the
  // text's end.
  if (blanks > 0) err_ << '\r' << text;
  err_.flush();
  shown_ = text.size();
}

void ProgressLine::Erase() {
  if (shown_ == 0) return;
  err_ << '\r' << std::string(shown_, ' ') << '\r';
  err_.flush();
  shown_ = 0;
}

}  // namespace t310
