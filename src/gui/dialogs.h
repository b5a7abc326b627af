// The windows' modal dialogs in Qt: the file-open dialog, the warning box,
// the error report, the About box and the image file chooser. They sit
// behind an interface so that tests can answer them instead of a user.
#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "form_dialogs.h"
#include "form_texts.h"

class QFileDialog;
class QMessageBox;
class QWidget;

namespace t310 {

// The main window's dialogs (FormDialogs, shown over parent once set) and
// what only this toolkit's windows have: the repetitions window's image file
// chooser and its error report.
class Dialogs : public FormDialogs {
 public:
  // The window the main window's dialogs and boxes belong to.
  void SetParentWindow(QWidget* parent) { parent_ = parent; }
  QWidget* ParentWindow() const { return parent_; }

  // The path to save a PNG image under, starting at suggested, or nothing
  // when cancelled.
  virtual std::optional<QString> ChooseImageFile(QWidget* parent, const QString& suggested) = 0;
  // An error report over another window of the program.
  virtual void ReportError(QWidget* parent, const QString& message) = 0;

 private:
  QWidget* parent_ = nullptr;
};

// The dialogs a user sees.
class StandardDialogs : public Dialogs {
 public:
  std::vector<std::string> ChooseDataFiles() override;
  std::vector<std::string> ChooseFilesToCheck() override;
  std::optional<std::string> ChooseFolderToCheck() override;
  std::optional<std::string> ChooseTableFile(std::string_view suggested) override;
  void ShowWarning(std::string_view message) override;
  void ShowError(std::string_view message) override;
  void ShowAbout(std::string_view title, std::string_view text) override;
  std::optional<QString> ChooseImageFile(QWidget* parent, const QString& suggested) override;
  void ReportError(QWidget* parent, const QString& message) override;
};

// OpenDialog1: one or several existing .csv files, hidden files shown, no read-only check
// box, resizable, nothing added to the recent documents. The file dialogs
// keep no history or last folder after the program ends. File > Check…
// asks the same with its own title.
std::unique_ptr<QFileDialog> MakeOpenDialog(QWidget* parent, const char* title = kOpenDialogTitle);
// File > Check Folder…: an existing folder, hidden ones shown.
std::unique_ptr<QFileDialog> MakeCheckFolderDialog(QWidget* parent);
// Save Table…: a CSV file, ".csv" added to a name without a suffix,
// confirmation before an existing file is replaced; suggested is a name in
// the user's home folder.
std::unique_ptr<QFileDialog> MakeSaveTableDialog(QWidget* parent, const QString& suggested);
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
