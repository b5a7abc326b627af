#include "main_form.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTimer>
#include <QUrl>
#include <exception>
#include <new>

#include "repetitions_window.h"
#include "version.h"
#include "window_progress.h"

namespace t310 {
namespace {

constexpr int kClientWidth = 911;
constexpr int kClientHeight = 229;

QFont TahomaFont(int pixelHeight) {
  // Tahoma where installed; otherwise the font system picks the closest
  // sans-serif at the same pixel height.
  QFont font(QStringLiteral("Tahoma"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixelHeight);
  return font;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const char* caption, int x, int y, int w,
                  int h) {
  auto* label = new QLabel(QString::fromLatin1(caption), parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setFont(TahomaFont(16));
  label->setGeometry(x, y, w, h);
  label->adjustSize();
  return label;
}

// The local .csv files among dropped URLs, in the order they were dropped.
QStringList DroppedDataFiles(const QMimeData* mime) {
  QStringList files;
  if (mime == nullptr || !mime->hasUrls()) return files;
  for (const QUrl& url : mime->urls()) {
    if (!url.isLocalFile()) continue;
    const QString path = url.toLocalFile();
    const QFileInfo info(path);
    if (info.isFile() && info.suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0) {
      files.append(path);
    }
  }
  return files;
}

}  // namespace

QString AboutText() {
  return QStringLiteral(
             "T310 Correx %1\n\n"
             "Repairs the per-repetition peak-power summaries of T310 data files: each side's "
             "summaries are recomputed from the recorded samples and written to a corrected copy "
             "beside the file.\n\n"
             "Released under the MIT licence.")
      .arg(QLatin1String(kVersion));
}

TMainForm::TMainForm(Dialogs* dialogs, Env* env, QWidget* parent)
    : QMainWindow(parent),
      FDialogs(dialogs != nullptr ? dialogs : &FStandardDialogs),
      FEngine(env) {
  setObjectName(QStringLiteral("MainForm"));
  setWindowTitle(QStringLiteral("Vantor T310 Correx Data (BETA)"));
  // A system menu and a close button, no minimise or maximise button; the
  // border stays resizable.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setFont(TahomaFont(11));
  QPalette buttonFace = palette();
  buttonFace.setColor(QPalette::Window, buttonFace.color(QPalette::Button));
  setPalette(buttonFace);
  setAutoFillBackground(true);

  File1 = menuBar()->addMenu(QStringLiteral("File"));
  File1->setObjectName(QStringLiteral("File1"));
  Open1 = File1->addAction(QStringLiteral("Open"), this, &TMainForm::Open1Click);
  Open1->setObjectName(QStringLiteral("Open1"));
  Open1->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
  Exit1 = File1->addAction(QStringLiteral("Exit"), this, &TMainForm::Exit1Click);
  Exit1->setObjectName(QStringLiteral("Exit1"));
  Exit1->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
  View1 = menuBar()->addMenu(QStringLiteral("View"));
  View1->setObjectName(QStringLiteral("View1"));
  Repetitions1 =
      View1->addAction(QStringLiteral("Repetitions…"), this, &TMainForm::Repetitions1Click);
  Repetitions1->setObjectName(QStringLiteral("Repetitions1"));
  Repetitions1->setShortcut(QKeySequence(QStringLiteral("Ctrl+R")));
  Repetitions1->setEnabled(false);  // until a run has been done
  Help1 = menuBar()->addMenu(QStringLiteral("Help"));
  Help1->setObjectName(QStringLiteral("Help1"));
  About1 = Help1->addAction(QStringLiteral("About T310 Correx"), this, &TMainForm::About1Click);
  About1->setObjectName(QStringLiteral("About1"));

  // The components keep their positions and sizes when the window is resized.
  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("ClientArea"));
  setCentralWidget(client);
  NameLabel = MakeLabel(client, "NameLabel", "File Name", 16, 8, 70, 19);
  RepLinesLabel = MakeLabel(client, "RepLinesLabel", "Rep Lines = 0", 16, 33, 99, 19);
  DataLinesLabel = MakeLabel(client, "DataLinesLabel", "Data Lines = 0", 16, 58, 104, 19);

  SummaryData = new QPlainTextEdit(client);
  SummaryData->setObjectName(QStringLiteral("SummaryData"));
  SummaryData->setGeometry(0, 92, 909, 133);
  SummaryData->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  SummaryData->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  SummaryData->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The echo of a max-size file is megabytes; an undo history would double it.
  SummaryData->setUndoRedoEnabled(false);
  // The echo is a record of what was read: it can be selected and copied, not
  // edited.
  SummaryData->setReadOnly(true);
  SummaryData->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  SummaryData->setFocus();

  resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
  move(0, 0);
  setAcceptDrops(true);

  FormCreate();
}

TMainForm::~TMainForm() = default;

void TMainForm::FormCreate() {
  const RegionalSettings user = CaptureRegionalSettings();
  FListSeparator = user.ListSeparator;
  FOutputFormat.DecimalSeparator = ".";
  FOutputFormat.ThousandSeparator = ",";
  FOutputFormat.DateSeparator = "/";
  FOutputFormat.TimeSeparator = ":";
  FOutputFormat.ListSeparator = ",";
  FScreen = user;
}

void TMainForm::Open1Click() {
  if (FRunning) return;
  const std::optional<QString> path = FDialogs->ChooseDataFile(this);
  if (path) ProcessFile(*path);
}

void TMainForm::Exit1Click() {
  if (FRunning) return;
  close();
}

void TMainForm::Repetitions1Click() {
  if (!FLastRepair) return;
  if (FRepetitions == nullptr) {
    FRepetitions = new RepetitionsWindow(FDialogs, this);
    FRepetitions->ShowDetails(FLastRepair);
  }
  FRepetitions->show();
  FRepetitions->raise();
  FRepetitions->activateWindow();
}

void TMainForm::About1Click() {
  FDialogs->ShowAbout(this, QStringLiteral("About T310 Correx"), AboutText());
}

void TMainForm::ProcessFile(const QString& path) {
  if (FRunning) return;
  FRunning = true;
  Open1->setEnabled(false);
  Exit1->setEnabled(false);
  Repetitions1->setEnabled(false);
  // The engine hands over what the run found only once it is done.
  auto details = std::make_shared<RepairDetails>();
  {
    WindowProgress progress({this, NameLabel, RepLinesLabel, DataLinesLabel, SummaryData, FDialogs},
                            FUpdateInterval);
    const EchoSettings echo{FListSeparator, FScreen};
    try {
      FLastResult =
          FEngine.ProcessFile(QFile::encodeName(path).toStdString(), echo, progress, details.get());
    } catch (const std::bad_alloc&) {
      FLastResult = RunResult{};
      FLastResult.Outcome = RunOutcome::Failed;
      progress.Flush();
      FDialogs->ShowError(this, QStringLiteral("Out of memory."));
    } catch (const std::exception& e) {
      FLastResult = RunResult{};
      FLastResult.Outcome = RunOutcome::Failed;
      progress.Flush();
      FDialogs->ShowError(this, ScreenText(e.what()));
    }
  }
  if (FLastResult.Outcome == RunOutcome::Done) {
    FLastRepair = std::move(details);
    if (FRepetitions != nullptr) FRepetitions->ShowDetails(FLastRepair);
  }
  Open1->setEnabled(true);
  Exit1->setEnabled(true);
  Repetitions1->setEnabled(FLastRepair != nullptr);
  FRunning = false;
}

void TMainForm::changeEvent(QEvent* event) {
  // The list separator stays as it was read at the start; the rest of the
  // on-screen settings follow the user's.
  if (event->type() == QEvent::LocaleChange) FScreen = CaptureRegionalSettings();
  QMainWindow::changeEvent(event);
}

void TMainForm::closeEvent(QCloseEvent* event) {
  // A run is never cut short: its corrected file is either complete or absent.
  if (FRunning) {
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
  if (!FRunning && !DroppedDataFiles(event->mimeData()).isEmpty()) {
    event->acceptProposedAction();
  }
}

void TMainForm::dropEvent(QDropEvent* event) {
  const QStringList files = FRunning ? QStringList() : DroppedDataFiles(event->mimeData());
  if (files.isEmpty()) return;
  event->acceptProposedAction();
  // The runs start once the drop has returned, so that the file manager is
  // not kept waiting for them.
  QueueFiles(files);
}

void TMainForm::QueueFiles(const QStringList& paths) {
  if (paths.isEmpty()) return;
  const bool idle = FQueued.isEmpty();
  FQueued += paths;
  if (idle) QTimer::singleShot(0, this, &TMainForm::RunQueuedFiles);
}

void TMainForm::RunQueuedFiles() {
  while (!FQueued.isEmpty()) {
    if (FRunning) {
      // A box of an earlier run is still open; try again when it has closed.
      QTimer::singleShot(50, this, &TMainForm::RunQueuedFiles);
      return;
    }
    ProcessFile(FQueued.takeFirst());
  }
}

}  // namespace t310
