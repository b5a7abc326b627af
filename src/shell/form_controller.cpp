#include "form_controller.h"

#include <cctype>
#include <exception>
#include <new>
#include <utility>

#include "form_dialogs.h"
#include "form_texts.h"

namespace t310 {

FormController::FormController(FormView& view, FormDialogs& dialogs, TimeSettings time, Env* env)
    : view_(view), dialogs_(dialogs), time_(std::move(time)) {
  const RegionalSettings user = CaptureRegionalSettings();
  listSeparator_ = user.ListSeparator;
  outputFormat_ = CorrectedFileFormat();
  screen_ = user;
  engine_ = std::make_unique<RepairEngine>(env, outputFormat_);
}

FormController::~FormController() = default;

void FormController::Open() {
  if (running_) return;
  if (const std::optional<std::string> path = dialogs_.ChooseDataFile()) ProcessFile(*path);
}

bool FormController::ProcessFile(const std::string& path) {
  if (running_) return false;
  running_ = true;
  view_.RunStarting();
  // The engine hands over what the run found only once it is done.
  auto details = std::make_shared<RepairDetails>();
  {
    BatchedProgress progress(view_, dialogs_, interval_);
    const EchoSettings echo{listSeparator_, screen_, time_};
    try {
      lastResult_ = engine_->ProcessFile(path, echo, progress, details.get());
    } catch (const std::bad_alloc&) {
      lastResult_ = RunResult{};
      lastResult_.Outcome = RunOutcome::Failed;
      lastResult_.Reason = RunReason::NotEnoughMemory;
      progress.Flush();
      dialogs_.ShowError(kOutOfMemoryReport);
    } catch (const std::exception& e) {
      lastResult_ = RunResult{};
      lastResult_.Outcome = RunOutcome::Failed;
      progress.Flush();
      dialogs_.ShowError(e.what());
    }
  }
  if (lastResult_.Outcome == RunOutcome::Done) lastRepair_ = std::move(details);
  running_ = false;
  view_.RunEnded();
  if (closeAfterRun_) {
    closeAfterRun_ = false;
    drainAfterRun_ = false;
    queued_.clear();
    view_.CloseNow();
  } else if (drainAfterRun_) {
    drainAfterRun_ = false;
    RunQueuedFiles();
  }
  return true;
}

bool FormController::QueueFiles(const std::vector<std::string>& paths) {
  if (paths.empty()) return false;
  const bool idle = queued_.empty() && !running_ && !draining_;
  queued_.insert(queued_.end(), paths.begin(), paths.end());
  if (running_ && !draining_) drainAfterRun_ = true;
  return idle;
}

bool FormController::RunQueuedFiles() {
  if (running_ || draining_) {
    if (!draining_ && !queued_.empty()) drainAfterRun_ = true;
    return false;
  }
  draining_ = true;
  while (!queued_.empty()) {
    const std::string path = std::move(queued_.front());
    queued_.pop_front();
    ProcessFile(path);
  }
  draining_ = false;
  return true;
}

bool FormController::CloseRequested() {
  if (running_) {
    closeAfterRun_ = true;
    return false;
  }
  queued_.clear();
  return true;
}

void FormController::SettingsChanged() {
  screen_ = CaptureRegionalSettings();
}

std::vector<std::string> DataFilesAmong(
    const std::vector<std::string>& paths,
    const std::function<bool(const std::string&)>& isRegularFile) {
  std::vector<std::string> files;
  for (const std::string& path : paths) {
    if (IsDataFileName(path) && isRegularFile(path)) files.push_back(path);
  }
  return files;
}

}  // namespace t310
