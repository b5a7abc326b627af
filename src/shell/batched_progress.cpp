/*
 * Buffers a run's captions and echo lines and passes them to the display in batches. The setters
 * record the latest state and call FlushIfDue, which reads the clock; Flush then shows captions in
 * label order, the lines as one text, and last calls BatchShown. There is no timer, so what waits
 * is shown only by a later call or by the destructor.
 */
#include "batched_progress.h"

#include "form_dialogs.h"
#include "form_texts.h"
#include "number_format.h"

namespace t310 {

// lastFlush_ is set by calling clock_, so clock_ must stay declared before it in the class.
BatchedProgress::BatchedProgress(ProgressDisplay& display, FormDialogs& dialogs,
                                 std::chrono::milliseconds interval, Clock clock)
    : display_(display),
      dialogs_(dialogs),
      interval_(interval),
      clock_(std::move(clock)),
      lastFlush_(clock_()) {}

BatchedProgress::~BatchedProgress() {
  Flush();
}

void BatchedProgress::SetLabel(ProgressLabel label, std::string_view caption) {
  const int i = static_cast<int>(label);
  pendingCaptions_[i].assign(caption);
  counted_[i] = false;
  captionPending_[i] = true;
  FlushIfDue();
}

void BatchedProgress::SetCount(ProgressLabel label, std::string_view caption, int count) {
  const int i = static_cast<int>(label);
  if (pendingCaptions_[i] != caption) pendingCaptions_[i].assign(caption);
  pendingCounts_[i] = count;
  counted_[i] = true;
  captionPending_[i] = true;
  FlushIfDue();
}

void BatchedProgress::AppendLine(std::string_view line) {
  // The count decides, not the text: an empty first line followed by "a" must give "\na".
  if (pendingLineCount_ > 0) pendingLines_ += '\n';
  pendingLines_ += line;
  ++pendingLineCount_;
  FlushIfDue();
}

void BatchedProgress::Warn(const RunWarning& warning) {
  Flush();
  dialogs_.ShowWarning(warning.Text);
}

void BatchedProgress::ReportIoError(int code) {
  Flush();
  dialogs_.ShowError(IoErrorReport(code));
}

void BatchedProgress::FlushIfDue() {
  if (interval_.count() == 0 || clock_() - lastFlush_ >= interval_) Flush();
}

void BatchedProgress::Flush() {
  // Restarts the interval even when nothing waits, so the next update may wait a full one.
  lastFlush_ = clock_();
  const bool anyCaption = captionPending_[0] || captionPending_[1] || captionPending_[2];
  if (pendingLineCount_ == 0 && !anyCaption) return;
  ++flushes_;
  for (int i = 0; i < 3; ++i) {
    if (!captionPending_[i]) continue;
    if (counted_[i]) {
      shownCount_.assign(pendingCaptions_[i]);
      AppendInteger(shownCount_, pendingCounts_[i]);
      display_.ShowCaption(static_cast<ProgressLabel>(i), shownCount_);
    } else {
      display_.ShowCaption(static_cast<ProgressLabel>(i), pendingCaptions_[i]);
    }
    captionPending_[i] = false;
  }
  if (pendingLineCount_ > 0) {
    display_.AppendLines(pendingLines_);
    pendingLines_.clear();
    pendingLineCount_ = 0;
  }
  display_.BatchShown();
}

}  // namespace t310
