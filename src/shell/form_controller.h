// What the main window does beyond its pixels, the same in every toolkit:
// the settings captured when the window is created, the repair engine it
// owns for its whole life, runs one at a time, the files waiting to run
// (dropped, opened or given on the command line), batches of them, a close
// asked for during a run, which commands are enabled, and what the last run
// came to. The window forwards its commands here and shows what it is told
// to through FormView.
//
// Files given together (more than one from one drop, one Open or the
// command line) are a batch: they run one after another, each file's echo
// begins with a line naming it, and each file that ends takes a row of the
// batch's table (form_batch.h, batch_table.h), which the window shows
// beside it; a refused or failed one keeps what its boxes would have said
// and ends its echo with a line saying so. At the end the text box gets the
// problem lines and the summary, and one box lists the files refused or
// failed. Files dropped during a batch join it. Corrected files given with
// others are left out and counted. A single file runs as it always has, and
// a refusal or failure of it also leaves a line in the text box. Check and
// Check Folder run their files as a batch that reads and recomputes each
// file and writes nothing.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batched_progress.h"
#include "data_files.h"
#include "form_batch.h"
#include "form_texts.h"
#include "read_meter.h"
#include "regional_settings.h"
#include "repair_run.h"
#include "unix_time.h"

namespace t310 {

class Env;
class FormDialogs;

// The window's side of a run.
class FormView : public ProgressDisplay {
 public:
  // A run starts: the commands that would start another are disabled, and
  // whatever a closed dialog left unpainted is painted now, as the run holds
  // the event loop until it ends.
  virtual void RunStarting() = 0;
  // The run has ended.
  virtual void RunEnded() = 0;
  // Which commands are enabled may have changed: the window asks
  // FormController::CommandEnabled() for each of its menu items.
  virtual void CommandsChanged() = 0;
  // Shows title as the window's title (where a batch is, or the caption
  // again once it has ended).
  virtual void ShowTitle(std::string_view title) = 0;
  // A file of a batch has ended and another follows: the window answers
  // everything its system sent it meanwhile, the user's input too (Stop, a
  // close, a drop). The controller is busy: nothing answered here starts a
  // run or ends the window.
  virtual void BetweenFiles() {}
  // Closes the window, as asked for during the run that just ended.
  virtual void CloseNow() = 0;

  // The batch window. The table's rows are about to be reordered, hidden,
  // shown or added in a number (the window notes what is selected).
  virtual void BatchTableChanging() {}
  // A batch has started with a new table
  // (FormController::Table()), or the table's rows were reordered, hidden,
  // shown or added in a number: the window shows the table anew (and opens
  // the batch window when a batch started).
  virtual void BatchTableReset(bool /*batchStarted*/) {}
  // A row was added at place among those the table shows (BatchTable::npos:
  // not shown).
  virtual void BatchRowAdded(std::size_t /*place*/) {}
  // What the batch window's progress display and the taskbar show.
  virtual void ShowBatchStatus(const BatchStatus& /*status*/) {}
  // Shows details in the repetitions window (a row of the table opened).
  virtual void ShowRepetitions(std::shared_ptr<const RepairDetails> /*details*/) {}
};

class FormController {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // Captures the user's settings and builds the engine, as the window is
  // created; time is what main() read at program start. view, dialogs and
  // env (nullptr for the real file system) must outlive the controller.
  FormController(FormView& view, FormDialogs& dialogs, TimeSettings time, Env* env = nullptr);
  ~FormController();

  // File > Open: the open dialog, then a run of the chosen file, or a batch
  // of the chosen files.
  void Open();
  // File > Check… and File > Check Folder…: the dialog, then a batch that
  // reads and recomputes every file given and writes nothing (also of one).
  void Check();
  void CheckFolder();
  // File > Stop after this file: the files of the batch not started yet are
  // dropped; the file in hand runs to its end.
  void StopBatch();
  // Help > About.
  void About();
  bool CommandEnabled(FormCommand command) const;
  // Runs one repair of path unless a run or a batch is in progress (then
  // returns false and does nothing). An exception that escapes the run is reported in the
  // error report and the window carries on.
  bool ProcessFile(const std::string& path);

  // Adds files to run one after another, each as if chosen with Open: after
  // the run in progress, if any, and the files queued before them; several
  // are a batch, and files added while a batch is running or waiting join
  // it. A folder stands for the data files under it (CollectGivenFiles(),
  // named files taken as given). Runs
  // never start inside the call, so a drop is answered at once, also during
  // a run. Returns true when the window must call RunQueuedFiles() from its
  // event loop soon (no run was in progress and nothing was queued); files
  // queued during a run start when it has ended, without the window's help.
  bool QueueFiles(const std::vector<std::string>& paths);
  // The same for files already collected (a drop: DroppedFiles()).
  bool QueueGiven(GivenFiles given, BatchKind kind = BatchKind::Repair);
  // Runs the queued files in turn and returns true. Called during a run (from
  // a box's event loop, or from events the window answers between batches),
  // it leaves them to that run and returns false: they start once the run
  // has ended, and the window need not call again.
  bool RunQueuedFiles();
  bool HasQueuedFiles() const;
  // Runs the next file of the batch in hand, from inside
  // FormView::BetweenFiles(), for a window whose system holds the user's
  // input there in a loop of its own (Windows' menu mode): the batch goes on
  // meanwhile, and the loop that called BetweenFiles() carries on with what
  // is left once it returns. Returns whether a file ran and another waits.
  bool RunNextOfBatch();
  // The batch in hand, or nullptr when none is running.
  const FormBatch* RunningBatch() const;

