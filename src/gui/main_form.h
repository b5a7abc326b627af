// TMainForm, the program's main window: a "File" menu with "Open",
// "Check…", "Check Folder…", "Stop after this file" and "Exit", three labels
// and a text box that show a repair run's progress. It owns the repair engine
// (the sample table and the detector state) for its whole life. "View" >
// "Repetitions..." opens a second window on what the last successful run
// found and changed, "View" > "Batch Table…" the last batch's table (which
// opens by itself when a batch starts); "Help" > "About T310 Correx" names
// the version.
//
// What is not Qt (the settings, the engine, runs one at a time, the queue of
// files, a close during a run) is FormController's; the window shows what it
// is told to through FormView. The text box is never cleared: the echo of
// every run stays below that of the runs before it.
#pragma once

#include <QMainWindow>
#include <QStringList>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dialogs.h"
#include "echo_view.h"
#include "form_controller.h"

class QAction;
class QCloseEvent;
class QLabel;
class QMenu;
class QMimeData;

namespace t310 {

class BatchTableWindow;
class CaptionLabel;
class RepetitionsWindow;

// The local paths among dropped URLs, in the order they were dropped, as
// the bytes of their paths (a name need not be valid UTF-8).
std::vector<std::string> DroppedPaths(const QMimeData* mime);
// What they stand for: the data files among them and under the folders
// among them (DroppedFiles()).
GivenFiles DroppedDataFiles(const QMimeData* mime, Env* env = nullptr);

class TMainForm : public QMainWindow, public FormView {
  Q_OBJECT

 public:
  // time is what main() read at program start. dialogs and env may be
  // nullptr for the standard ones; both must outlive the window.
  explicit TMainForm(TimeSettings time, Dialogs* dialogs = nullptr, Env* env = nullptr,
                     QWidget* parent = nullptr);
  ~TMainForm() override;

  // Runs one repair of the file at path (its bytes, as the system gave
  // them), as if it had been chosen in the dialog. Does nothing while another
  // run is in progress.
  void ProcessFile(const std::string& path);
  void ProcessFile(const QString& path);

  // Runs the files one after another from the event loop, each as if chosen
  // in the dialog (the desktop opens files with the program this way), after
  // the run in progress and the files queued before them. The first starts
  // only once the window has been shown and painted.
  void QueueFiles(const std::vector<std::string>& paths);
  void QueueFiles(const QStringList& paths);

  // How long the display collects updates before it paints them
  // (kEchoPaintInterval unless set).
  void SetUpdateInterval(std::chrono::milliseconds interval) {
    FController->SetUpdateInterval(interval);
  }

  bool Running() const { return FController->Running(); }
  const RunResult& LastResult() const { return FController->LastResult(); }
  const std::string& ListSeparator() const { return FController->ListSeparator(); }
  const TFormatSettings& OutputFormat() const { return FController->OutputFormat(); }
  const RegionalSettings& ScreenSettings() const { return FController->ScreenSettings(); }
  // What the last successful run found, or nullptr before the first one.
  std::shared_ptr<const RepairDetails> LastRepair() const { return FController->LastRepair(); }

  // The progress display and the run's hooks.
  void ShowCaption(ProgressLabel label, std::string_view caption) override;
  void AppendLines(std::string_view lines) override;
  // Answers the window system during a run (exposes, resizes, drops), with
  // the user's input held back until the run has ended.
  void BatchShown() override;
  void RunStarting() override;
  void RunEnded() override;
  void CommandsChanged() override;
  void ShowTitle(std::string_view title) override;
  // Answers everything, the user's input too: Stop, a close.
  void BetweenFiles() override;
  void CloseNow() override;
  void BatchTableChanging() override;
  void BatchTableReset(bool batchStarted) override;
  void BatchRowAdded(std::size_t place) override;
  void ShowBatchStatus(const BatchStatus& status) override;
  void ShowRepetitions(std::shared_ptr<const RepairDetails> details) override;
  FormController& Controller() { return *FController; }
  // The repetitions window once it has been opened.
  RepetitionsWindow* Repetitions() const { return FRepetitions; }
  // The batch window once a batch has opened it.
  BatchTableWindow* BatchTable() const { return FBatchTable; }

  CaptionLabel* NameLabel;
  CaptionLabel* RepLinesLabel;
  CaptionLabel* DataLinesLabel;
  EchoView* SummaryData;
  QMenu* File1;
  QAction* Open1;
  QAction* Check1;
  QAction* CheckFolder1;
  QAction* Stop1;
  QAction* Exit1;
  QMenu* View1;
  QAction* Repetitions1;
  QAction* BatchTable1;
  QMenu* Help1;
  QAction* About1;

 public slots:
  void Open1Click();
  void Check1Click();
  void CheckFolder1Click();
  void Stop1Click();
  void Exit1Click();
  void Repetitions1Click();
  void BatchTable1Click();
  void About1Click();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // Caption, icon, title-bar buttons, font and colour.
  void SetAppearance();
  void CreateMenus();
  void CreateClientArea();
  void FitToScreen();
  void FormCreate();
  // The text box keeps its place and follows the client area's right and
  // bottom edges; the labels stop short of its right edge.
  void LayOutClientArea();
  void RunQueuedFiles();
  // The window has been painted for the first time: queued runs may start.
  void FirstPainted();
  CaptionLabel* LabelOf(ProgressLabel label) const;
  // The repetitions window showing details, made on first use.
  void ShowInRepetitions(std::shared_ptr<const RepairDetails> details);

  StandardDialogs FStandardDialogs;
  Dialogs* FDialogs;
  Env* FEnv;
  // Captured at program start; handed to the controller when it is made.
  TimeSettings FTime;
  std::unique_ptr<FormController> FController;
  // The last repair the repetitions window was given: a later one replaces
  // what it shows, whatever row of a batch table it was opened on since.
  std::shared_ptr<const RepairDetails> FShownRepair;
  RepetitionsWindow* FRepetitions = nullptr;
  BatchTableWindow* FBatchTable = nullptr;
  bool FExposeWatched = false;
  bool FPainted = false;
};

}  // namespace t310
