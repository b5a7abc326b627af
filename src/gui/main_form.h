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
#include <memory>

#include "dialogs.h"
#include "regional_settings.h"
#include "repair_run.h"

class QAction;
class QCloseEvent;
class QLabel;
class QMenu;
class QPlainTextEdit;

namespace t310 {

class RepetitionsWindow;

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

  // Runs one repair of the file at path, as if it had been chosen in the
  // dialog. Does nothing while another run is in progress.
  void ProcessFile(const QString& path);

  // Runs the files one after another from the event loop, each as if chosen
  // in the dialog (the desktop opens files with the program this way).
  void QueueFiles(const QStringList& paths);

  // How long the display collects updates before it paints them.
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

  QLabel* NameLabel;
  QLabel* RepLinesLabel;
  QLabel* DataLinesLabel;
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
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void FormCreate();
  void RunQueuedFiles();

  StandardDialogs FStandardDialogs;
  Dialogs* FDialogs;
  // The separator between values of the rep echo, read once when the window
  // is created.
  std::string FListSeparator;
  // What the corrected file always uses, whatever the user's settings. The
  // writer has these built in; the window keeps them to say so.
  TFormatSettings FOutputFormat;
  // The user's current settings for the numbers and timestamps on screen,
  // read again whenever they change.
  RegionalSettings FScreen;
  // FSamples and the detector state.
  RepairEngine FEngine;
  RunResult FLastResult;
  std::shared_ptr<const RepairDetails> FLastRepair;
  RepetitionsWindow* FRepetitions = nullptr;
  bool FRunning = false;
  QStringList FQueued;
  std::chrono::milliseconds FUpdateInterval{16};
};

}  // namespace t310
