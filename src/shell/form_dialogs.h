// The main window's modal dialogs, behind an interface so that tests can
// answer them instead of a user. Texts are bytes as the engine has them
// (UTF-8 where valid); each window turns them into its toolkit's text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace t310 {

class FormDialogs {
 public:
  virtual ~FormDialogs() = default;
  // The open dialog: the full paths of the data files the user chose (one
  // or several), as the engine takes paths, or none when cancelled.
  virtual std::vector<std::string> ChooseDataFiles() = 0;
  // File > Check…: the data files to check, chosen as in the open dialog,
  // or none when cancelled.
  virtual std::vector<std::string> ChooseFilesToCheck() = 0;
  // File > Check Folder…: the folder whose data files to check, or nothing
  // when cancelled.
  virtual std::optional<std::string> ChooseFolderToCheck() = 0;
  // Save Table…: the path to write the batch table to as CSV, the suggested
  // name offered in the user's home folder; nothing when cancelled.
  virtual std::optional<std::string> ChooseTableFile(std::string_view suggested) = 0;
  // The warning box; returns once it has been closed.
  virtual void ShowWarning(std::string_view message) = 0;
  // The error report, titled with the program's name.
  virtual void ShowError(std::string_view message) = 0;
  // The About box; returns once it has been closed.
  virtual void ShowAbout(std::string_view title, std::string_view text) = 0;
};

}  // namespace t310
