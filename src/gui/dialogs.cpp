#include "dialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QWindow>
#include <algorithm>

#include "batch_window.h"
#include "form_texts.h"
#include "window_progress.h"
#include "window_setup.h"

namespace t310 {
namespace {

// The frame a window manager has put around window, once it is known; none
// before. While it frames the window, Qt may take a frame from the window
// tree that is no frame at all.
QMargins KnownFrame(const QWidget& window) {
  const QMargins frame =
      window.windowHandle() != nullptr ? window.windowHandle()->frameMargins() : QMargins();
  if (frame.left() < 0 || frame.top() < 0 || frame.right() < 0 || frame.bottom() < 0) {
    return QMargins();
  }
  return frame;
}

// Centres the box with the given frame on the screen its parent is on;
// placing it before it shows keeps Qt from placing it over the parent
// instead. The box itself is placed, not its frame, as Qt may place a frame
// by an older idea of its size.
void CentreOnScreen(QMessageBox& box, const QMargins& frame = QMargins()) {
  QScreen* screen = box.parentWidget() ? box.parentWidget()->screen() : box.screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  QRect outer(QPoint(), box.size().grownBy(frame));
  outer.moveCenter(screen->availableGeometry().center());
  box.setGeometry(QRect(outer.topLeft() + QPoint(frame.left(), frame.top()), box.size()));
}

// The width a window manager's title bar needs to show title whole: the
// text in a bold title font, with room for the window's icon and up to
// three buttons and the gaps between them.
int TitleBarWidth(const QString& title) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
  font.setBold(true);
  const QFontMetrics metrics(font);
  return metrics.horizontalAdvance(title) + 5 * (metrics.height() + 4);
}

// Room between a box's icon, its text and its edges beyond the layout's own.
constexpr int kBoxGap = 8;

// A message box centred on the screen whenever its size or its frame
// changes: it wraps its text and takes its final size only as it shows, and
// a window manager's frame is known only some time after the box is on
// screen (after its first moves, when it is first painted), and the box may
// be resized meanwhile. A box the user moved stays where they put it. The
// box is at least as wide as its title needs, and as its longest line, so
// that a path and a summary line read on one line each (up to the widest
// box Qt makes on the screen). Its text can be selected; Ctrl+C copies the
// selection, or the whole text when none is selected, as a Windows message
// box copies its text.
class CentredMessageBox : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;

 protected:
  void showEvent(QShowEvent* event) override {
    KeepRoom();
    QMessageBox::showEvent(event);
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (event == QKeySequence::Copy) {
      const auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
      QApplication::clipboard()->setText(
          label != nullptr && label->hasSelectedText() ? label->selectedText() : text());
      return;
    }
    QMessageBox::keyPressEvent(event);
  }
  bool event(QEvent* event) override {
    const bool handled = QMessageBox::event(event);
    if (isVisible()) CentreIfChanged();
    return handled;
  }

 private:
  // The box sizes itself anew whenever its layout changes, to what its
  // layout needs at least: the row of buttons is given the width of the
  // title or of the longest line beside the icon, within the widest box Qt
  // makes on this screen (wider, it would cut the text off).
  void KeepRoom() {
    auto* buttons = findChild<QDialogButtonBox*>();
    if (buttons == nullptr || layout() == nullptr) return;
    const QMargins margins = layout()->contentsMargins();
    int longest = 0;
    for (const QString& line : text().split(QLatin1Char('\n'))) {
      longest = std::max(longest, fontMetrics().horizontalAdvance(line));
    }
    const auto* icon = findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label"));
    const int iconRoom =
        icon != nullptr && !icon->pixmap().isNull() ? icon->sizeHint().width() + 2 * kBoxGap : 0;
    const QSize screen = this->screen()->availableGeometry().size();
    const int widest =
        screen.width() <= 1024 ? screen.width() : std::min(screen.width() - 480, 1000);
    const int wanted = std::max(TitleBarWidth(windowTitle()),
                                longest + iconRoom + kBoxGap + margins.left() + margins.right());
    buttons->setMinimumWidth(std::min(wanted, widest) - margins.left() - margins.right());
  }
  void CentreIfChanged() {
    const QMargins frame = KnownFrame(*this);
    if (size() == centredSize_ && frame == centredFrame_) return;
    centredSize_ = size();
    centredFrame_ = frame;
    CentreOnScreen(*this, frame);
  }

  QSize centredSize_;
  QMargins centredFrame_;
};

std::unique_ptr<QMessageBox> MakeBox(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                     const QString& message) {
  auto box = std::make_unique<CentredMessageBox>(icon, title, message, QMessageBox::Ok, parent);
  QAbstractButton* ok = box->button(QMessageBox::Ok);
  box->setDefaultButton(qobject_cast<QPushButton*>(ok));
  box->setEscapeButton(ok);
  box->setTextFormat(Qt::PlainText);  // messages hold file names, never markup
  box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  box->adjustSize();
  CentreOnScreen(*box);
  return box;
}

// What the user chose in dialog, as the bytes of the paths; none when
// cancelled.
std::vector<std::string> ChosenPaths(QFileDialog& dialog) {
  std::vector<std::string> paths;
  if (dialog.exec() != QDialog::Accepted) return paths;
  for (const QString& file : dialog.selectedFiles()) {
    paths.push_back(QFile::encodeName(file).toStdString());
  }
  return paths;
}

}  // namespace

