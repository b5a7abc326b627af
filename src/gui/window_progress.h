// Shows a repair run's progress on the window: captions on the three labels,
// echo lines in the text box, warnings and error reports in modal boxes.
//
// The run blocks the event loop, so every update has to paint by itself.
// Painting once per line makes a max-size file take seconds; this class
// collects lines and captions and shows them together at most once per
// interval (and before any box, and when the run ends). The text, captions
// and scroll position it leaves are exactly those of updating on every call;
// an interval of zero does that.
#pragma once

#include <QString>
#include <chrono>
#include <functional>
#include <string_view>

#include "progress.h"

class QLabel;
class QPlainTextEdit;
class QWidget;

namespace t310 {

class Dialogs;

// How long the window collects echo lines and captions before it paints them:
// about one frame of a 60 Hz screen, so that the counts still run smoothly
// while painting takes little of a run's time.
inline constexpr std::chrono::milliseconds kEchoPaintInterval{16};

// Text from a data file for the screen: UTF-8 where it is valid, else one
// character per byte, so that no byte sequence is lost or rejected.
QString ScreenText(std::string_view bytes);

// Appends lines to a text box the way the window does: each line a paragraph
// of its own, also when the box or a line is empty.
class TextBoxAppender {
 public:
  explicit TextBoxAppender(QPlainTextEdit* box) : box_(box) {}
  // Appends lines (separated by '\n'); the first starts a new paragraph unless
  // nothing was appended to the box before.
  void Append(const QString& lines);
  // Moves the view so that the newest line shows.
  void ShowNewest();

 private:
  QPlainTextEdit* box_;
};

class WindowProgress : public Progress {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  struct Widgets {
    QWidget* window;  // parent of the boxes
    QLabel* nameLabel;
    QLabel* repLinesLabel;
    QLabel* dataLinesLabel;
    QPlainTextEdit* summaryData;
    Dialogs* dialogs;
  };

  explicit WindowProgress(const Widgets& widgets,
                          std::chrono::milliseconds interval = kEchoPaintInterval,
                          Clock clock = std::chrono::steady_clock::now);
  ~WindowProgress() override;

  void SetLabel(ProgressLabel label, std::string_view caption) override;
  void AppendLine(std::string_view line) override;
  void Warn(std::string_view message) override;
  void ReportIoError(int code) override;

  // Shows everything collected so far and paints it.
  void Flush();
  // How many times something was shown, for tests and benchmarks.
  int Flushes() const { return flushes_; }

 private:
  void FlushIfDue();
  QLabel* LabelOf(ProgressLabel label) const;

  Widgets widgets_;
  std::chrono::milliseconds interval_;
  Clock clock_;
  std::chrono::steady_clock::time_point lastFlush_;
  QString pendingLines_;
  int pendingLineCount_ = 0;
  QString pendingCaptions_[3];
  bool captionPending_[3] = {false, false, false};
  int flushes_ = 0;
};

}  // namespace t310
