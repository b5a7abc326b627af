// Dialogs for window tests: a chooser that returns queued answers and boxes
// that record their message instead of waiting for a user.
#pragma once

#include <QString>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dialogs.h"

namespace t310::test {

// Answers the dialogs in place of a user and records what they were shown.
class FakeDialogs : public Dialogs {
 public:
  std::optional<QString> ChooseDataFile(QWidget*) override {
    ++chooserShown;
    std::optional<QString> choice;
    if (!choices.empty()) {
      choice.swap(choices.front());
      choices.pop_front();
    }
    if (onChoose) onChoose();
    return choice;
  }
  void ShowWarning(QWidget*, const QString& message) override {
    warnings.push_back(message.toStdString());
    if (onBox) onBox();
  }
  void ShowError(QWidget*, const QString& message) override {
    errors.push_back(message.toStdString());
    if (onBox) onBox();
  }

  void ShowAbout(QWidget*, const QString& title, const QString& text) override {
    abouts.push_back(title.toStdString() + "\n" + text.toStdString());
  }
  std::optional<QString> ChooseImageFile(QWidget*, const QString& suggested) override {
    suggestedImages.push_back(suggested.toStdString());
    std::optional<QString> choice;
    if (!imageChoices.empty()) {
      choice.swap(imageChoices.front());
      imageChoices.pop_front();
    }
    return choice;
  }

  std::deque<std::optional<QString>> choices;
  std::deque<std::optional<QString>> imageChoices;
  std::vector<std::string> suggestedImages;
  std::vector<std::string> abouts;  // title, a line break, text
  int chooserShown = 0;
  std::vector<std::string> warnings;
  std::vector<std::string> errors;
  std::function<void()> onBox;     // runs while a box would be open
  std::function<void()> onChoose;  // runs as the file dialog closes
};

}  // namespace t310::test
