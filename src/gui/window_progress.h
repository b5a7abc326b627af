// The Qt window's side of the progress display: text for the screen and the
// text box's appending. BatchedProgress (src/shell) decides when lines and
// captions are shown; TMainForm shows them with these.
#pragma once

#include <QString>
#include <string_view>

class QPlainTextEdit;

namespace t310 {

// Text from a data file for the screen: UTF-8 where it is valid, else one
// character per byte, so that no byte sequence is lost or rejected.
QString ScreenText(std::string_view bytes);

// Appends lines to a text box the way the window does: each line a paragraph
// of its own, also when the box or a line is empty.
class TextBoxAppender {
 public:
  explicit TextBoxAppender(QPlainTextEdit* box) : box_(box) {}
  // Appends lines (separated by '\n'); the first starts a new paragraph unless
  // nothing was appended to the box before.
  void Append(const QString& lines);
  // Moves the view so that the newest line shows.
  void ShowNewest();

 private:
  QPlainTextEdit* box_;
};

}  // namespace t310
