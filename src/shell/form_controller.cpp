#include "form_controller.h"

#include <cctype>
#include <exception>
#include <new>
#include <utility>

#include "form_dialogs.h"
#include "form_texts.h"

namespace t310 {
namespace {

// A batch's file keeps what its boxes would say instead of showing them.
class CollectedBoxes : public FormDialogs {
 public:
  explicit CollectedBoxes(std::vector<std::string>& texts) : texts_(texts) {}
  std::vector<std::string> ChooseDataFiles() override { return {}; }
  void ShowWarning(std::string_view message) override { texts_.emplace_back(message); }
  void ShowError(std::string_view message) override { texts_.emplace_back(message); }
  void ShowAbout(std::string_view, std::string_view) override {}

 private:
  std::vector<std::string>& texts_;
};

std::string JoinedLines(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += '\n';
    text += lines[i];
  }
  return text;
}

}  // namespace

FormController::FormController(FormView& view, FormDialogs& dialogs, TimeSettings time, Env* env)
    : view_(view), dialogs_(dialogs), time_(std::move(time)), env_(env) {
  const RegionalSettings user = CaptureRegionalSettings();
  listSeparator_ = user.ListSeparator;
  outputFormat_ = CorrectedFileFormat();
  screen_ = user;
  engine_ = std::make_unique<RepairEngine>(env, outputFormat_);
}

FormController::~FormController() = default;

void FormController::Open() {
  if (Busy()) return;
  const std::vector<std::string> paths = dialogs_.ChooseDataFiles();
  if (paths.size() == 1) {
    ProcessFile(paths.front());
  } else if (!paths.empty()) {
    std::vector<BatchItem> items;
    for (const std::string& path : paths) items.push_back({path});
    QueueItems(std::move(items));
    RunQueuedFiles();
  }
}

void FormController::StopBatch() {
  if (!CommandEnabled(FormCommand::Stop)) return;
  FormBatch& batch = queued_.front();
  batch.NotRun += static_cast<int>(batch.Waiting.size());
  batch.Waiting.clear();
  batch.Stopped = true;
  view_.CommandsChanged();
}

bool FormController::CommandEnabled(FormCommand command) const {
  switch (command) {
    case FormCommand::Open:
      return !Busy();
    case FormCommand::Stop: {
      const FormBatch* batch = RunningBatch();
      return batch != nullptr && !batch->Waiting.empty();
    }
    case FormCommand::Repetitions:
      return !running_ && lastRepair_ != nullptr;
    case FormCommand::Exit:
    case FormCommand::About:
      return true;
  }
  return true;
}

const FormBatch* FormController::RunningBatch() const {
  if (queued_.empty()) return nullptr;
  const FormBatch& front = queued_.front();
  return front.IsBatch && front.Started() ? &front : nullptr;
}

bool FormController::HasQueuedFiles() const {
  for (const FormBatch& batch : queued_) {
    if (!batch.Waiting.empty()) return true;
  }
  return false;
}

bool FormController::ProcessFile(const std::string& path) {
  if (Busy()) return false;
  runStartsCommand_ = true;
  RunFile(path, nullptr);
  return true;
}

bool FormController::RunFile(const std::string& path, std::vector<std::string>* reasons) {
  running_ = true;
  view_.CommandsChanged();
  view_.RunStarting();
  // The engine hands over what the run found only once it is done.
  auto details = std::make_shared<RepairDetails>();
  {
    std::vector<std::string> collected;
    CollectedBoxes collector(collected);
    FormDialogs& boxes = reasons != nullptr ? static_cast<FormDialogs&>(collector) : dialogs_;
    BatchedProgress progress(view_, boxes, interval_);
    const EchoSettings echo{listSeparator_, screen_, time_};
    try {
      lastResult_ = engine_->ProcessFile(path, echo, progress, details.get());
    } catch (const std::bad_alloc&) {
      lastResult_ = RunResult{};
      lastResult_.Outcome = RunOutcome::Failed;
      lastResult_.Reason = RunReason::NotEnoughMemory;
      progress.Flush();
      boxes.ShowError(kOutOfMemoryReport);
    } catch (const std::exception& e) {
      lastResult_ = RunResult{};
      lastResult_.Outcome = RunOutcome::Failed;
      progress.Flush();
      boxes.ShowError(e.what());
    }
    if (reasons != nullptr) *reasons = std::move(collected);
  }
  if (lastResult_.Outcome == RunOutcome::Done) lastRepair_ = std::move(details);
  running_ = false;
  view_.RunEnded();
  view_.CommandsChanged();
  if (CloseIfAsked()) return false;
  if (drainAfterRun_) {
    drainAfterRun_ = false;
    RunQueuedFiles();
  }
  return true;
}

bool FormController::CloseIfAsked() {
  if (!closeAfterRun_) return false;
  closeAfterRun_ = false;
  drainAfterRun_ = false;
  queued_.clear();
  // The close the window sends itself now must find nothing in its way.
  draining_ = false;
  view_.CloseNow();
  return true;
}

