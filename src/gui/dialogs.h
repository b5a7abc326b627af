// The window's modal dialogs: the file-open dialog, the warning box, the
// error report and the image file chooser. They sit behind an interface so that tests can answer
// them instead of a user.
#pragma once

#include <QString>
#include <memory>
#include <optional>

class QFileDialog;
class QMessageBox;
class QWidget;

namespace t310 {

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // The full path of the data file the user chose, or nothing when cancelled.
  virtual std::optional<QString> ChooseDataFile(QWidget* parent) = 0;
  // Shows a warning and returns once it has been closed.
  virtual void ShowWarning(QWidget* parent, const QString& message) = 0;
  // Shows an error report titled with the application's name.
  virtual void ShowError(QWidget* parent, const QString& message) = 0;
  // Shows the About box and returns once it has been closed.
  virtual void ShowAbout(QWidget* parent, const QString& title, const QString& text) = 0;
  // The path to save a PNG image under, starting at suggested, or nothing
  // when cancelled.
  virtual std::optional<QString> ChooseImageFile(QWidget* parent, const QString& suggested) = 0;
};

// The dialogs a user sees.
class StandardDialogs : public Dialogs {
 public:
  std::optional<QString> ChooseDataFile(QWidget* parent) override;
  void ShowWarning(QWidget* parent, const QString& message) override;
  void ShowError(QWidget* parent, const QString& message) override;
  void ShowAbout(QWidget* parent, const QString& title, const QString& text) override;
  std::optional<QString> ChooseImageFile(QWidget* parent, const QString& suggested) override;
};

// OpenDialog1: existing .csv files, hidden files shown, no read-only check
// box, resizable, nothing added to the recent documents. The file dialogs
// keep no history or last folder after the program ends.
std::unique_ptr<QFileDialog> MakeOpenDialog(QWidget* parent);
// The save dialog for images: PNG files, ".png" added to a name without a
// suffix, confirmation before an existing file is replaced.
std::unique_ptr<QFileDialog> MakeSaveImageDialog(QWidget* parent, const QString& suggested);
// Every box is centred on the screen, also once it has wrapped its text.
// The warning box: title "Warning", exclamation icon, one OK button that is
// both default and escape.
std::unique_ptr<QMessageBox> MakeWarningBox(QWidget* parent, const QString& message);
// The About box: the application's icon, plain text, one OK.
std::unique_ptr<QMessageBox> MakeAboutBox(QWidget* parent, const QString& title,
                                          const QString& text);
// The error report: error icon, the application's name as title, one OK.
std::unique_ptr<QMessageBox> MakeErrorBox(QWidget* parent, const QString& message);

}  // namespace t310
