#include "dialogs.h"

#include <algorithm>

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include "form_texts.h"
#include "window_progress.h"
#include "window_setup.h"

namespace t310 {
namespace {

// Centres the box, frame and all as far as the frame is known yet, on the
// screen its parent is on; moving it before it shows keeps Qt from placing
// it over the parent instead.
void CentreOnScreen(QMessageBox& box) {
  QScreen* screen = box.parentWidget() ? box.parentWidget()->screen() : box.screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QMargins frame =
      box.windowHandle() != nullptr ? box.windowHandle()->frameMargins() : QMargins();
  QRect outer(QPoint(), box.size().grownBy(frame));
  outer.moveCenter(screen->availableGeometry().center());
  box.move(outer.topLeft());  // a window's position is its frame's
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

// A message box centred on the screen whenever its size or its frame
// changes: it wraps its text and takes its final size only as it shows, a
// window manager's frame is known only once the box is on screen, and the
// box may be resized again meanwhile (a box shown as the program starts, or
// straight after another). A box the user moved stays where they put it.
// The box is at least as wide as its title needs.
class CentredMessageBox : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;

 protected:
  bool event(QEvent* event) override {
    const bool handled = QMessageBox::event(event);
    switch (event->type()) {
      case QEvent::Show:
      case QEvent::Resize:
      case QEvent::Move:
      case QEvent::WindowActivate:
        if (isVisible()) {
          FitTitle();
          CentreIfChanged();
        }
        break;
      default:
        break;
    }
    return handled;
  }

 private:
  void FitTitle() {
    const int wanted = TitleBarWidth(windowTitle());
    if (width() >= wanted) return;
    const int height = layout() != nullptr && layout()->hasHeightForWidth()
                           ? layout()->totalHeightForWidth(wanted)
                           : this->height();
    setFixedSize(wanted, std::max(height, this->height()));
  }
  void CentreIfChanged() {
    const QMargins frame = windowHandle() != nullptr ? windowHandle()->frameMargins() : QMargins();
    if (size() == centredSize_ && frame == centredFrame_) return;
    centredSize_ = size();
    centredFrame_ = frame;
    CentreOnScreen(*this);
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
  box->adjustSize();
  CentreOnScreen(*box);
  return box;
}

}  // namespace

std::unique_ptr<QFileDialog> MakeOpenDialog(QWidget* parent) {
  KeepNoToolkitSettings();
  auto dialog = std::make_unique<QFileDialog>(parent, QString::fromUtf8(kOpenDialogTitle));
  dialog->setObjectName(QStringLiteral("OpenDialog1"));
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setNameFilter(QStringLiteral("%1 (%2)").arg(QString::fromUtf8(kDataFilesDescription),
                                                      QString::fromUtf8(kDataFilesPattern)));
  dialog->setFilter(dialog->filter() | QDir::Hidden);
  dialog->setSizeGripEnabled(true);
  // Qt's own dialog has no read-only check box and adds nothing to the
  // desktop's recent documents; a native one might do either.
  dialog->setOption(QFileDialog::DontUseNativeDialog, true);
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

std::optional<std::string> StandardDialogs::ChooseDataFile() {
  std::unique_ptr<QFileDialog> dialog = MakeOpenDialog(ParentWindow());
  if (dialog->exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = dialog->selectedFiles();
  if (files.isEmpty()) return std::nullopt;
  return QFile::encodeName(files.front()).toStdString();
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
