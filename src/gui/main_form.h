// TMainForm, the program's main window: a "File" menu with "Open" and "Exit",
// three labels and a text box that show a repair run's progress. It owns the
// repair engine (the sample table and the detector state) for its whole life.
// "View" > "Repetitions..." opens a second window on what the last successful
// run found and changed; "Help" > "About T310 Correx" names the version.
//
// Runs happen one at a time, each to its end before the window takes the next
// command. The text box is never cleared: the echo of every run stays below
// that of the runs before it.
#pragma once

#include <QMainWindow>
#include <QStringList>
#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "dialogs.h"
#include "regional_settings.h"
#include "repair_run.h"
#include "window_progress.h"

class QAction;
class QCloseEvent;
class QLabel;
class QMenu;
class QMimeData;
class QPlainTextEdit;

namespace t310 {

class CaptionLabel;
class RepetitionsWindow;

// The local .csv files among dropped URLs, in the order they were dropped,
// as the bytes of their paths (a name need not be valid UTF-8).
std::vector<std::string> DroppedDataFiles(const QMimeData* mime);

// The About box's text: the version, a line on what the program does and its
// licence.
QString AboutText();

class TMainForm : public QMainWindow {
  Q_OBJECT

 public:
  // dialogs and env may be nullptr for the standard ones; both must outlive
  // the window.
  explicit TMainForm(Dialogs* dialogs = nullptr, Env* env = nullptr, QWidget* parent = nullptr);
  ~TMainForm() override;

  // Runs one repair of the file at path (its bytes, as the system gave
  // them), as if it had been chosen in the dialog. Does nothing while another
  // run is in progress.
  void ProcessFile(const std::string& path);
  void ProcessFile(const QString& path);

  // Runs the files one after another from the event loop, each as if chosen
  // in the dialog (the desktop opens files with the program this way).
  void QueueFiles(const std::vector<std::string>& paths);
  void QueueFiles(const QStringList& paths);

  // How long the display collects updates before it paints them
  // (kEchoPaintInterval unless set).
  void SetUpdateInterval(std::chrono::milliseconds interval) { FUpdateInterval = interval; }

  bool Running() const { return FRunning; }
  const RunResult& LastResult() const { return FLastResult; }
  const std::string& ListSeparator() const { return FListSeparator; }
  const TFormatSettings& OutputFormat() const { return FOutputFormat; }
  const RegionalSettings& ScreenSettings() const { return FScreen; }
  // What the last successful run found, or nullptr before the first one.
  std::shared_ptr<const RepairDetails> LastRepair() const { return FLastRepair; }
  // The repetitions window once it has been opened.
  RepetitionsWindow* Repetitions() const { return FRepetitions; }

  CaptionLabel* NameLabel;
  CaptionLabel* RepLinesLabel;
  CaptionLabel* DataLinesLabel;
  QPlainTextEdit* SummaryData;
  QMenu* File1;
  QAction* Open1;
  QAction* Exit1;
  QMenu* View1;
  QAction* Repetitions1;
  QMenu* Help1;
  QAction* About1;

 public slots:
  void Open1Click();
  void Exit1Click();
  void Repetitions1Click();
  void About1Click();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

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

  StandardDialogs FStandardDialogs;
  Dialogs* FDialogs;
  // The separator between values of the rep echo, read once when the window
  // is created.
  std::string FListSeparator;
  // What every corrected file is written with, whatever the user's settings;
  // the engine is built with them.
  TFormatSettings FOutputFormat;
  // The user's current settings for the numbers and timestamps on screen,
  // read again whenever they change.
  RegionalSettings FScreen;
  Env* FEnv;
  // FSamples and the detector state; built by FormCreate.
  std::unique_ptr<RepairEngine> FEngine;
  RunResult FLastResult;
  std::shared_ptr<const RepairDetails> FLastRepair;
  RepetitionsWindow* FRepetitions = nullptr;
  bool FRunning = false;
  // A close asked for during a run, carried out when it ends.
  bool FCloseAfterRun = false;
  std::deque<std::string> FQueued;
  std::chrono::milliseconds FUpdateInterval = kEchoPaintInterval;
};

}  // namespace t310
