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
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <string_view>
#include <utility>

#include "batch_table_window.h"
#include "caption_label.h"
#include "form_layout.h"
#include "form_texts.h"
#include "repetitions_window.h"
#include "window_progress.h"
#include "window_setup.h"

namespace t310 {
namespace {

QRect RectOf(const PixelRect& r) {
  return QRect(r.x, r.y, r.width, r.height);
}

QFont TahomaFont(int pixelHeight) {
  // Tahoma where installed; otherwise the font system picks the closest
  // sans-serif at the same pixel height.
  QFont font(QString::fromUtf8(kFormFontFamily));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixelHeight);
  return font;
}

CaptionLabel* MakeLabel(QWidget* parent, const LabelLayout& layout) {
  auto* label = new CaptionLabel(QString::fromUtf8(layout.caption), parent);
  label->setObjectName(QString::fromUtf8(layout.name));
  label->setFont(TahomaFont(kLabelFontPixels));
  label->setGeometry(RectOf(layout.place));
  label->adjustSize();
  return label;
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::vector<std::string> DroppedPaths(const QMimeData* mime) {
  std::vector<std::string> paths;
  if (mime == nullptr || !mime->hasUrls()) return paths;
  for (const QUrl& url : mime->urls()) {
    if (!url.isLocalFile()) continue;
    if (!url.host().isEmpty() && url.host() != QLatin1String("localhost")) continue;
    // The URL's own percent escapes give the path's bytes; its decoded text
    // would turn bytes that are not UTF-8 into replacement characters.
    const QByteArray bytes =
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    paths.emplace_back(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  }
  return paths;
}

GivenFiles DroppedDataFiles(const QMimeData* mime, Env* env) {
  return DroppedFiles(DroppedPaths(mime), IsRegularFile, env);
}

TMainForm::TMainForm(TimeSettings time, Dialogs* dialogs, Env* env, QWidget* parent)
    : QMainWindow(parent),
      FDialogs(dialogs != nullptr ? dialogs : &FStandardDialogs),
      FEnv(env),
      FTime(std::move(time)) {
  FDialogs->SetParentWindow(this);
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
  setWindowTitle(QString::fromUtf8(kFormCaption));
  setWindowIcon(ApplicationIcon());
  // A system menu and a close button, no minimise or maximise button; the
  // border stays resizable.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setFont(TahomaFont(kFormFontPixels));
  QPalette buttonFace = palette();
  buttonFace.setColor(QPalette::Window, buttonFace.color(QPalette::Button));
  setPalette(buttonFace);
  setAutoFillBackground(true);
}

void TMainForm::CreateMenus() {
  // Mnemonics (Alt+F, ...) leave the captions as they read.
  for (const MenuText& menuText : FormMenus()) {
    QMenu* menu = menuBar()->addMenu(QString::fromUtf8(menuText.caption));
    menu->setObjectName(QString::fromUtf8(menuText.name));
    for (const MenuItemText& item : menuText.items) {
      QAction* action = menu->addAction(QString::fromUtf8(item.caption));
      action->setObjectName(QString::fromUtf8(item.name));
      if (*item.shortcut != '\0') {
        action->setShortcut(QKeySequence(QString::fromUtf8(item.shortcut)));
      }
      switch (item.command) {
        case FormCommand::Open:
          Open1 = action;
          connect(action, &QAction::triggered, this, &TMainForm::Open1Click);
          break;
        case FormCommand::Check:
          Check1 = action;
          connect(action, &QAction::triggered, this, &TMainForm::Check1Click);
          break;
        case FormCommand::CheckFolder:
          CheckFolder1 = action;
          connect(action, &QAction::triggered, this, &TMainForm::CheckFolder1Click);
          break;
        case FormCommand::BatchTable:
          BatchTable1 = action;
          action->setEnabled(false);  // until a batch has run
          connect(action, &QAction::triggered, this, &TMainForm::BatchTable1Click);
          break;
        case FormCommand::Stop:
          Stop1 = action;
          action->setEnabled(false);  // until a batch has files waiting
          connect(action, &QAction::triggered, this, &TMainForm::Stop1Click);
          break;
        case FormCommand::Exit:
          Exit1 = action;
          // Ctrl+Q ends the program from every window of it.
          action->setShortcutContext(Qt::ApplicationShortcut);
          connect(action, &QAction::triggered, this, &TMainForm::Exit1Click);
          break;
        case FormCommand::Repetitions:
          Repetitions1 = action;
          action->setEnabled(false);  // until a run has been done
          connect(action, &QAction::triggered, this, &TMainForm::Repetitions1Click);
          break;
        case FormCommand::About:
          About1 = action;
          connect(action, &QAction::triggered, this, &TMainForm::About1Click);
          break;
      }
    }
    if (menuText.name == std::string_view("File1")) File1 = menu;
    if (menuText.name == std::string_view("View1")) View1 = menu;
    if (menuText.name == std::string_view("Help1")) Help1 = menu;
  }
  KeepMenuCaptionsPlain(this);
  AddMenuKey(this);
}

void TMainForm::CreateClientArea() {
  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("ClientArea"));
  setCentralWidget(client);
  NameLabel = MakeLabel(client, kLabelLayouts[0]);
  RepLinesLabel = MakeLabel(client, kLabelLayouts[1]);
  DataLinesLabel = MakeLabel(client, kLabelLayouts[2]);

  // The echo is a record of what was read: it can be selected and copied, not
  // edited.
  SummaryData = new EchoView(client);
  SummaryData->setObjectName(QStringLiteral("SummaryData"));
  SummaryData->setGeometry(RectOf(kSummaryDataPlace));
  SummaryData->SetTooLargeToCopy([this](const std::string& text) { FDialogs->ShowWarning(text); });
  SummaryData->setFocus();
  client->installEventFilter(this);
}

void TMainForm::FitToScreen() {
  // The specified size, unless the screen is smaller.
  const int menuHeight = menuBar()->sizeHint().height();
  const QSize room = RoomOnScreen(this);
  setMinimumSize(QSize(kMinClientWidth, kMinClientHeight + menuHeight).boundedTo(room));
  resize(QSize(kFormClientWidth, kFormClientHeight + menuHeight).boundedTo(room));
}

void TMainForm::LayOutClientArea() {
  const QWidget* client = centralWidget();
  const QRect box = RectOf(SummaryDataPlaceIn(client->width(), client->height()));
  SummaryData->setGeometry(box);
  for (CaptionLabel* label : {NameLabel, RepLinesLabel, DataLinesLabel}) {
    label->SetRightLimit(box.x() + box.width());
  }
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == centralWidget() && event->type() == QEvent::Resize) LayOutClientArea();
  // The window paints itself as it handles its first expose; what is posted
  // now comes after that.
  if (!FPainted && watched == windowHandle() && event->type() == QEvent::Expose &&
      windowHandle()->isExposed()) {
    QMetaObject::invokeMethod(this, &TMainForm::FirstPainted, Qt::QueuedConnection);
  }
  return QMainWindow::eventFilter(watched, event);
}

void TMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!FExposeWatched && windowHandle() != nullptr) {
    windowHandle()->installEventFilter(this);
    FExposeWatched = true;
  }
}