std::unique_ptr<QFileDialog> MakeOpenDialog(QWidget* parent, const char* title) {
  KeepNoToolkitSettings();
  auto dialog = std::make_unique<QFileDialog>(parent, QString::fromUtf8(title));
  dialog->setObjectName(QStringLiteral("OpenDialog1"));
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setFileMode(QFileDialog::ExistingFiles);
  dialog->setNameFilter(QStringLiteral("%1 (%2)").arg(QString::fromUtf8(kDataFilesDescription),
                                                      QString::fromUtf8(kDataFilesPattern)));
  dialog->setFilter(dialog->filter() | QDir::Hidden);
  dialog->setSizeGripEnabled(true);
  // Qt's own dialog has no read-only check box and adds nothing to the
  // desktop's recent documents; a native one might do either.
  dialog->setOption(QFileDialog::DontUseNativeDialog, true);
  return dialog;
}

std::unique_ptr<QFileDialog> MakeCheckFolderDialog(QWidget* parent) {
  KeepNoToolkitSettings();
  auto dialog = std::make_unique<QFileDialog>(parent, QString::fromUtf8(kCheckFolderDialogTitle));
  dialog->setObjectName(QStringLiteral("CheckFolderDialog"));
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setFileMode(QFileDialog::Directory);
  dialog->setOption(QFileDialog::ShowDirsOnly, true);
  dialog->setFilter(dialog->filter() | QDir::Hidden);
  dialog->setSizeGripEnabled(true);
  dialog->setOption(QFileDialog::DontUseNativeDialog, true);
  return dialog;
}

std::unique_ptr<QFileDialog> MakeSaveTableDialog(QWidget* parent, const QString& suggested) {
  KeepNoToolkitSettings();
  auto dialog = std::make_unique<QFileDialog>(parent, QString::fromUtf8(kSaveTableTitle));
  dialog->setObjectName(QStringLiteral("SaveTableDialog"));
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  dialog->setNameFilter(
      QStringLiteral("%1 (*.csv)").arg(QString::fromUtf8(kTableFilesDescription)));
  dialog->setDefaultSuffix(QStringLiteral("csv"));
  dialog->setSizeGripEnabled(true);
  dialog->setOption(QFileDialog::DontUseNativeDialog, true);
  dialog->selectFile(suggested);
  return dialog;
}

std::unique_ptr<QFileDialog> MakeSaveImageDialog(QWidget* parent, const QString& suggested) {
  KeepNoToolkitSettings();
  auto dialog = std::make_unique<QFileDialog>(parent, QStringLiteral("Save Image"));
  dialog->setObjectName(QStringLiteral("SaveImageDialog"));
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  dialog->setNameFilter(QStringLiteral("PNG Images (*.png)"));
  dialog->setDefaultSuffix(QStringLiteral("png"));
  dialog->setSizeGripEnabled(true);
  dialog->setOption(QFileDialog::DontUseNativeDialog, true);
  dialog->selectFile(suggested);
  return dialog;
}

std::unique_ptr<QMessageBox> MakeWarningBox(QWidget* parent, const QString& message) {
  return MakeBox(parent, QMessageBox::Warning, QString::fromUtf8(kWarningTitle), message);
}

std::unique_ptr<QMessageBox> MakeAboutBox(QWidget* parent, const QString& title,
                                          const QString& text) {
  auto box = MakeBox(parent, QMessageBox::NoIcon, title, text);
  box->setObjectName(QStringLiteral("AboutBox"));
  box->setIconPixmap(ApplicationIcon().pixmap(64, 64));
  return box;
}

std::unique_ptr<QMessageBox> MakeErrorBox(QWidget* parent, const QString& message) {
  return MakeBox(parent, QMessageBox::Critical, QString::fromUtf8(kErrorTitle), message);
}

std::vector<std::string> StandardDialogs::ChooseDataFiles() {
  return ChosenPaths(*MakeOpenDialog(ParentWindow()));
}

std::vector<std::string> StandardDialogs::ChooseFilesToCheck() {
  return ChosenPaths(*MakeOpenDialog(ParentWindow(), kCheckDialogTitle));
}

std::optional<std::string> StandardDialogs::ChooseFolderToCheck() {
  std::vector<std::string> chosen = ChosenPaths(*MakeCheckFolderDialog(ParentWindow()));
  if (chosen.empty()) return std::nullopt;
  return std::move(chosen.front());
}

std::optional<std::string> StandardDialogs::ChooseTableFile(std::string_view suggested) {
  const QString home = QDir::homePath() + QLatin1Char('/') + ScreenText(suggested);
  std::vector<std::string> chosen = ChosenPaths(*MakeSaveTableDialog(ParentWindow(), home));
  if (chosen.empty()) return std::nullopt;
  return std::move(chosen.front());
}

std::optional<QString> StandardDialogs::ChooseImageFile(QWidget* parent, const QString& suggested) {
  std::unique_ptr<QFileDialog> dialog = MakeSaveImageDialog(parent, suggested);
  if (dialog->exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = dialog->selectedFiles();
  if (files.isEmpty()) return std::nullopt;
  return files.front();
}

void StandardDialogs::ShowAbout(std::string_view title, std::string_view text) {
  MakeAboutBox(ParentWindow(), ScreenText(title), ScreenText(text))->exec();
}

void StandardDialogs::ShowWarning(std::string_view message) {
  MakeWarningBox(ParentWindow(), ScreenText(message))->exec();
}

void StandardDialogs::ShowError(std::string_view message) {
  MakeErrorBox(ParentWindow(), ScreenText(message))->exec();
}

void StandardDialogs::ReportError(QWidget* parent, const QString& message) {
  MakeErrorBox(parent, message)->exec();
}

}  // namespace t310
