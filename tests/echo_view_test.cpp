// The Qt window's echo view: what the mouse and keys select reaches the
// clipboard, the view follows the newest line, the selection is painted, and
// assistive technology gets the text in view. The model's own rules are
// tested on plain data in echo_model_test.cpp.
#include "echo_view.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QStyleHints>
#include <QTimer>
#include <QWindow>
#include <QtTest/QTest>
#include <string>

namespace t310 {
namespace {

// Drives a real, shown echo view with synthetic mouse, wheel, key and menu events, then checks the
// outcome through the clipboard, the model, grabbed pixels and accessibility events. The fixture
// gives each test a fresh view holding three lines, "alpha beta", "gamma delta" and "epsilon", and
// the line and offset numbers in the tests count from that text. Mouse points come from asking the
// view where a position is drawn, so a position must be in view before it can be clicked. Later
// steps in a test often build on the selection, scroll place or clipboard that earlier steps left.
class EchoViewTest : public ::testing::Test {
 protected:
  // Points and pixels are only meaningful once the window is laid out and exposed, so events are
  // pumped until then. The loop is bounded at 200 rounds so that a window that is never exposed
  // cannot hang the test.
  void SetUp() override {
    view.resize(400, 100);
    view.show();
    for (int i = 0; i < 200 && !view.windowHandle()->isExposed(); ++i) {
      QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    view.AppendLines("alpha beta\ngamma delta\nepsilon");
  }

  // The middle of the character at position's left edge's row.
  QPoint At(EchoPosition position) const {
    // An empty rectangle is how the view answers for a position that is not in view. The
    // expectation records that with the position, and the test goes on. The point returned lies on
    // the boundary before the character, which suits the ends of a drag; Inside moves two pixels
    // right to hit the character itself.
    const QRect row = view.RectOf(position);
    EXPECT_FALSE(row.isEmpty()) << position.line << ":" << position.offset;
    return QPoint(row.left(), row.center().y());
  }
  // Inside the character that starts at position.
  QPoint Inside(EchoPosition position) const { return At(position) + QPoint(2, 0); }

  // A mouse event with its own time, as the system sends it.
  void Mouse(QEvent::Type type, QPoint point, ulong time,
             Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // On a release Qt's buttons() no longer includes the button that went up, so the held set is
    // empty then and the left button otherwise.
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent event(type, point, view.viewport()->mapToGlobal(point), Qt::LeftButton, held,
                      modifiers);
    // The time decides whether a press after a double click counts as a third click, so it is set
    // by hand instead of depending on how fast the test runs.
    event.setTimestamp(time);
    QApplication::sendEvent(view.viewport(), &event);
  }

  // Without a parent the view is a top-level window, which gives it the window handle that SetUp
  // waits on.
  EchoView view{nullptr};
};

TEST_F(EchoViewTest, MouseSelectionsAreCopied) {
  const ulong soon = 1;
  // One millisecond past the platform's own double click interval. With an interval of 400, the
  // third press comes at 1002 + 401 = 1403, just too late to count as a triple click.
  const auto late =
      static_cast<ulong>(QGuiApplication::styleHints()->mouseDoubleClickInterval()) + 1;
  struct Case {
    const char* what;
    ulong thirdPress;  // after a double click at 1002; 0: none
    const char* copied;
  };
  const Case cases[] = {
      {"a double click selects the word", 0, "beta"},
      {"a third press soon after: the line and its break", soon, "alpha beta\n"},
      {"a third press later: a click", late, ""},
  };
  for (const Case& c : cases) {
    // A known text goes in first, so the case that ends with nothing selected can show that Ctrl+C
    // left the clipboard alone.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    // Offset 7 is the "e" of "beta", which starts at offset 6, so the double click lands within
    // the word and not on its edge.
    const QPoint beta = Inside({0, 7});
    Mouse(QEvent::MouseButtonPress, beta, 1000);
    Mouse(QEvent::MouseButtonRelease, beta, 1001);
    Mouse(QEvent::MouseButtonDblClick, beta, 1002);
    Mouse(QEvent::MouseButtonRelease, beta, 1003);
    if (c.thirdPress != 0) {
      Mouse(QEvent::MouseButtonPress, beta, 1002 + c.thirdPress);
      Mouse(QEvent::MouseButtonRelease, beta, 1003 + c.thirdPress);
    }
    EXPECT_EQ(view.SelectedText().toStdString(), c.copied) << c.what;
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
              *c.copied != '\0' ? c.copied : "before")
        << c.what;
  }

