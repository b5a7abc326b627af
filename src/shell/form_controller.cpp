/*
 * Carries out the main window's commands: it runs files one at a time through a single engine and
 * reports to the view. Given paths become batches in queued_; RunQueuedFiles() takes them from the
 * front, RunBatchItem() or RunFile() runs each file, and EndBatch() closes a batch. The view and
 * the dialogs can call back in while this goes on, so running_ and draining_ turn away a nested
 * start, and drainAfterRun_ and closeAfterRun_ remember what has to wait for the file in hand.
 * Once CloseIfAsked() has returned true, references into the queue are dead.
 */
#include "form_controller.h"

#include <exception>
#include <new>
#include <utility>

#include "batch_window.h"
#include "form_dialogs.h"
#include "form_texts.h"
#include "output_file.h"

namespace t310 {
namespace {

// How often the progress display's bars and time left are brought up to
// date while a file runs (each file's start and end shows at once).
constexpr std::chrono::milliseconds kStatusInterval{100};

// A batch's file keeps what its boxes would say instead of showing them.
class CollectedBoxes : public FormDialogs {
 public:
  explicit CollectedBoxes(std::vector<std::string>& texts) : texts_(texts) {}
  std::vector<std::string> ChooseDataFiles() override { return {}; }
  std::vector<std::string> ChooseFilesToCheck() override { return {}; }
  std::optional<std::string> ChooseFolderToCheck() override { return std::nullopt; }
  std::optional<std::string> ChooseTableFile(std::string_view) override { return std::nullopt; }
  void ShowWarning(std::string_view message) override { texts_.emplace_back(message); }
  void ShowError(std::string_view message) override { texts_.emplace_back(message); }
  void ShowAbout(std::string_view, std::string_view) override {}

 protected:
  std::vector<std::string>& texts_;
};

// A single file's boxes are shown, and their texts kept for the line that
// records them.
class ShownBoxes final : public CollectedBoxes {
 public:
  ShownBoxes(FormDialogs& dialogs, std::vector<std::string>& texts)
      : CollectedBoxes(texts), dialogs_(dialogs) {}
  void ShowWarning(std::string_view message) override {
    texts_.emplace_back(message);
    dialogs_.ShowWarning(message);
  }
  void ShowError(std::string_view message) override {
    texts_.emplace_back(message);
    dialogs_.ShowError(message);
  }

 private:
  FormDialogs& dialogs_;
};

// Shows nothing: a row opened again is read without the text box or the
// labels.
class Unshown final : public ProgressDisplay {
 public:
  void ShowCaption(ProgressLabel, std::string_view) override {}
  void AppendLines(std::string_view) override {}
};

std::string JoinedLines(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += '\n';
    text += lines[i];
  }
  return text;
}

FileOutcome ProblemOutcome(RunOutcome outcome) {
  return outcome == RunOutcome::Refused ? FileOutcome::Refused : FileOutcome::Failed;
}

}  // namespace

// What a batch's run shows: the window's display, with the batch's status
// brought up to date whenever a piece of the run has been shown.
class FormController::StatusDisplay final : public ProgressDisplay {
 public:
  explicit StatusDisplay(FormController& controller) : controller_(controller) {}
  void ShowCaption(ProgressLabel label, std::string_view caption) override {
    controller_.view_.ShowCaption(label, caption);
  }
  void AppendLines(std::string_view lines) override { controller_.view_.AppendLines(lines); }
  void BatchShown() override {
    controller_.ShowStatus(false);
    controller_.view_.BatchShown();
  }

 private:
  FormController& controller_;
};

FormController::FormController(FormView& view, FormDialogs& dialogs, TimeSettings time, Env* env)
    : view_(view), dialogs_(dialogs), time_(std::move(time)), env_(env), meter_(env) {
  const RegionalSettings user = CaptureRegionalSettings();
  listSeparator_ = user.ListSeparator;
  outputFormat_ = CorrectedFileFormat();
  screen_ = user;
  // The engine reads through meter_, which is how ShowStatus() learns the part of the file read;
  // outputFormat_ has to be set before it is handed over here.
  engine_ = std::make_unique<RepairEngine>(&meter_, outputFormat_);
}

