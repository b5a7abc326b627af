// What the main window does beyond its pixels, the same in every toolkit:
// the settings captured when the window is created, the repair engine it
// owns for its whole life, runs one at a time, the files waiting to run
// (dropped, opened or given on the command line), batches of them, a close
// asked for during a run, which commands are enabled, and what the last run
// came to. The window forwards its commands here and shows what it is told
// to through FormView.
//
// Files given together (more than one from one drop, one Open or the
// command line) are a batch: they run one after another, and what a
// refused or failed one would show in its boxes is collected; at the end
// the text box gets the problem lines and the summary line, and one box
// lists the files refused or failed (form_batch.h). Files dropped during a
// batch join it. A single file runs exactly as it always has.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "batched_progress.h"
#include "data_files.h"
#include "form_batch.h"
#include "form_texts.h"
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
};

class FormController {
 public:
  // Captures the user's settings and builds the engine, as the window is
  // created; time is what main() read at program start. view, dialogs and
  // env (nullptr for the real file system) must outlive the controller.
  FormController(FormView& view, FormDialogs& dialogs, TimeSettings time, Env* env = nullptr);
  ~FormController();

  // File > Open: the open dialog, then a run of the chosen file, or a batch
  // of the chosen files.
  void Open();
  // File > Stop after this file: the files of the batch not started yet are
  // dropped; the file in hand runs to its end.
  void StopBatch();
  bool CommandEnabled(FormCommand command) const;
  // Runs one repair of path unless a run or a batch is in progress (then
  // returns false and does nothing). An exception that escapes the run is reported in the
  // error report and the window carries on.
  bool ProcessFile(const std::string& path);

  // Adds files to run one after another, each as if chosen with Open: after
  // the run in progress, if any, and the files queued before them; several
  // are a batch, and files added while a batch is running or waiting join
  // it. A folder stands for the data files under it (CollectDataFiles(),
  // named files taken as given). Runs
  // never start inside the call, so a drop is answered at once, also during
  // a run. Returns true when the window must call RunQueuedFiles() from its
  // event loop soon (no run was in progress and nothing was queued); files
  // queued during a run start when it has ended, without the window's help.
  bool QueueFiles(const std::vector<std::string>& paths);
  // The same for files already collected (a drop: DroppedFiles()).
  bool QueueItems(std::vector<BatchItem> items);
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
  // What the last successful run found, or nullptr before the first one.
  std::shared_ptr<const RepairDetails> LastRepair() const { return lastRepair_; }

 private:
  // Runs path; in a batch, its boxes are collected into reasons. Both
  // return false when the window was closed as the run ended.
  bool RunFile(const std::string& path, std::vector<std::string>* reasons);
  bool RunBatchItem(FormBatch& batch, const BatchItem& item);
  void EndBatch(const FormBatch& batch);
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
  Env* env_;
  std::chrono::milliseconds interval_ = kEchoPaintInterval;
};

// What dropped paths stand for, in the order they were dropped: the data
// files among them and under the folders among them (CollectDataFiles()
// with NamedFiles::DataFiles), and the folders that could not be read;
// isRegularFile keeps devices and the like out. env nullptr: the real file
// system.
std::vector<BatchItem> DroppedFiles(const std::vector<std::string>& paths,
                                    const std::function<bool(const std::string&)>& isRegularFile,
                                    Env* env = nullptr);

}  // namespace t310
