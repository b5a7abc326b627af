// The main window's taskbar button as a batch's progress bar, through
// Windows' ITaskbarList3 (Windows 7 and later): the files done of all, held
// (yellow) while a box waits for the user, red once a file was refused or
// failed, and nothing once the batch has ended (form_batch.h's BatchStatus
// says which). Where the interface is missing the button shows nothing and
// the window works as before.
#pragma once

#include <windows.h>

#include "form_batch.h"

struct ITaskbarList3;

namespace t310::win32 {

// The seam the window shows a batch's progress through; tests put their own
// in its place.
class TaskbarButton {
 public:
  virtual ~TaskbarButton() = default;
  // Shows state, and done of total where there is a value to show, on the
  // taskbar button of the top-level window hwnd.
  virtual void Show(HWND hwnd, TaskbarState state, unsigned long long done,
                    unsigned long long total) = 0;
};

class TaskbarProgress final : public TaskbarButton {
 public:
  TaskbarProgress();
  ~TaskbarProgress() override;
  TaskbarProgress(const TaskbarProgress&) = delete;
  TaskbarProgress& operator=(const TaskbarProgress&) = delete;

  void Show(HWND hwnd, TaskbarState state, unsigned long long done,
            unsigned long long total) override;

  // Whether Windows gave the interface and accepted every call so far.
  bool Working() const { return list_ != nullptr && !failed_; }

 private:
  bool comStarted_ = false;
  ITaskbarList3* list_ = nullptr;
  bool failed_ = false;
  // What the button shows now: calls that change nothing are not made.
  HWND shownOn_ = nullptr;
  TaskbarState shown_ = TaskbarState::None;
  unsigned long long shownDone_ = 0;
};

}  // namespace t310::win32