void TMainForm::FirstPainted() {
  if (FPainted) return;
  FPainted = true;
  RunQueuedFiles();
}

TMainForm::~TMainForm() = default;

void TMainForm::FormCreate() {
  FController = std::make_unique<FormController>(*this, *FDialogs, FTime, FEnv);
}

void TMainForm::Open1Click() {
  FController->Open();
}

void TMainForm::Check1Click() {
  FController->Check();
}

void TMainForm::CheckFolder1Click() {
  FController->CheckFolder();
}

void TMainForm::Stop1Click() {
  FController->StopBatch();
}

void TMainForm::Exit1Click() {
  close();
}

void TMainForm::Repetitions1Click() {
  if (!LastRepair()) return;
  FShownRepair = LastRepair();
  // The last repair, also when a row of a batch table was shown since.
  if (FRepetitions == nullptr || FRepetitions->Details() != FShownRepair.get()) {
    ShowInRepetitions(FShownRepair);
    return;
  }
  // Brought back if minimized, and to the front.
  FRepetitions->setWindowState(FRepetitions->windowState() & ~Qt::WindowMinimized);
  FRepetitions->show();
  FRepetitions->raise();
  FRepetitions->activateWindow();
}

void TMainForm::ShowInRepetitions(std::shared_ptr<const RepairDetails> details) {
  if (FRepetitions == nullptr) FRepetitions = new RepetitionsWindow(FDialogs, this);
  FRepetitions->ShowDetails(std::move(details));
  FRepetitions->show();
  FRepetitions->raise();
  FRepetitions->activateWindow();
}

void TMainForm::ShowRepetitions(std::shared_ptr<const RepairDetails> details) {
  ShowInRepetitions(std::move(details));
}

void TMainForm::BatchTable1Click() {
  if (FBatchTable == nullptr) return;
  FBatchTable->show();
  FBatchTable->raise();
  FBatchTable->activateWindow();
}

void TMainForm::BatchTableChanging() {
  if (FBatchTable != nullptr) FBatchTable->TableChanging();
}

void TMainForm::BatchTableReset(bool batchStarted) {
  if (FBatchTable == nullptr) FBatchTable = new BatchTableWindow(*FController, this);
  FBatchTable->TableReset(batchStarted);
}

void TMainForm::BatchRowAdded(std::size_t place) {
  if (FBatchTable != nullptr) FBatchTable->RowAdded(place);
}

