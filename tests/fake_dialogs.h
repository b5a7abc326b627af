// Dialogs for the Qt window tests: the toolkit-free fake of the main
// window's dialogs, plus the image file chooser and error report of the
// repetitions window.
#pragma once

#include <QString>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "dialogs.h"
#include "fake_form_dialogs.h"

namespace t310::test {

class FakeDialogs : public FakeFormDialogsOf<Dialogs> {
 public:
  std::optional<QString> ChooseImageFile(QWidget*, const QString& suggested) override {
    suggestedImages.push_back(suggested.toStdString());
    std::optional<QString> choice;
    if (!imageChoices.empty()) {
      choice.swap(imageChoices.front());
      imageChoices.pop_front();
    }
    return choice;
  }
  void ReportError(QWidget*, const QString& message) override {
    errors.push_back(message.toStdString());
    if (onBox) onBox();
  }

  std::deque<std::optional<QString>> imageChoices;
  std::vector<std::string> suggestedImages;
};

}  // namespace t310::test
