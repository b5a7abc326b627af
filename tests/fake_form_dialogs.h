// Dialogs for window tests: a chooser that returns queued answers and boxes
// that record their message instead of waiting for a user. Toolkit-free, so
// that every window's tests answer its dialogs the same way.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "form_dialogs.h"

namespace t310::test {

// Base is FormDialogs or a toolkit's extension of it.
template <class Base>
class FakeFormDialogsOf : public Base {
 public:
  std::vector<std::string> ChooseDataFiles() override {
    ++chooserShown;
    std::vector<std::string> chosen;
    if (!choiceLists.empty()) {
      chosen.swap(choiceLists.front());
      choiceLists.pop_front();
    } else if (!choices.empty()) {
      if (choices.front()) chosen.push_back(std::move(*choices.front()));
      choices.pop_front();
    }
    if (onChoose) onChoose();
    return chosen;
  }
  std::vector<std::string> ChooseFilesToCheck() override {
    ++checkChooserShown;
    std::vector<std::string> chosen;
    if (!checkLists.empty()) {
      chosen.swap(checkLists.front());
      checkLists.pop_front();
    }
    return chosen;
  }
  std::optional<std::string> ChooseFolderToCheck() override {
    std::optional<std::string> chosen;
    if (!checkFolders.empty()) {
      chosen.swap(checkFolders.front());
      checkFolders.pop_front();
    }
    return chosen;
  }
  std::optional<std::string> ChooseTableFile(std::string_view suggested) override {
    suggestedTables.emplace_back(suggested);
    std::optional<std::string> chosen;
    if (!tableFiles.empty()) {
      chosen.swap(tableFiles.front());
      tableFiles.pop_front();
    }
    return chosen;
  }
  void ShowWarning(std::string_view message) override {
    warnings.emplace_back(message);
    if (onBox) onBox();
  }
  void ShowError(std::string_view message) override {
    errors.emplace_back(message);
    if (onBox) onBox();
  }
  void ShowAbout(std::string_view title, std::string_view text) override {
    abouts.push_back(std::string(title) + "\n" + std::string(text));
  }

  std::deque<std::optional<std::string>> choices;    // one file, or nothing for Cancel
  std::deque<std::vector<std::string>> choiceLists;  // several files; taken before choices
  int chooserShown = 0;
  std::deque<std::vector<std::string>> checkLists;  // File > Check…; none: Cancel
  int checkChooserShown = 0;
  std::deque<std::optional<std::string>> checkFolders;  // File > Check Folder…
  std::deque<std::optional<std::string>> tableFiles;    // Save Table…
  std::vector<std::string> suggestedTables;
  std::vector<std::string> warnings;
  std::vector<std::string> errors;
  std::vector<std::string> abouts;  // title, a line break, text
  std::function<void()> onBox;      // runs while a box would be open
  std::function<void()> onChoose;   // runs as the file dialog closes
};

using FakeFormDialogs = FakeFormDialogsOf<FormDialogs>;

}  // namespace t310::test
