// Shows a repair run's progress on a window: captions on the three labels,
// echo lines in the text box, warnings and error reports in modal boxes.
//
// The run blocks the event loop, so every update has to paint by itself, and
// painting once per line makes a max-size file take seconds (much longer in
// an edit control that re-wraps its text). BatchedProgress collects lines and
// captions and hands them to the display together at most once per interval,
// before any box, and when the run ends; after each batch the window may
// answer its event queue. What the display shows in the end is exactly what
// updating on every call shows; an interval of zero does that.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "progress.h"

namespace t310 {

class FormDialogs;

// How long the window collects echo lines and captions before it paints them:
// about one frame of a 60 Hz screen, so that the counts still run smoothly
// while painting takes little of a run's time.
inline constexpr std::chrono::milliseconds kEchoPaintInterval{16};

// The window's side of the progress display.
class ProgressDisplay {
 public:
  virtual ~ProgressDisplay() = default;
  // Shows caption on the label (sized to it) and paints the label.
  virtual void ShowCaption(ProgressLabel label, std::string_view caption) = 0;
  // Appends lines, separated by '\n', below the text box's text; the first
  // starts a line of its own unless the box has never had a line. Brings the
  // newest line into view and paints the box. A selection the user made
  // stays as it was.
  virtual void AppendLines(std::string_view lines) = 0;
  // A batch has been shown. A window may answer here what its system sent it
  // meanwhile (a drop, an expose, a resize), holding the user's input back
  // until the run has ended; the run goes on when this returns, so nothing
  // answered here may start another run or end the window.
  virtual void BatchShown() {}
};

class BatchedProgress : public Progress {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  BatchedProgress(ProgressDisplay& display, FormDialogs& dialogs,
                  std::chrono::milliseconds interval = kEchoPaintInterval,
                  Clock clock = std::chrono::steady_clock::now);
  ~BatchedProgress() override;

  void SetLabel(ProgressLabel label, std::string_view caption) override;
  // Keeps caption and count; their text is built only when it is shown.
  void SetCount(ProgressLabel label, std::string_view caption, int count) override;
  void AppendLine(std::string_view line) override;
  void Warn(const RunWarning& warning) override;
  void ReportIoError(int code) override;

  // Shows everything collected so far.
  void Flush();
  // How many times something was shown, for tests and benchmarks.
  int Flushes() const { return flushes_; }

 private:
  void FlushIfDue();

  ProgressDisplay& display_;
  FormDialogs& dialogs_;
  std::chrono::milliseconds interval_;
  Clock clock_;
  std::chrono::steady_clock::time_point lastFlush_;
  std::string pendingLines_;
  int pendingLineCount_ = 0;
  // By label: the caption to show, followed by pendingCounts_ when counted.
  std::string pendingCaptions_[3];
  int pendingCounts_[3] = {0, 0, 0};
  bool counted_[3] = {false, false, false};
  bool captionPending_[3] = {false, false, false};
  std::string shownCount_;  // the text of a counted caption, built to show it
  int flushes_ = 0;
};

}  // namespace t310