  // A drag across lines, copied from the context menu.
  Mouse(QEvent::MouseButtonPress, At({0, 6}), 5000);
  // The drag runs from offset 6, the start of "beta", to offset 5 of the next line, the end of
  // "gamma". The last case above left nothing selected, so the press starts a new selection
  // instead of landing inside an old one.
  Mouse(QEvent::MouseMove, At({1, 5}), 5001);
  Mouse(QEvent::MouseButtonRelease, At({1, 5}), 5002);
  EXPECT_EQ(view.SelectedText(), QStringLiteral("beta\ngamma"));
  // Only some platforms, such as X11, have a separate mouse selection; there the finished drag
  // fills it without any copy command.
  if (QApplication::clipboard()->supportsSelection()) {
    EXPECT_EQ(QApplication::clipboard()->text(QClipboard::Selection),
              QStringLiteral("beta\ngamma"));
  }
  // The loop above also wrote to the clipboard, so it is reset to make sure that the text found at
  // the end came from the menu's action.
  QApplication::clipboard()->setText(QStringLiteral("before"));
  bool copyOffered = false;
  // The timer has to be armed before the context menu event is sent: the menu is expected to be
  // open, and its event loop running, while sendEvent is still in progress. The callback then
  // finds the popup, uses it and closes it so that sendEvent can return. A failed ASSERT in here
  // leaves only the lambda, not the test.
  QTimer::singleShot(0, &view, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    for (QAction* action : menu->actions()) {
      // The action is found by its object name, since the label may be translated.
      if (action->objectName() == QLatin1String("edit-copy") && action->isEnabled()) {
        copyOffered = true;
        action->trigger();
      }
    }
    menu->close();
  });
  QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, At({1, 0}),
                              view.viewport()->mapToGlobal(At({1, 0})));
  QApplication::sendEvent(view.viewport(), &menuEvent);
  EXPECT_TRUE(copyOffered);
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("beta\ngamma"));
}

TEST_F(EchoViewTest, CopiesWholeAndPartialLinesAsShown) {
  // The length is given because the text holds a zero byte, at which a plain C string would end.
  // The 28 bytes are 4 + 7 + 6 + 6 + 5 for the five lines, breaks included.
  view.AppendLines(std::string("a\0b\nM\xfcller\n\xF0\x9F\x98\x80x\nplain\n\x9b end", 28));
  view.Model().Select({3, 1}, {7, 3});
  QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
  // The copy is what the view shows: the lone byte 0xfc comes out as "ü", while the emoji, already
  // valid UTF-8, is unchanged.
  EXPECT_EQ(QApplication::clipboard()->text(),
            QString::fromUtf8("\\0b\nM\xC3\xBCller\n\xF0\x9F\x98\x80x\nplain\n\\x9"));
}

TEST_F(EchoViewTest, AClickInsideTheSelectionIsAClickOnRelease) {
  // A press there may start dragging the text out, so the selection stays
  // until the button is released without a drag.
  Mouse(QEvent::MouseButtonPress, At({0, 0}), 1000);
  Mouse(QEvent::MouseMove, At({1, 5}), 1001);
  Mouse(QEvent::MouseButtonRelease, At({1, 5}), 1002);
  ASSERT_EQ(view.SelectedText(), QStringLiteral("alpha beta\ngamma"));
  // Offset 2 of the first line lies between the selection's ends, {0, 0} and {1, 5}.
  Mouse(QEvent::MouseButtonPress, Inside({0, 2}), 2000);
  EXPECT_EQ(view.SelectedText(), QStringLiteral("alpha beta\ngamma"));
  Mouse(QEvent::MouseButtonRelease, Inside({0, 2}), 2001);
  EXPECT_EQ(view.SelectedText(), QString());
}