FormController::~FormController() = default;

void FormController::Open() {
  if (Busy()) return;
  const std::vector<std::string> paths = dialogs_.ChooseDataFiles();
  // One path runs at once as a single file with its own boxes, even with FIXED in its name;
  // several go through the queue.
  if (paths.size() == 1) {
    ProcessFile(paths.front());
  } else if (!paths.empty()) {
    QueueGiven(CollectGivenFiles(paths, NamedFiles::AsGiven, env_));
    RunQueuedFiles();
  }
}

void FormController::Check() {
  if (Busy()) return;
  const std::vector<std::string> paths = dialogs_.ChooseFilesToCheck();
  if (paths.empty()) return;
  QueueGiven(CollectGivenFiles(paths, NamedFiles::AsGiven, env_), BatchKind::Check);
  RunQueuedFiles();
}

void FormController::CheckFolder() {
  if (Busy()) return;
  const std::optional<std::string> folder = dialogs_.ChooseFolderToCheck();
  if (!folder) return;
  // A folder without data files still queues an empty batch, from which RunQueuedFiles() prints a
  // summary.
  QueueGiven(CollectGivenFiles({*folder}, NamedFiles::AsGiven, env_), BatchKind::Check);
  RunQueuedFiles();
}

void FormController::StopBatch() {
  if (!CommandEnabled(FormCommand::Stop)) return;
  StopWaiting(queued_.front());
  ShowStatus(true);
  view_.CommandsChanged();
}

template <class Show>
void FormController::WithBox(const Show& show) {
  // The destructor takes the count back and renews the status even when show throws. A count
  // instead of a flag lets one box open while another is still there.
  struct Open {
    FormController& controller;
    explicit Open(FormController& c) : controller(c) {
      ++controller.boxesOpen_;
      controller.ShowStatus(true);
    }
    ~Open() {
      --controller.boxesOpen_;
      controller.ShowStatus(true);
    }
  } open(*this);
  show();
}

void FormController::About() {
  // Between two files of a batch, the batch waits for the box.
  if (RunningBatch() != nullptr) {
    WithBox([&] { dialogs_.ShowAbout(kAboutTitle, AboutText()); });
  } else {
    // Without a running batch WithBox() would show the status of the ended batch, and its taskbar
    // state would change while the box is open.
    dialogs_.ShowAbout(kAboutTitle, AboutText());
  }
}

bool FormController::CommandEnabled(FormCommand command) const {
  switch (command) {
    case FormCommand::Open:
    case FormCommand::Check:
    case FormCommand::CheckFolder:
      return !Busy();
    case FormCommand::Stop: {
      const FormBatch* batch = RunningBatch();
      return batch != nullptr && !batch->Waiting.empty();
    }
    case FormCommand::Repetitions:
      return !running_ && lastRepair_ != nullptr;
    case FormCommand::BatchTable:
      return table_ != nullptr;
    case FormCommand::Exit:
    case FormCommand::About:
      return true;
  }
  return true;
}

// A batch counts as running from its first file until RunQueuedFiles() takes it off the queue,
// also between two files. The pointer leads into queued_ and is good only as long as the batch
// stays there.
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
  RunFile(path, BatchKind::Repair, nullptr);
  return true;
}

