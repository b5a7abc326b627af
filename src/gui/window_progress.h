// The Qt window's side of the progress display: text for the screen and the
// text box that holds the echo. BatchedProgress (src/shell) decides when
// lines and captions are shown; TMainForm shows them with these.
#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <string_view>

#include "newest_line_follower.h"

namespace t310 {

// Text from a data file for the screen: UTF-8 where it is valid, else one
// character per byte, so that no byte sequence is lost or rejected.
QString ScreenText(std::string_view bytes);

// The window's text box: the echo of every run, appended to and never
// cleared. Each appended line is a paragraph of its own, also when the box or
// the line is empty; a selection the user made stays as it was. Its view
// follows the newest line (NewestLineFollower): appending brings it into
// view, and so does every resize unless the user had scrolled away.
class EchoBox : public QPlainTextEdit {
 public:
  explicit EchoBox(QWidget* parent);

  // Appends lines (separated by '\n') and brings the newest into view; the
  // first starts a new paragraph unless nothing was appended before.
  void AppendLines(const QString& lines);
  bool FollowsNewest() const { return follower_.FollowsNewest(); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ShowNewest();

  NewestLineFollower follower_;
  bool hasLines_ = false;
  // The view is being moved by the box itself, not by the user.
  bool movingItself_ = false;
  // Where the box last put the view to show the newest line.
  int shownValue_ = 0;
};

}  // namespace t310