TEST_F(EchoViewTest, KeysSelectAndCopy) {
  struct Case {
    const char* what;
    std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
    const char* copied;
  };
  // The keys start from {1, 0}. Shift+Up therefore moves the caret back to {0, 0} and takes in the
  // first line with its break, while Ctrl+A ignores the starting point. The clipboard is not reset
  // between cases, so neighbouring cases must expect different texts for a failed copy to show.
  const Case cases[] = {
      {"Shift+End", {{Qt::Key_End, Qt::ShiftModifier}}, "gamma delta"},
      {"Shift+Right twice",
       {{Qt::Key_Right, Qt::ShiftModifier}, {Qt::Key_Right, Qt::ShiftModifier}},
       "ga"},
      {"Shift+Up", {{Qt::Key_Up, Qt::ShiftModifier}}, "alpha beta\n"},
      {"Ctrl+Shift+End",
       {{Qt::Key_End, Qt::ShiftModifier | Qt::ControlModifier}},
       "gamma delta\nepsilon"},
      {"Ctrl+A", {{Qt::Key_A, Qt::ControlModifier}}, "alpha beta\ngamma delta\nepsilon"},
  };
  for (const Case& c : cases) {
    // A click at the second line's start places the selection's start.
    Mouse(QEvent::MouseButtonPress, At({1, 0}), 1000);
    // The release is needed as well as the press: a press inside the previous case's selection
    // would leave that selection standing until the button goes up.
    Mouse(QEvent::MouseButtonRelease, At({1, 0}), 1001);
    for (const auto& [key, modifiers] : c.keys) QTest::keyClick(&view, key, modifiers);
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), c.copied) << c.what;
  }
}

TEST_F(EchoViewTest, TheSelectionIsPaintedAndKeptWhileLinesAreAppended) {
  Mouse(QEvent::MouseButtonPress, At({1, 0}), 1000);
  Mouse(QEvent::MouseMove, At({1, 5}), 1001);
  Mouse(QEvent::MouseButtonRelease, At({1, 5}), 1002);
  // The palette has separate highlight colours for a focused and an unfocused widget, and the test
  // does not control which state the view is in.
  const QColor highlight = view.palette().color(
      view.hasFocus() ? QPalette::Active : QPalette::Inactive, QPalette::Highlight);
  const auto highlightedRows = [&] {
    const QImage image = view.viewport()->grab().toImage();
    std::vector<std::size_t> rows;
    for (std::size_t line = 0; line < view.LineCount(); ++line) {
      const QRect row = view.RectOf({line, 0});
      if (row.isEmpty()) continue;
      bool highlighted = false;
      // Thirty pixels along the middle of the row are tried and one exact match is enough, because
      // glyphs and their smoothed edges cover part of the background.
      for (int x = row.left(); x < row.left() + 30; ++x) {
        if (image.pixelColor(x, row.center().y()) == highlight) highlighted = true;
      }
      if (highlighted) rows.push_back(line);
    }
    return rows;
  };
  EXPECT_EQ(highlightedRows(), std::vector<std::size_t>{1});

  view.AppendLines("zeta\neta");
  EXPECT_EQ(view.SelectedText(), QStringLiteral("gamma"));
  EXPECT_TRUE(view.NewestInView());
  // The box is five rows high: the selected line is still in view.
  EXPECT_EQ(highlightedRows(), std::vector<std::size_t>{1});
}

