#include "dialogs.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include "form_texts.h"
#include "window_progress.h"
#include "window_setup.h"

namespace t310 {
namespace {

// Centres the box on the screen its parent is on; moving it before it shows
// keeps Qt from placing it over the parent instead.
void CentreOnScreen(QMessageBox& box) {
  QScreen* screen = box.parentWidget() ? box.parentWidget()->screen() : box.screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  QRect frame = box.frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  box.move(frame.topLeft());
}

// A message box centred on the screen as it shows: only then has it wrapped
// its text and taken its final size. A window manager's frame is known only
// once the box is on screen; it is centred again, frame and all, then.
class CentredMessageBox : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;

 protected:
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);
    framed_ = false;
    CentreOnScreen(*this);
  }
  bool event(QEvent* event) override {
    const bool handled = QMessageBox::event(event);
    // The window manager activates the box once it has framed and shown it.
    if (!framed_ && event->type() == QEvent::WindowActivate && isVisible() &&
        windowHandle() != nullptr && !windowHandle()->frameMargins().isNull() &&
        !size().isEmpty()) {
      framed_ = true;
      CentreOnScreen(*this);
    }
    return handled;
  }

 private:
  bool framed_ = false;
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