  // The last batch's table (the batch may still run), or nullptr before the
  // first batch; and what its kind of run was.
  const BatchTable* Table() const { return table_.get(); }
  BatchKind TableKind() const { return tableKind_; }
  // What the batch window's progress display shows now.
  const BatchStatus& Status() const { return status_; }
  // Sorts the table, or limits it to the files that changed or had a
  // problem; the window is told through BatchTableReset().
  void SortTable(BatchColumn column, bool ascending);
  void ShowOnlyChangesAndProblems(bool only);
  // Opens the repetitions window on the table's row: the file is read and
  // recomputed again, as a check does (writing nothing, showing nothing in
  // the text box; a refusal or failure shows its box). Only when no run is
  // in progress and the row's file was read to its end; returns whether it
  // was shown.
  bool OpenTableRow(std::size_t row);
  // Save Table…: the save dialog, then the rows shown as CSV, written as a
  // corrected file is (complete or not at all); a failure is reported.
  void SaveTable();
  // Writes the rows shown as CSV to path; false (and the error report) when
  // that failed.
  bool SaveTableTo(const std::string& path);

  // The window is asked to close. Returns true when it may close now (the
  // queue is dropped); during a run or a batch, false: the run goes on to
  // its end, as its corrected file must be complete or absent, and then the
  // queue is dropped and the window closed through FormView::CloseNow()
  // (a batch ends there without its summary).
  bool CloseRequested();

  // The user's regional settings have changed: the on-screen numbers and
  // timestamps follow them from the next run on. The list separator stays
  // as it was read when the window was created.
  void SettingsChanged();

  // How long the display collects updates before it paints them
  // (kEchoPaintInterval unless set).
  void SetUpdateInterval(std::chrono::milliseconds interval) { interval_ = interval; }
  // The clock of the progress display's estimates (steady_clock unless set).
  void SetClock(Clock clock) { clock_ = std::move(clock); }

  bool Running() const { return running_; }
  // During FormView::RunStarting(): whether the run is the first of what the
  // user asked for (a single file, or a batch's first run), rather than the
  // next file of a batch.
  bool RunStartsCommand() const { return runStartsCommand_; }
  // A run is in progress, or files are being run from the queue.
  bool Busy() const { return running_ || draining_; }
  const RunResult& LastResult() const { return lastResult_; }
  const std::string& ListSeparator() const { return listSeparator_; }
  const TFormatSettings& OutputFormat() const { return outputFormat_; }
  const RegionalSettings& ScreenSettings() const { return screen_; }
  const TimeSettings& Time() const { return time_; }
  // What the last successful repair found, or nullptr before the first one.
  std::shared_ptr<const RepairDetails> LastRepair() const { return lastRepair_; }

 private:
  class StatusDisplay;

  // Runs path; in a batch, its boxes are collected into reasons and its echo
  // begins with fileLine. Returns false when the window was closed as the
  // run ended.
  bool RunFile(const std::string& path, BatchKind kind, std::vector<std::string>* reasons,
               std::string_view fileLine = {});
  bool RunBatchItem(FormBatch& batch, const BatchFile& file);
  void StartBatch(FormBatch& batch);
  void EndBatch(const FormBatch& batch);
  // A single file refused or failed: its line in the text box.
  void RecordProblem(const std::string& path, const std::vector<std::string>& reasons);
  // Shows the batch's status now, or when it was last shown long enough ago.
  void ShowStatus(bool now);
  // Shows a box through show, the taskbar held meanwhile.
  template <class Show>
  void WithBox(const Show& show);
  // Drops the queue and closes the window, when a close was asked for.
  bool CloseIfAsked();

  FormView& view_;
  FormDialogs& dialogs_;
  // FListSeparator: the separator between values of the rep echo.
  std::string listSeparator_;
  // FOutputFormat: what every corrected file is written with, whatever the
  // user's settings.
  TFormatSettings outputFormat_;
  RegionalSettings screen_;
  TimeSettings time_;
  Env* env_;
  // What the engine reads through: how much of the file in hand is read.
  ReadMeter meter_;
  // FSamples and the detector state.
  std::unique_ptr<RepairEngine> engine_;
  RunResult lastResult_;
  std::shared_ptr<const RepairDetails> lastRepair_;
  bool running_ = false;
  // Inside FormView::BetweenFiles().
  bool betweenFiles_ = false;
  bool runStartsCommand_ = false;
  // Runs started in the batch in hand.
  int batchRuns_ = 0;
  bool closeAfterRun_ = false;
  // Inside RunQueuedFiles(): its loop takes whatever is queued meanwhile.
  bool draining_ = false;
  // Files were queued during a run that did not come from the queue: they
  // run when it has ended.
  bool drainAfterRun_ = false;
  // Each a single file or a batch; the front one is in hand.
  std::deque<FormBatch> queued_;
  std::chrono::milliseconds interval_ = kEchoPaintInterval;
  Clock clock_ = std::chrono::steady_clock::now;

  std::shared_ptr<BatchTable> table_;
  BatchKind tableKind_ = BatchKind::Repair;
  // The last batch that ended, whose summary the progress display keeps.
  std::optional<FormBatch> endedBatch_;
  BatchStatus status_;
  std::chrono::steady_clock::time_point statusShownAt_{};
  int boxesOpen_ = 0;
};

// What dropped paths stand for, in the order they were dropped: the data
// files among them and under the folders among them (CollectGivenFiles()
// with NamedFiles::DataFiles), and the folders that could not be read;
// isRegularFile keeps devices and the like out. env nullptr: the real file
// system.
GivenFiles DroppedFiles(const std::vector<std::string>& paths,
                        const std::function<bool(const std::string&)>& isRegularFile,
                        Env* env = nullptr);

}  // namespace t310