TEST_F(EchoViewTest, FollowsTheNewestLineOnlyWhileTheUserIsAtTheEnd) {
  std::string lines;
  for (int i = 0; i < 40; ++i) lines += "\nline " + std::to_string(i);
  // Each piece was added with a leading break, so the first character is dropped to avoid an empty
  // line. The view then holds 43 lines, far more than fit.
  view.AppendLines(lines.substr(1));
  ASSERT_TRUE(view.NewestInView());

  // An angle delta of 120 is one notch of a usual wheel, and a positive value scrolls up, so this
  // is three notches away from the end.
  QWheelEvent up(QPointF(50, 20), view.viewport()->mapToGlobal(QPointF(50, 20)), QPoint(),
                 QPoint(0, 3 * 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(view.viewport(), &up);
  EXPECT_FALSE(view.NewestInView());
  // The place is kept as a line and offset, which can be compared across a resize where a pixel
  // position could not.
  const EchoPosition top = view.Model().Top();
  // A row taller, narrower: the user's place stays, and so it does when
  // lines are appended.
  view.resize(300, 100 + view.Model().RowHeight());
  EXPECT_EQ(view.Model().Top(), top);
  view.AppendLines("more");
  EXPECT_FALSE(view.NewestInView());
  EXPECT_EQ(view.Model().Top(), top);

  QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
  EXPECT_TRUE(view.NewestInView());
  // While the view is following, a smaller box must not leave the newest line below its edge.
  view.resize(120, 60);
  EXPECT_TRUE(view.NewestInView());
  view.AppendLines("newest");
  EXPECT_TRUE(view.NewestInView());
  // "newest" has six characters, so offset 6 is its end. Checking the rectangle's bottom shows
  // that the row is inside the box and not cut off.
  const QRect newest = view.RectOf({view.LineCount() - 1, 6});
  EXPECT_FALSE(newest.isEmpty());
  EXPECT_LE(newest.bottom(), view.viewport()->height());

  // Scrolling by key ends the following just as the wheel does, so the next append must not pull
  // the view down.
  QTest::keyClick(&view, Qt::Key_PageUp);
  view.AppendLines("after");
  EXPECT_FALSE(view.NewestInView());
}

TEST_F(EchoViewTest, TheFocusShowsAsACaretAndALineRoundTheText) {
  view.setFocus();
  QApplication::setActiveWindow(&view);
  // The window system grants activation and focus asynchronously, so events are pumped until the
  // focus arrives. The palette colours and pixels checked below are those of the focused state.
  for (int i = 0; i < 200 && !view.hasFocus(); ++i) {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  ASSERT_TRUE(view.hasFocus());
  const QColor text = view.palette().color(QPalette::Active, QPalette::Text);
  const QColor highlight = view.palette().color(QPalette::Active, QPalette::Highlight);
  // The caret at the end of "epsilon", then moved two characters left.
  QRect caret = view.CaretRect();
  ASSERT_FALSE(caret.isEmpty());
  EXPECT_EQ(caret.left(), view.RectOf({2, 7}).left());
  QTest::keyClick(&view, Qt::Key_Left);
  QTest::keyClick(&view, Qt::Key_Left);
  caret = view.CaretRect();
  EXPECT_EQ(caret.left(), view.RectOf({2, 5}).left());
  QImage image = view.viewport()->grab().toImage();
  // Three samples: the caret in the text colour, then the middle of the left edge and the middle
  // of the top edge for the line round the box.
  EXPECT_EQ(image.pixelColor(caret.left(), caret.center().y()), text);
  EXPECT_EQ(image.pixelColor(0, image.height() / 2), highlight);
  EXPECT_EQ(image.pixelColor(image.width() / 2, 0), highlight);

  // Without the focus: neither.
  QWidget other;
  other.setFocusPolicy(Qt::StrongFocus);
  other.show();
  // A second window has to take the focus, since the view is the only other one the test has
  // shown.
  QApplication::setActiveWindow(&other);
  other.setFocus();
  for (int i = 0; i < 200 && view.hasFocus(); ++i) {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  ASSERT_FALSE(view.hasFocus());
  image = view.viewport()->grab().toImage();
  // The caret rectangle is deliberately the one read while the view had the focus, so the same
  // pixels are compared before and after.
  EXPECT_NE(image.pixelColor(caret.left(), caret.center().y()), text);
  EXPECT_NE(image.pixelColor(0, image.height() / 2), highlight);
}

TEST_F(EchoViewTest, ASelectionPastTheCopyLimitIsNotCopiedAndABoxSaysWhy) {
  // "alpha beta\ngamma delta\nepsilon" is 30 bytes.
  std::vector<std::string> boxes;
  view.SetTooLargeToCopy([&](const std::string& text) { boxes.push_back(text); });
  // The limit is inclusive: 30 bytes pass at a limit of 30 and are refused at 29 below, with the
  // selection from Ctrl+A still standing.
  view.SetCopyLimit(30);
  QApplication::clipboard()->setText(QStringLiteral("before"));
  QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("alpha beta\ngamma delta\nepsilon"));

  view.SetCopyLimit(29);
  QApplication::clipboard()->setText(QStringLiteral("before"));
  QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
  ASSERT_EQ(boxes.size(), 1u);
  // The box is given the selection's size first and the limit second.
  EXPECT_EQ(boxes[0], CopyTooLargeText(30, 29));
}

TEST_F(EchoViewTest, AssistiveTechnologyGetsTheWholeEcho) {
  std::vector<std::pair<QAccessible::Event, QString>> seen;
  // Each event is recorded as its type and a short text: "position:text" for an insertion or
  // removal, the offset for a caret move, "start-end" for a selection. Other event types are
  // skipped, so the indexes into seen count only these four.
  EchoView::ObserveAccessibilityEvents([&](QAccessibleEvent* event) {
    QString detail;
    if (event->type() == QAccessible::TextInserted) {
      const auto* e = static_cast<QAccessibleTextInsertEvent*>(event);
      detail = QString::number(e->changePosition()) + QLatin1Char(':') + e->textInserted();
    } else if (event->type() == QAccessible::TextRemoved) {
      const auto* e = static_cast<QAccessibleTextRemoveEvent*>(event);
      detail = QString::number(e->changePosition()) + QLatin1Char(':') + e->textRemoved();
    } else if (event->type() == QAccessible::TextCaretMoved) {
      detail = QString::number(static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition());
    } else if (event->type() == QAccessible::TextSelectionChanged) {
      const auto* e = static_cast<QAccessibleTextSelectionEvent*>(event);
      detail = QString::number(e->selectionStart()) + QLatin1Char('-') +
               QString::number(e->selectionEnd());
    } else {
      return;
    }
    seen.emplace_back(event->type(), detail);
  });

  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&view);
  ASSERT_NE(accessible, nullptr);
  EXPECT_EQ(accessible->role(), QAccessible::EditableText);
  EXPECT_TRUE(accessible->state().readOnly);
  QAccessibleTextInterface* text = accessible->textInterface();
  ASSERT_NE(text, nullptr);
  std::string lines = "alpha beta\ngamma delta\nepsilon";
  for (int i = 0; i < 40; ++i) lines += "\nline " + std::to_string(i);
  view.AppendLines(lines.substr(31));
  // The whole echo, not only the rows in view.
  const QString all = QString::fromStdString(lines);
  EXPECT_FALSE(view.VisibleText().startsWith(QStringLiteral("alpha")));
  EXPECT_EQ(text->characterCount(), all.size());
  EXPECT_EQ(text->text(0, text->characterCount()), all);
  // Offsets run through the whole text with each break counting as one. The second line starts at
  // 11, so 6 is the start of "beta" and 16, which is exclusive, the end of "gamma".
  EXPECT_EQ(text->text(6, 16), QStringLiteral("beta\ngamma"));
  // The appended lines were told as text inserted at the old end, the
  // caret as following them.
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen[0].first, QAccessible::TextInserted);
  // The insertion starts with the break that now follows "epsilon", which is why it is reported at
  // 30 and not 31.
  EXPECT_EQ(seen[0].second, QStringLiteral("30:") + all.mid(30));
  EXPECT_EQ(seen[1], std::make_pair(QAccessible::TextCaretMoved, QString::number(all.size())));

  // Pieces around an offset: offset 13 is the "m" of "gamma".
  int start = -1, end = -1;
  EXPECT_EQ(text->textAtOffset(13, QAccessible::CharBoundary, &start, &end), QStringLiteral("m"));
  EXPECT_EQ(text->textAtOffset(13, QAccessible::WordBoundary, &start, &end),
            QStringLiteral("gamma"));
  EXPECT_EQ(start, 11);
  EXPECT_EQ(end, 16);
  // A paragraph includes its line break; a line, asked for next, does not.
  EXPECT_EQ(text->textAtOffset(13, QAccessible::ParagraphBoundary, &start, &end),
            QStringLiteral("gamma delta\n"));
  EXPECT_EQ(text->textAtOffset(13, QAccessible::LineBoundary, &start, &end),
            QStringLiteral("gamma delta"));
  EXPECT_EQ(text->textAfterOffset(13, QAccessible::LineBoundary, &start, &end),
            QStringLiteral("epsilon"));
  EXPECT_EQ(text->textBeforeOffset(13, QAccessible::LineBoundary, &start, &end),
            QStringLiteral("alpha beta"));

  // The caret and the selection, read and set.
  seen.clear();
  text->setCursorPosition(13);
  EXPECT_EQ(view.Model().Caret(), (EchoPosition{1, 2}));
  EXPECT_EQ(text->cursorPosition(), 13);
  EXPECT_EQ(text->selectionCount(), 0);
  text->setSelection(0, 6, 16);
  EXPECT_EQ(view.SelectedText(), QStringLiteral("beta\ngamma"));
  ASSERT_EQ(text->selectionCount(), 1);
  text->selection(0, &start, &end);
  EXPECT_EQ(start, 6);
  EXPECT_EQ(end, 16);
  // The caret stands at the selection's end, 16, so one step right takes in the space after
  // "gamma" and the end becomes 17.
  QTest::keyClick(&view, Qt::Key_Right, Qt::ShiftModifier);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), std::make_pair(QAccessible::TextSelectionChanged, QStringLiteral("6-17")));

  // A drop: the oldest file's text removed, the dropped-echo line and the
  // new line inserted. The budget fits the echo so far and a second file.
  view.StartFile();
  view.AppendLines("b1\nb2");
  // With the budget set to exactly the present cost, whatever is appended next exceeds it and
  // forces the oldest file out.
  view.Model().SetBudget(view.Model().Store().Cost());
  // This has to be read before the drop. It runs up to and including the break before "b1",
  // because that break goes with the removed lines.
  const QString firstFile = view.Text().left(view.Text().indexOf(QStringLiteral("\nb1")) + 1);
  seen.clear();
  view.StartFile();
  view.AppendLines("newest");
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen[0], std::make_pair(QAccessible::TextRemoved, QStringLiteral("0:") + firstFile));
  const QString marker = QString::fromStdString(view.Model().DisplayText(0));
  EXPECT_EQ(seen[1], std::make_pair(QAccessible::TextInserted,
                                    QStringLiteral("0:") + marker + QLatin1Char('\n')));
  // Each position refers to the text as the earlier events left it: the marker, its break (1) and
  // "b1\nb2" (5) stand before the new line, hence the marker's size plus 6.
  EXPECT_EQ(seen[2], std::make_pair(QAccessible::TextInserted, QString::number(marker.size() + 6) +
                                                                   QStringLiteral(":\nnewest")));
  EXPECT_EQ(view.Text(), marker + QStringLiteral("\nb1\nb2\nnewest"));
  EXPECT_EQ(text->text(0, text->characterCount()), view.Text());

  // A file larger than the budget: all that was known goes, all that is
  // left is new.
  view.Model().SetBudget(100);
  // Read and cleared after the budget is lowered, so whatever that change does by itself is not
  // counted among the events below.
  const QString before = view.Text();
  seen.clear();
  view.StartFile();
  std::string big;
  for (int i = 0; i < 20; ++i) {
    if (i > 0) big += '\n';
    // Twenty lines of ten letters, "a" to "t", make 219 characters with their breaks. A different
    // letter for each line keeps the remaining lines distinguishable from the dropped ones.
    big.append(10, static_cast<char>('a' + i));
  }
  view.AppendLines(big);
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen[0], std::make_pair(QAccessible::TextRemoved, QStringLiteral("0:") + before));
  // With nothing in common between old and new text, the change is told as one removal and one
  // insertion, both at offset 0.
  EXPECT_EQ(seen[1], std::make_pair(QAccessible::TextInserted, QStringLiteral("0:") + view.Text()));
  // The observer is set on the class, not on this view, and refers to the local seen, so it is
  // taken off before seen goes out of scope.
  EchoView::ObserveAccessibilityEvents(nullptr);
}

}  // namespace
}  // namespace t310
