// The Qt window's echo: a read-only, word-wrapped text view without scroll
// bars over an EchoModel (src/shell), which keeps the lines within their
// budget, lays out the rows in view, scrolls, follows the newest line and
// moves the caret and the selection. This widget only measures the text in
// its font, paints the rows and the caret, and turns the user's input into
// the model's calls: the wheel and dragging scroll; the keys move the caret
// (with Shift, select); the mouse places the caret and selects; Ctrl+A
// selects all; Ctrl+C and the context menu's Copy put the selection on the
// clipboard (and a selection also on the X11 primary selection, as text
// boxes do), unless it is larger than the copy limit, which a box then
// says; the selection can be dragged out as text.
//
// It looks as a QPlainTextEdit does: a sunken frame, the text on the Base
// colour 4 pixels in from the sides, and from the top while the first row is
// in view. While it has the focus a caret blinks at the selection's moving
// end and a line in the highlight colour runs round the text area.
//
// Assistive technology gets the whole echo through a
// QAccessibleTextInterface (offsets in UTF-16 code units of the shown text,
// '\n' between lines): the text by offsets and by characters, words, rows
// and lines, the caret and the selection (both also settable), and events
// for appended text (inserted), dropped text (removed), the caret and the
// selection.
#pragma once

#include <QAbstractScrollArea>
#include <QPoint>
#include <QString>
#include <QTimer>
#include <functional>
#include <string>
#include <string_view>

#include "echo_model.h"

class QAccessibleEvent;
class QMenu;

namespace t310 {

class EchoView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit EchoView(QWidget* parent);

  // Appends lines (separated by '\n', the bytes of the echo) below the text;
  // the view follows the newest line while the user is at the end; the
  // selection stays as it was. Paints on the next paint event.
  void AppendLines(std::string_view lines);
  // The next lines appended are a new run's echo.
  void StartFile() { model_.StartFile(); }
  // Back to the end, following the newest line (a run the user started).
  void ScrollToEnd();

  EchoModel& Model() { return model_; }
  const EchoModel& Model() const { return model_; }
  std::size_t LineCount() const { return model_.LineCount(); }
  // The whole echo as shown, lines separated by '\n'.
  QString Text() const;
  QString SelectedText() const;
  bool FollowsNewest() const { return model_.FollowsNewest(); }
  // Whether the newest line is fully in view.
  bool NewestInView() const { return model_.NewestInView(); }
  // The text in view, lines separated by '\n'.
  QString VisibleText() const;
  // Where a position of the echo is painted in the viewport: its row's
  // rectangle from the position on (empty if out of view).
  QRect RectOf(EchoPosition position) const;
  // Where the caret is painted in the viewport (empty when out of view).
  QRect CaretRect() const;

  // For tests: the events for assistive technology go to observer (while
  // set) instead of Qt, made as if it were listening.
  static void ObserveAccessibilityEvents(std::function<void(QAccessibleEvent*)> observer);

  // The largest selection Copy takes (kCopyLimitBytes unless set), and what
  // shows the box when a larger one is copied.
  void SetCopyLimit(std::uint64_t bytes) { copyLimit_ = bytes; }
  void SetTooLargeToCopy(std::function<void(const std::string& text)> show) {
    tooLargeToCopy_ = std::move(show);
  }

 public slots:
  void SelectAll();
  // Puts the selected text on the clipboard; nothing if none is selected,
  // the box if it is larger than the copy limit.
  void Copy();

 protected:
  bool event(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void UseFont();
  void UseViewportSize();
  // Where the rows start in the viewport: below the top margin while the
  // first row is in view, at the top once scrolled.
  QPoint TextOrigin() const;
  QPoint ModelPoint(QPointF viewportPoint) const;
  // The view changed: paint it, and tell assistive technology.
  void Changed();
  // The caret or the selection moved: shown at once, and told.
  void CaretMoved();
  // The selection was made by the user: it becomes the primary selection.
  void SelectionMade();
  // Whether the selection may be copied; if not, the box says why.
  bool CopyAllowed();
  void DragStep();
  // Carries the selected text out of the view (drag and drop).
  void DragOut();
  void Blink();

  EchoModel model_;
  std::uint64_t copyLimit_ = kCopyLimitBytes;
  std::function<void(const std::string&)> tooLargeToCopy_;
  // Repeats a drag while the mouse is held above or below the view.
  QTimer dragTimer_;
  QPoint dragPoint_;
  // The caret's blinking while the view has the focus.
  QTimer blinkTimer_;
  bool caretShown_ = true;
  // The last double click, to tell a third press (a triple click) by the
  // events' own times.
  ulong doubleClickTime_ = 0;
  QPoint doubleClickPoint_;
  bool doubleClicked_ = false;
  // A press inside the selection: a drag then carries the selected text
  // out, a release without one is a click there.
  bool mightDragOut_ = false;
  QPoint pressPoint_;
  // Wheel turns smaller than a row, kept until they make one.
  int wheelRest_ = 0;
  // While lines are appended: the length of the text assistive technology
  // knew, and whether a drop took all of it.
  std::uint64_t toldLength_ = 0;
  bool droppedAll_ = false;
  // What assistive technology was last told of the caret and the selection.
  EchoPosition toldCaret_;
  EchoPosition toldAnchor_;
};

}  // namespace t310
