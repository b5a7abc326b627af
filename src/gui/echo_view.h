// The Qt window's echo: a read-only, word-wrapped text view without scroll
// bars or caret over an EchoModel (src/shell), which keeps the lines, lays
// out the rows in view, scrolls, follows the newest line and selects. This
// widget only measures the text in its font, paints the rows, and turns the
// user's input into the model's calls: the wheel, keys and dragging scroll;
// the mouse and Shift+keys select; Ctrl+A selects all; Ctrl+C and the
// context menu's Copy put the selection on the clipboard (and a selection
// also on the X11 primary selection, as text boxes do); the selection can be
// dragged out as text.
//
// It looks as a QPlainTextEdit does: a sunken frame, the text on the Base
// colour 4 pixels in from the sides, and from the top while the first row is
// in view. Assistive technology gets the text in view through a
// QAccessibleTextInterface.
#pragma once

#include <QAbstractScrollArea>
#include <QPoint>
#include <QString>
#include <QTimer>
#include <string_view>

#include "echo_model.h"

class QMenu;

namespace t310 {

class EchoView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit EchoView(QWidget* parent);

  // Appends lines (separated by '\n', the bytes of the echo) below the text
  // and brings the newest into view; the selection stays as it was. Paints
  // on the next paint event.
  void AppendLines(std::string_view lines);

  const EchoModel& Model() const { return model_; }
  std::size_t LineCount() const { return model_.LineCount(); }
  // The whole echo as shown, lines separated by '\n'.
  QString Text() const;
  QString SelectedText() const;
  bool FollowsNewest() const { return model_.FollowsNewest(); }
  // Whether the newest line is fully in view.
  bool NewestInView() const { return model_.NewestInView(); }
  // The text in view, lines separated by '\n' (what assistive technology
  // gets).
  QString VisibleText() const;
  // Where a position of the echo is painted in the viewport: its row's
  // rectangle from the position on (empty if out of view).
  QRect RectOf(EchoPosition position) const;

 public slots:
  void SelectAll();
  // Puts the selected text on the clipboard; nothing if none is selected.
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
  // The selection was made by the user: it becomes the primary selection.
  void SelectionMade();
  void DragStep();
  // Carries the selected text out of the view (drag and drop).
  void DragOut();

  EchoModel model_;
  // Repeats a drag while the mouse is held above or below the view.
  QTimer dragTimer_;
  QPoint dragPoint_;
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
};

}  // namespace t310