// Runs one file to its end. With reasons null its boxes are shown; otherwise it belongs to a
// batch, its box texts go to reasons and the batch's status is kept up to date. False means that
// the window was closed meanwhile: the queue has been cleared, so a caller must not touch its
// batch any more.
bool FormController::RunFile(const std::string& path, BatchKind kind,
                             std::vector<std::string>* reasons, std::string_view fileLine) {
  running_ = true;
  view_.CommandsChanged();
  view_.RunStarting();
  engine_->CheckOnly(kind == BatchKind::Check);
  // The engine hands over what the run found only once it is done; a check
  // is no repair to show.
  auto details = kind == BatchKind::Repair ? std::make_shared<RepairDetails>() : nullptr;
  std::vector<std::string> collected;
  {
    CollectedBoxes collector(collected);
    ShownBoxes shownBoxes(dialogs_, collected);
    FormDialogs& boxes = reasons != nullptr ? static_cast<FormDialogs&>(collector) : shownBoxes;
    StatusDisplay batchDisplay(*this);
    ProgressDisplay& display = reasons != nullptr ? static_cast<ProgressDisplay&>(batchDisplay)
                                                  : static_cast<ProgressDisplay&>(view_);
    BatchedProgress progress(display, boxes, interval_);
    if (!fileLine.empty()) progress.AppendLine(fileLine);
    const EchoSettings echo{listSeparator_, screen_, time_};
    try {
      lastResult_ = engine_->ProcessFile(path, echo, progress, details.get());
    } catch (const std::bad_alloc&) {
      // The engine threw before lastResult_ was assigned, so it still holds an earlier result and
      // has to be emptied.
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
  }
  engine_->CheckOnly(false);
  // The session's record: what the boxes said stays in the text box.
  if (lastResult_.Outcome != RunOutcome::Done) {
    view_.AppendLines(
        ProblemLine(ProblemOutcome(lastResult_.Outcome), path, JoinedReasons(collected)));
  }
  if (reasons != nullptr) *reasons = std::move(collected);
  // A check, a refusal or a failure leaves the last good repair in place for the Repetitions
  // command.
  if (details && lastResult_.Outcome == RunOutcome::Done) lastRepair_ = std::move(details);
  running_ = false;
  view_.RunEnded();
  view_.CommandsChanged();
  // The close goes first, so that no queued file starts in a window that is going away.
  if (CloseIfAsked()) return false;
  if (drainAfterRun_) {
    // Cleared before the call, because the files run there come through here again.
    drainAfterRun_ = false;
    RunQueuedFiles();
  }
  return true;
}

bool FormController::CloseIfAsked() {
  if (!closeAfterRun_) return false;
  closeAfterRun_ = false;
  drainAfterRun_ = false;
  // Emptying the queue also ends the loop of RunQueuedFiles() when the close came from a nested
  // RunNextOfBatch().
  queued_.clear();
  // The close the window sends itself now must find nothing in its way.
  draining_ = false;
  view_.CloseNow();
  return true;
}

bool FormController::QueueFiles(const std::vector<std::string>& paths) {
  return QueueGiven(CollectGivenFiles(paths, NamedFiles::AsGiven, env_));
}

bool FormController::QueueGiven(GivenFiles given, BatchKind kind) {
  const int count = static_cast<int>(given.Files.size());
  if (count == 0 && given.LeftOut == 0 && kind == BatchKind::Repair) return false;
  // Taken before the new files are added, which would make it false.
  const bool idle = !HasQueuedFiles() && !running_ && !draining_;
  FormBatch* batch = queued_.empty() ? nullptr : &queued_.back();
  // Only the last batch can be joined, which keeps files in the order given; a stopped one or one
  // of the other kind is followed by a new batch.
  if (batch != nullptr && batch->IsBatch && !batch->Stopped && batch->Kind == kind) {
    // Joins the batch that is running or waiting.
    for (BatchFile& file : given.Files) batch->Waiting.push_back(std::move(file));
    batch->Total += count;
    batch->LeftOut += given.LeftOut;
    if (batch->Started()) {
      view_.ShowTitle(FormTitle(batch->Position, batch->Total));
      ShowStatus(true);
      view_.CommandsChanged();
    }
  } else {
    FormBatch added;
    added.Waiting.assign(std::make_move_iterator(given.Files.begin()),
                         std::make_move_iterator(given.Files.end()));
    // One file with one corrected file left out makes 2, a batch, so that the left-out line gets
    // shown.
    added.IsBatch = count + given.LeftOut > 1 || kind == BatchKind::Check;
    added.Kind = kind;
    added.Total = count;
    added.LeftOut = given.LeftOut;
    queued_.push_back(std::move(added));
  }
  // A drain in progress finds the new batch by itself; a single file run outside one needs the
  // flag to start it.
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
    // This reference is held while the file runs and QueueGiven() may add batches, so queued_ must
    // be a container whose push_back() keeps references valid.
    FormBatch& front = queued_.front();
    if (front.Waiting.empty()) {
      // Taken off the queue before its end is shown: RunningBatch() is then null, and files given
      // while the end box is open cannot join a batch that is already over.
      FormBatch ended = std::move(front);
      queued_.pop_front();
      if (ended.IsBatch && ended.Started()) {
        if (ended.NotRun > 0) view_.BatchTableChanging();
        EndRows(ended);
        if (ended.NotRun > 0) view_.BatchTableReset(false);
        EndBatch(ended);
      } else if (ended.IsBatch) {
        // Nothing to run (a folder without data files, corrected files
        // only): the summary says so.
        view_.AppendLines(JoinedLines(BatchSummaryLines(ended)));
      }
      if (CloseIfAsked()) break;
      continue;
    }
    const BatchFile file = std::move(front.Waiting.front());
    front.Waiting.pop_front();
    if (!front.IsBatch) {
      if (file.Item.ErrorCode != 0) {
        dialogs_.ShowError(file.Item.Path + ": " + IoErrorReport(file.Item.ErrorCode));
        view_.AppendLines(
            ProblemLine(FileOutcome::Failed, file.Item.Path, IoErrorText(file.Item.ErrorCode)));
        if (CloseIfAsked()) break;
      } else {
        runStartsCommand_ = true;
        if (!RunFile(file.Item.Path, front.Kind, nullptr)) break;
      }
      continue;
    }
    if (!RunBatchItem(front, file)) break;
    // BetweenFiles() is where the view may call RunNextOfBatch(), which betweenFiles_ allows; that
    // can empty Waiting or the whole queue, so the loop looks at both again.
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
  const BatchFile file = std::move(batch.Waiting.front());
  batch.Waiting.pop_front();
  // A close during the run has dropped the batch with the queue.
  if (!RunBatchItem(batch, file)) return false;
  return !queued_.empty() && !queued_.front().Waiting.empty();
}

void FormController::StartBatch(FormBatch& batch) {
  batch.StartedAt = clock_();
  batch.Table = std::make_shared<BatchTable>();
  // The table is shared with table_ and so outlives the batch. An earlier ended batch is forgotten
  // below, so ShowStatus() cannot show it.
  table_ = batch.Table;
  tableKind_ = batch.Kind;
  endedBatch_.reset();
  view_.BatchTableReset(true);
}

bool FormController::RunBatchItem(FormBatch& batch, const BatchFile& file) {
  // Started() looks at Position, so this must come before the step up.
  if (!batch.Started()) StartBatch(batch);
  ++batch.Position;
  if (batch.Position == 1) batchRuns_ = 0;
  // For data/2024/a.csv under the folder data, ShownFrom is 5 and the shown part 2024/a.csv.
  batch.InHand = file.Item.Path.substr(file.ShownFrom);
  view_.ShowTitle(FormTitle(batch.Position, batch.Total));
  // Before ShowStatus(), or the new file would begin with the part read of the last one.
  meter_.Reset();
  ShowStatus(true);
  const std::string fileLine = BatchFileLine(batch.Position, batch.Total, batch.InHand);
  if (file.Item.ErrorCode != 0) {
    // No run takes place here, so the file line that RunFile() would write is added with the
    // failure.
    view_.AppendLines(
        fileLine + '\n' +
        ProblemLine(FileOutcome::Failed, file.Item.Path, IoErrorText(file.Item.ErrorCode)));
    view_.BatchRowAdded(CountUnreadFolder(batch, file));
    ShowStatus(true);
    view_.CommandsChanged();
    return true;
  }
  std::vector<std::string> reasons;
  // True for the first file that really runs: with an unread folder at position 1, the file at
  // position 2 gets it.
  runStartsCommand_ = batchRuns_++ == 0;
  // A close during the run has dropped the batch with the queue.
  if (!RunFile(file.Item.Path, batch.Kind, &reasons, fileLine)) return false;
  view_.BatchRowAdded(CountRun(batch, file, lastResult_, reasons));
  ShowStatus(true);
  return true;
}

void FormController::EndBatch(const FormBatch& batch) {
  view_.AppendLines(JoinedLines(BatchEndLines(batch)));
  view_.ShowTitle(FormTitle(0, 0));
  // The batch is off the queue, so without this copy ShowStatus() would find nothing to show.
  endedBatch_ = batch;
  view_.CommandsChanged();
  if (batch.Counts.Refused + batch.Counts.Failed > 0) {
    WithBox([&] { dialogs_.ShowWarning(BatchBoxText(batch)); });
  } else {
    ShowStatus(true);
  }
}

void FormController::ShowStatus(bool now) {
  const FormBatch* batch = RunningBatch();
  const bool running = batch != nullptr;
  if (!running && endedBatch_) batch = &*endedBatch_;
  if (batch == nullptr) return;
  const auto time = clock_();
  // With the last status shown at 0 ms, a call at 40 ms is skipped and one at 120 ms goes through;
  // now set to true passes over this test.
  if (!now && time - statusShownAt_ < kStatusInterval) return;
  statusShownAt_ = time;
  status_ = BatchStatusOf(*batch, running, meter_.Part(), time, boxesOpen_ > 0);
  view_.ShowBatchStatus(status_);
}

void FormController::SortTable(BatchColumn column, bool ascending) {
  if (!table_) return;
  // The view is told before and after, since row numbers change their meaning in between.
  view_.BatchTableChanging();
  table_->SortBy(column, ascending);
  view_.BatchTableReset(false);
}

void FormController::ShowOnlyChangesAndProblems(bool only) {
  if (!table_ || table_->OnlyChangesAndProblems() == only) return;
  view_.BatchTableChanging();
  table_->ShowOnlyChangesAndProblems(only);
  view_.BatchTableReset(false);
}

// Makes the details of a row again by reading its file in check mode with a quiet display; error
// boxes still appear. The result stays local, so lastResult_ and lastRepair_ keep their values.
bool FormController::OpenTableRow(std::size_t row) {
  if (Busy() || !table_ || row >= table_->Size() || !OpensDetails(table_->Outcome(row))) {
    return false;
  }
  // A copy, because the table can be sorted while the file is read.
  const std::string path(table_->Path(row));
  running_ = true;
  view_.CommandsChanged();
  engine_->CheckOnly(true);
  auto details = std::make_shared<RepairDetails>();
  RunResult result;
  {
    Unshown unshown;
    BatchedProgress progress(unshown, dialogs_, interval_);
    const EchoSettings echo{listSeparator_, screen_, time_};
    try {
      result = engine_->ProcessFile(path, echo, progress, details.get());
    } catch (const std::bad_alloc&) {
      result.Outcome = RunOutcome::Failed;
      dialogs_.ShowError(kOutOfMemoryReport);
    } catch (const std::exception& e) {
      result.Outcome = RunOutcome::Failed;
      dialogs_.ShowError(e.what());
    }
  }
  engine_->CheckOnly(false);
  running_ = false;
  view_.CommandsChanged();
  if (CloseIfAsked()) return false;
  if (result.Outcome != RunOutcome::Done) return false;
  // Made again by reading only; a repair's row names the file it wrote.
  details->CorrectedWritten = tableKind_ == BatchKind::Repair;
  view_.ShowRepetitions(std::move(details));
  return true;
}

void FormController::SaveTable() {
  if (!table_) return;
  if (const std::optional<std::string> path = dialogs_.ChooseTableFile(kSuggestedTableName)) {
    SaveTableTo(*path);
  }
}

bool FormController::SaveTableTo(const std::string& path) {
  if (!table_) return false;
  const IoStatus s = WriteWholeFile(env_, path, table_->CsvText());
  if (!s.ok()) dialogs_.ShowError(SaveTableFailure(path, s.code));
  return s.ok();
}

// While busy the close is refused but noted, and CloseIfAsked() carries it out once the file in
// hand has ended.
bool FormController::CloseRequested() {
  if (Busy()) {
    closeAfterRun_ = true;
    return false;
  }
  queued_.clear();
  return true;
}

void FormController::SettingsChanged() {
  // screen_ alone is taken again; listSeparator_ stays as the constructor read it.
  screen_ = CaptureRegionalSettings();
}

GivenFiles DroppedFiles(const std::vector<std::string>& paths,
                        const std::function<bool(const std::string&)>& isRegularFile, Env* env) {
  // isRegularFile is asked about the dropped paths themselves, not about files found in a dropped
  // folder.
  return CollectGivenFiles(paths, NamedFiles::DataFiles, env, isRegularFile);
}

}  // namespace t310
