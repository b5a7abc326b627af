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
  std::optional<std::string> ChooseDataFile() override {
    ++chooserShown;
    std::optional<std::string> choice;
    if (!choices.empty()) {
      choice.swap(choices.front());
      choices.pop_front();
    }
    if (onChoose) onChoose();
    return choice;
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

  std::deque<std::optional<std::string>> choices;
  int chooserShown = 0;
  std::vector<std::string> warnings;
  std::vector<std::string> errors;
  std::vector<std::string> abouts;  // title, a line break, text
  std::function<void()> onBox;      // runs while a box would be open
  std::function<void()> onChoose;   // runs as the file dialog closes
};

using FakeFormDialogs = FakeFormDialogsOf<FormDialogs>;

}  // namespace t310::test