void TMainForm::ShowBatchStatus(const BatchStatus& status) {
  if (FBatchTable != nullptr) FBatchTable->ShowStatus(status);
}

void TMainForm::About1Click() {
  FController->About();
}

void TMainForm::ProcessFile(const QString& path) {
  ProcessFile(QFile::encodeName(path).toStdString());
}

void TMainForm::ProcessFile(const std::string& path) {
  FController->ProcessFile(path);
}

CaptionLabel* TMainForm::LabelOf(ProgressLabel label) const {
  switch (label) {
    case ProgressLabel::NameLabel:
      return NameLabel;
    case ProgressLabel::RepLinesLabel:
      return RepLinesLabel;
    case ProgressLabel::DataLinesLabel:
      return DataLinesLabel;
  }
  return NameLabel;
}

void TMainForm::ShowCaption(ProgressLabel label, std::string_view caption) {
  CaptionLabel* shown = LabelOf(label);
  shown->SetCaption(ScreenText(caption));
  shown->repaint();
}

void TMainForm::AppendLines(std::string_view lines) {
  SummaryData->AppendLines(lines);
  SummaryData->viewport()->repaint();
}

void TMainForm::BatchShown() {
  // Drops are answered at once and join the queue; a close is held back
  // with the rest of the user's input, and the controller keeps a second run
  // from starting meanwhile.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TMainForm::RunStarting() {
  // Each run's echo is a file of the text box's; a run the user started
  // brings the view back to the newest line.
  SummaryData->StartFile();
  if (FController->RunStartsCommand()) SummaryData->ScrollToEnd();
  // The run holds the event loop: whatever a closed dialog or a first show
  // left unpainted is painted now, not after the run.
  repaint();
}

void TMainForm::RunEnded() {
  if (FRepetitions != nullptr && LastRepair() != FShownRepair) {
    FShownRepair = LastRepair();
    FRepetitions->ShowDetails(FShownRepair);
  }
  ReleaseHeldInput(this);
}

void TMainForm::CommandsChanged() {
  Open1->setEnabled(FController->CommandEnabled(FormCommand::Open));
  Check1->setEnabled(FController->CommandEnabled(FormCommand::Check));
  CheckFolder1->setEnabled(FController->CommandEnabled(FormCommand::CheckFolder));
  Stop1->setEnabled(FController->CommandEnabled(FormCommand::Stop));
  Repetitions1->setEnabled(FController->CommandEnabled(FormCommand::Repetitions));
  BatchTable1->setEnabled(FController->CommandEnabled(FormCommand::BatchTable));
}

void TMainForm::ShowTitle(std::string_view title) {
  setWindowTitle(ScreenText(title));
}

void TMainForm::BetweenFiles() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TMainForm::CloseNow() {
  close();
}

void TMainForm::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LocaleChange) FController->SettingsChanged();
  QMainWindow::changeEvent(event);
}

void TMainForm::closeEvent(QCloseEvent* event) {
  if (!FController->CloseRequested()) {
    event->ignore();
    return;
  }
  if (FRepetitions != nullptr) FRepetitions->close();
  if (FBatchTable != nullptr) FBatchTable->close();
  QMainWindow::closeEvent(event);
  // The program ends with its main window, even if a menu or another window
  // of it is still open.
  if (event->isAccepted()) QCoreApplication::quit();
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
  // Whatever a folder holds is known only once it is walked, at the drop.
  const std::vector<std::string> paths = DroppedPaths(event->mimeData());
  for (const std::string& path : paths) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      event->acceptProposedAction();
      return;
    }
  }
  const GivenFiles given = DroppedFiles(paths, IsRegularFile, FEnv);
  if (!given.Files.empty() || given.LeftOut > 0) event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event) {
  GivenFiles given = DroppedDataFiles(event->mimeData(), FEnv);
  if (given.Files.empty() && given.LeftOut == 0) return;
  event->acceptProposedAction();
  // The runs start once the drop has returned (during a run, once it has
  // ended), so that the file manager is not kept waiting for them.
  if (FController->QueueGiven(std::move(given)) && FPainted) {
    QTimer::singleShot(0, this, &TMainForm::RunQueuedFiles);
  }
}

void TMainForm::QueueFiles(const QStringList& paths) {
  std::vector<std::string> bytes;
  for (const QString& path : paths) bytes.push_back(QFile::encodeName(path).toStdString());
  QueueFiles(bytes);
}

void TMainForm::QueueFiles(const std::vector<std::string>& paths) {
  // Before the first paint the files wait for it: a run holds the event
  // loop, and the window would stay unpainted until it ended.
  if (FController->QueueFiles(paths) && FPainted) {
    QTimer::singleShot(0, this, &TMainForm::RunQueuedFiles);
  }
}

void TMainForm::RunQueuedFiles() {
  // During a run (a box of it is open) the files are left to it.
  FController->RunQueuedFiles();
}

}  // namespace t310