bool FormController::QueueFiles(const std::vector<std::string>& paths) {
  return QueueItems(CollectDataFiles(paths, NamedFiles::AsGiven, env_));
}

bool FormController::QueueItems(std::vector<BatchItem> items) {
  if (items.empty()) return false;
  const bool idle = !HasQueuedFiles() && !running_ && !draining_;
  const int count = static_cast<int>(items.size());
  if (!queued_.empty() && queued_.back().IsBatch && !queued_.back().Stopped) {
    // Joins the batch that is running or waiting.
    FormBatch& batch = queued_.back();
    for (BatchItem& item : items) batch.Waiting.push_back(std::move(item));
    batch.Total += count;
    if (batch.Started()) {
      view_.ShowTitle(FormTitle(batch.Position, batch.Total));
      view_.CommandsChanged();
    }
  } else {
    FormBatch batch;
    batch.Waiting.assign(std::make_move_iterator(items.begin()),
                         std::make_move_iterator(items.end()));
    batch.IsBatch = count > 1;
    batch.Total = count;
    queued_.push_back(std::move(batch));
  }
  if (running_ && !draining_) drainAfterRun_ = true;
  return idle;
}

bool FormController::RunQueuedFiles() {
  if (running_ || draining_) {
    if (!draining_ && HasQueuedFiles()) drainAfterRun_ = true;
    return false;
  }
  draining_ = true;
  while (!queued_.empty()) {
    FormBatch& front = queued_.front();
    if (front.Waiting.empty()) {
      FormBatch ended = std::move(front);
      queued_.pop_front();
      if (ended.IsBatch && ended.Started()) EndBatch(ended);
      if (CloseIfAsked()) break;
      continue;
    }
    const BatchItem item = std::move(front.Waiting.front());
    front.Waiting.pop_front();
    if (!front.IsBatch) {
      if (item.ErrorCode != 0) {
        dialogs_.ShowError(item.Path + ": " + IoErrorReport(item.ErrorCode));
        if (CloseIfAsked()) break;
      } else {
        runStartsCommand_ = true;
        if (!RunFile(item.Path, nullptr)) break;
      }
      continue;
    }
    if (!RunBatchItem(front, item)) break;
    if (!queued_.empty() && !queued_.front().Waiting.empty()) {
      betweenFiles_ = true;
      view_.BetweenFiles();
      betweenFiles_ = false;
      if (CloseIfAsked()) break;
    }
  }
  draining_ = false;
  view_.CommandsChanged();
  return true;
}

bool FormController::RunNextOfBatch() {
  if (!betweenFiles_ || running_ || queued_.empty()) return false;
  FormBatch& batch = queued_.front();
  if (!batch.IsBatch || batch.Waiting.empty()) return false;
  const BatchItem item = std::move(batch.Waiting.front());
  batch.Waiting.pop_front();
  // A close during the run has dropped the batch with the queue.
  if (!RunBatchItem(batch, item)) return false;
  return !queued_.empty() && !queued_.front().Waiting.empty();
}

bool FormController::RunBatchItem(FormBatch& batch, const BatchItem& item) {
  ++batch.Position;
  if (batch.Position == 1) batchRuns_ = 0;
  view_.ShowTitle(FormTitle(batch.Position, batch.Total));
  if (item.ErrorCode != 0) {
    CountUnreadFolder(batch, item);
    view_.CommandsChanged();
    return true;
  }
  std::vector<std::string> reasons;
  runStartsCommand_ = batchRuns_++ == 0;
  // A close during the run has dropped the batch with the queue.
  if (!RunFile(item.Path, &reasons)) return false;
  CountRun(batch, item.Path, lastResult_, std::move(reasons));
  return true;
}

void FormController::EndBatch(const FormBatch& batch) {
  view_.AppendLines(JoinedLines(BatchEndLines(batch)));
  view_.ShowTitle(FormTitle(0, 0));
  view_.CommandsChanged();
  if (!batch.Problems.empty()) dialogs_.ShowWarning(BatchBoxText(batch));
}

bool FormController::CloseRequested() {
  if (Busy()) {
    closeAfterRun_ = true;
    return false;
  }
  queued_.clear();
  return true;
}

void FormController::SettingsChanged() {
  screen_ = CaptureRegionalSettings();
}

std::vector<BatchItem> DroppedFiles(const std::vector<std::string>& paths,
                                    const std::function<bool(const std::string&)>& isRegularFile,
                                    Env* env) {
  std::vector<BatchItem> files;
  for (BatchItem& item : CollectDataFiles(paths, NamedFiles::DataFiles, env)) {
    if (item.ErrorCode != 0 || isRegularFile(item.Path)) files.push_back(std::move(item));
  }
  return files;
}

}  // namespace t310
