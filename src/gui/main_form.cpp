#include "main_form.h"

#include <sys/stat.h>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cctype>
#include <exception>
#include <new>

#include "caption_label.h"
#include "repetitions_window.h"
#include "version.h"
#include "window_progress.h"
#include "window_setup.h"

namespace t310 {
namespace {

constexpr int kClientWidth = 911;
constexpr int kClientHeight = 229;
// The text box's place, and its margins to the client area's right and
// bottom edges, as at the window's first size.
constexpr int kBoxTop = 92;
constexpr int kBoxRightMargin = kClientWidth - 909;
constexpr int kBoxBottomMargin = kClientHeight - (kBoxTop + 133);
// Room for the labels' captions and a few lines of the echo.
constexpr int kMinClientWidth = 320;
constexpr int kMinClientHeight = 160;

QFont TahomaFont(int pixelHeight) {
  // Tahoma where installed; otherwise the font system picks the closest
  // sans-serif at the same pixel height.
  QFont font(QStringLiteral("Tahoma"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixelHeight);
  return font;
}

CaptionLabel* MakeLabel(QWidget* parent, const char* name, const char* caption, int x, int y, int w,
                        int h) {
  auto* label = new CaptionLabel(QString::fromLatin1(caption), parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setFont(TahomaFont(16));
  label->setGeometry(x, y, w, h);
  label->adjustSize();
  return label;
}

bool EndsWithCsv(const std::string& path) {
  if (path.size() < 4) return false;
  std::string suffix = path.substr(path.size() - 4);
  for (char& c : suffix) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return suffix == ".csv";
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::vector<std::string> DroppedDataFiles(const QMimeData* mime) {
  std::vector<std::string> files;
  if (mime == nullptr || !mime->hasUrls()) return files;
  for (const QUrl& url : mime->urls()) {
    if (!url.isLocalFile()) continue;
    if (!url.host().isEmpty() && url.host() != QLatin1String("localhost")) continue;
    // The URL's own percent escapes give the path's bytes; its decoded text
    // would turn bytes that are not UTF-8 into replacement characters.
    const QByteArray bytes =
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    std::string path(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    if (EndsWithCsv(path) && IsRegularFile(path)) files.push_back(std::move(path));
  }
  return files;
}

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
    : QMainWindow(parent), FDialogs(dialogs != nullptr ? dialogs : &FStandardDialogs), FEnv(env) {
  SetAppearance();
  CreateMenus();
  CreateClientArea();
  FitToScreen();
  move(0, 0);
  setAcceptDrops(true);
  FormCreate();
}

void TMainForm::SetAppearance() {
  setObjectName(QStringLiteral("MainForm"));
  setWindowTitle(QStringLiteral("Vantor T310 Correx Data (BETA)"));
  setWindowIcon(ApplicationIcon());
  // A system menu and a close button, no minimise or maximise button; the
  // border stays resizable.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setFont(TahomaFont(11));
  QPalette buttonFace = palette();
  buttonFace.setColor(QPalette::Window, buttonFace.color(QPalette::Button));
  setPalette(buttonFace);
  setAutoFillBackground(true);
}

void TMainForm::CreateMenus() {
  // Mnemonics (Alt+F, ...) leave the captions as they read.
  File1 = menuBar()->addMenu(QStringLiteral("&File"));
  File1->setObjectName(QStringLiteral("File1"));
  Open1 = File1->addAction(QStringLiteral("&Open"), this, &TMainForm::Open1Click);
  Open1->setObjectName(QStringLiteral("Open1"));
  Open1->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
  Exit1 = File1->addAction(QStringLiteral("E&xit"), this, &TMainForm::Exit1Click);
  Exit1->setObjectName(QStringLiteral("Exit1"));
  Exit1->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
  // Ctrl+Q ends the program from every window of it.
  Exit1->setShortcutContext(Qt::ApplicationShortcut);
  View1 = menuBar()->addMenu(QStringLiteral("&View"));
  View1->setObjectName(QStringLiteral("View1"));
  Repetitions1 =
      View1->addAction(QStringLiteral("&Repetitions…"), this, &TMainForm::Repetitions1Click);
  Repetitions1->setObjectName(QStringLiteral("Repetitions1"));
  Repetitions1->setShortcut(QKeySequence(QStringLiteral("Ctrl+R")));
  Repetitions1->setEnabled(false);  // until a run has been done
  Help1 = menuBar()->addMenu(QStringLiteral("&Help"));
  Help1->setObjectName(QStringLiteral("Help1"));
  About1 = Help1->addAction(QStringLiteral("&About T310 Correx"), this, &TMainForm::About1Click);
  About1->setObjectName(QStringLiteral("About1"));
  KeepMenuCaptionsPlain(this);
  AddMenuKey(this);
}

void TMainForm::CreateClientArea() {
  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("ClientArea"));
  setCentralWidget(client);
  NameLabel = MakeLabel(client, "NameLabel", "File Name", 16, 8, 70, 19);
  RepLinesLabel = MakeLabel(client, "RepLinesLabel", "Rep Lines = 0", 16, 33, 99, 19);
  DataLinesLabel = MakeLabel(client, "DataLinesLabel", "Data Lines = 0", 16, 58, 104, 19);

  SummaryData = new QPlainTextEdit(client);
  SummaryData->setObjectName(QStringLiteral("SummaryData"));
  SummaryData->setGeometry(0, kBoxTop, 909, 133);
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
  client->installEventFilter(this);
}

void TMainForm::FitToScreen() {
  // The specified size, unless the screen is smaller.
  const int menuHeight = menuBar()->sizeHint().height();
  const QSize room = RoomOnScreen(this);
  setMinimumSize(QSize(kMinClientWidth, kMinClientHeight + menuHeight).boundedTo(room));
  resize(QSize(kClientWidth, kClientHeight + menuHeight).boundedTo(room));
}

void TMainForm::LayOutClientArea() {
  const QWidget* client = centralWidget();
  const int width = std::max(1, client->width() - kBoxRightMargin);
  const int height = std::max(1, client->height() - kBoxTop - kBoxBottomMargin);
  SummaryData->setGeometry(0, kBoxTop, width, height);
  for (CaptionLabel* label : {NameLabel, RepLinesLabel, DataLinesLabel}) {
    label->SetRightLimit(width);
  }
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == centralWidget() && event->type() == QEvent::Resize) LayOutClientArea();
  return QMainWindow::eventFilter(watched, event);
}

TMainForm::~TMainForm() = default;

void TMainForm::FormCreate() {
  const RegionalSettings user = CaptureRegionalSettings();
  FListSeparator = user.ListSeparator;
  FOutputFormat = CorrectedFileFormat();
  FScreen = user;
  FEngine = std::make_unique<RepairEngine>(FEnv, FOutputFormat);
}

void TMainForm::Open1Click() {
  if (FRunning) return;
  const std::optional<QString> path = FDialogs->ChooseDataFile(this);
  if (path) ProcessFile(*path);
}

void TMainForm::Exit1Click() {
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
  ProcessFile(QFile::encodeName(path).toStdString());
}

void TMainForm::ProcessFile(const std::string& path) {
  if (FRunning) return;
  FRunning = true;
  Open1->setEnabled(false);
  Repetitions1->setEnabled(false);
  // The run holds the event loop: whatever a closed dialog or a first show
  // left unpainted is painted now, not after the run.
  repaint();
  // The engine hands over what the run found only once it is done.
  auto details = std::make_shared<RepairDetails>();
  {
    WindowProgress progress({this, NameLabel, RepLinesLabel, DataLinesLabel, SummaryData, FDialogs},
                            FUpdateInterval);
    const EchoSettings echo{FListSeparator, FScreen};
    try {
      FLastResult = FEngine->ProcessFile(path, echo, progress, details.get());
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
  Repetitions1->setEnabled(FLastRepair != nullptr);
  FRunning = false;
  if (FCloseAfterRun) {
    FCloseAfterRun = false;
    close();
  }
}

void TMainForm::changeEvent(QEvent* event) {
  // The list separator stays as it was read at the start; the rest of the
  // on-screen settings follow the user's.
  if (event->type() == QEvent::LocaleChange) FScreen = CaptureRegionalSettings();
  QMainWindow::changeEvent(event);
}

void TMainForm::closeEvent(QCloseEvent* event) {
  // A run is never cut short: its corrected file is either complete or
  // absent. The close is carried out once it has ended.
  if (FRunning) {
    FCloseAfterRun = true;
    event->ignore();
    return;
  }
  FQueued.clear();
  if (FRepetitions != nullptr) FRepetitions->close();
  QMainWindow::closeEvent(event);
  // The program ends with its main window, even if a menu or another window
  // of it is still open.
  if (event->isAccepted()) QCoreApplication::quit();
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
  if (!FRunning && !DroppedDataFiles(event->mimeData()).empty()) {
    event->acceptProposedAction();
  }
}

void TMainForm::dropEvent(QDropEvent* event) {
  if (FRunning) return;
  const std::vector<std::string> files = DroppedDataFiles(event->mimeData());
  if (files.empty()) return;
  event->acceptProposedAction();
  // The runs start once the drop has returned, so that the file manager is
  // not kept waiting for them.
  QueueFiles(files);
}

void TMainForm::QueueFiles(const QStringList& paths) {
  std::vector<std::string> bytes;
  for (const QString& path : paths) bytes.push_back(QFile::encodeName(path).toStdString());
  QueueFiles(bytes);
}

void TMainForm::QueueFiles(const std::vector<std::string>& paths) {
  if (paths.empty()) return;
  const bool idle = FQueued.empty();
  FQueued.insert(FQueued.end(), paths.begin(), paths.end());
  if (idle) QTimer::singleShot(0, this, &TMainForm::RunQueuedFiles);
}

void TMainForm::RunQueuedFiles() {
  while (!FQueued.empty()) {
    if (FRunning) {
      // A box of an earlier run is still open; try again when it has closed.
      QTimer::singleShot(50, this, &TMainForm::RunQueuedFiles);
      return;
    }
    const std::string path = std::move(FQueued.front());
    FQueued.pop_front();
    ProcessFile(path);
  }
}

}  // namespace t310
