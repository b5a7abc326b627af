/*
 * Shows the lines held by an EchoModel in a read-only scroll area and passes keys, mouse and wheel
 * on to it. The model keeps the lines, rows, caret, selection and scroll position; the view gives
 * it text widths, a row height and a size, and paints the rows it reports as visible. Keys,
 * presses and appended lines are followed by Changed() for a repaint and then by CaretMoved() for
 * the caret and selection. Accessibility events are made only while someone listens, and the
 * told... members hold what the listener last heard, so that the next event can be worked out from
 * it.
 */
#include "echo_view.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleHints>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "screen_text.h"

namespace t310 {
namespace {

// A QPlainTextEdit's margin around its text.
constexpr int kMargin = 4;
// How often a drag held above or below the view scrolls a row.
constexpr int kDragScrollMs = 50;

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// One observer for all views of the process. While it is set, Listening() is true and Tell() hands
// the events to it instead of to Qt.
std::function<void(QAccessibleEvent*)>& AccessibilityObserver() {
  static std::function<void(QAccessibleEvent*)> observer;
  return observer;
}

// Whether assistive technology listens: only then are the texts of its
// events made.
bool Listening() {
  return AccessibilityObserver() || QAccessible::isActive();
}

void Tell(QAccessibleEvent* event) {
  if (AccessibilityObserver()) {
    AccessibilityObserver()(event);
  } else {
    QAccessible::updateAccessibility(event);
  }
}

// Accessibility offsets are int while the model counts in 64 bits; a larger value stays at the
// greatest int instead of turning negative.
int ClampedInt(std::uint64_t n) {
  return static_cast<int>(std::min<std::uint64_t>(n, std::numeric_limits<int>::max()));
}

// The selected text for the primary selection: made only when a program
// asks for it (a middle-button paste), so that selecting stays instant
// however much is selected.
class LazySelection : public QMimeData {
 public:
  explicit LazySelection(EchoView* view) : view_(view) {}
  QStringList formats() const override { return {QStringLiteral("text/plain")}; }

 protected:
  QVariant retrieveData(const QString& mimeType, QMetaType type) const override {
    // The prefix test also takes "text/plain;charset=utf-8". The text is read from the view when
    // asked for, so it is the selection of that moment, not of the moment this object was made.
    if (view_ == nullptr || !mimeType.startsWith(QLatin1String("text/plain"))) {
      return QMimeData::retrieveData(mimeType, type);
    }
    return view_->SelectedText();
  }

 private:
  // Turns null when the view is destroyed: the clipboard owns this object and may keep it longer
  // than the view lives.
  QPointer<EchoView> view_;
};

// What assistive technology asks of the view: the whole echo, by offsets in
// UTF-16 code units.
class EchoViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit EchoViewAccessible(EchoView* view)
      : QAccessibleWidget(view, QAccessible::EditableText) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    // The text interface is a second base class, so the cast is needed to adjust the address
    // before it leaves as a bare void pointer.
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.readOnly = true;
    s.multiLine = true;
    s.selectableText = true;
    return s;
  }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return View()->Text();
    return QAccessibleWidget::text(t);
  }

  void selection(int index, int* startOffset, int* endOffset) const override {
    *startOffset = *endOffset = 0;
    const EchoModel& m = Model();
    // There is at most one selection, number 0; without it both offsets stay 0. Anchor and focus
    // may stand in either order, so the smaller one is the start.
    if (index != 0 || !m.HasSelection()) return;
    *startOffset = ClampedInt(m.Utf16Offset(std::min(m.Anchor(), m.Focus())));
    *endOffset = ClampedInt(m.Utf16Offset(std::max(m.Anchor(), m.Focus())));
  }
  int selectionCount() const override { return Model().HasSelection() ? 1 : 0; }
  void addSelection(int startOffset, int endOffset) override {
    setSelection(0, startOffset, endOffset);
  }
  void removeSelection(int index) override {
    if (index != 0) return;
    const EchoPosition caret = Model().Caret();
    Model().Select(caret, caret);
    View()->update();
  }
  void setSelection(int index, int startOffset, int endOffset) override {
    if (index != 0) return;
    Model().Select(At(startOffset), At(endOffset), true);
    View()->viewport()->update();
  }
  int cursorPosition() const override { return ClampedInt(Model().Utf16Offset(Model().Caret())); }
  void setCursorPosition(int position) override {
    const EchoPosition p = At(position);
    Model().Select(p, p, true);
    View()->viewport()->update();
  }

  QString text(int startOffset, int endOffset) const override {
    return FromUtf8(Model().TextBetween(At(startOffset), At(endOffset)));
  }
  int characterCount() const override { return ClampedInt(Model().Utf16Length()); }
  QRect characterRect(int offset) const override {
    const EchoPosition position = At(offset);
    QRect rect = View()->RectOf(position);
    if (rect.isEmpty()) return {};
    const QRect after = View()->RectOf(At(offset + 1));
    // RectOf() runs on to the right end of the row, so the rectangle is cut where the next
    // character starts: with that at x 20, the right edge becomes 19, as QRect counts its right
    // pixel in. The last character of a row keeps the wide rectangle.
    if (!after.isEmpty() && after.top() == rect.top()) rect.setRight(after.left() - 1);
    const QWidget* viewport = View()->viewport();
    return QRect(viewport->mapToGlobal(rect.topLeft()), rect.size());
  }
  int offsetAtPoint(const QPoint& point) const override {
    const QPoint local = View()->viewport()->mapFromGlobal(point);
    if (!View()->viewport()->rect().contains(local)) return -1;
    // The point is measured down from the top of the first visible row, and across from the text
    // margin of 4 pixels.
    const QRect first = View()->RectOf(Model().Top());
    const int top = first.isEmpty() ? 0 : first.top();
    return ClampedInt(Model().Utf16Offset(Model().PositionAt(local.x() - 4, local.y() - top)));
  }
  void scrollToSubstring(int startIndex, int) override {
    Model().Reveal(At(startIndex));
    View()->viewport()->update();
  }
  QString attributes(int, int* startOffset, int* endOffset) const override {
    *startOffset = *endOffset = -1;
    return {};
  }

  QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                       int* endOffset) const override {
    const auto [from, to] = Around(At(offset), type);
    return Piece(from, to, startOffset, endOffset);
  }
  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                           int* endOffset) const override {
    const auto [from, to] = Around(At(offset), type);
    if (from == EchoPosition{} || type == QAccessible::NoBoundary) {
      *startOffset = *endOffset = -1;
      return {};
    }
    // The code unit just before from lies in the preceding piece. Its end is cut at from, so that
    // the two pieces never overlap.
    const auto [before, end] = Around(At(ClampedInt(Model().Utf16Offset(from)) - 1), type);
    return Piece(before, std::min(end, from), startOffset, endOffset);
  }
  QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                          int* endOffset) const override {
    const auto [from, to] = Around(At(offset), type);
    std::uint64_t next = Model().Utf16Offset(to);
    // Past a line's end, the next piece starts after its line break.
    if (type != QAccessible::CharBoundary && to.offset == Model().DisplayText(to.line).size()) {
      // A first line of 5 characters ends at offset 5, where its break stands; offset 6 is the
      // first character of the next line.
      ++next;
    }
    if (type == QAccessible::NoBoundary || next >= Model().Utf16Length()) {
      *startOffset = *endOffset = -1;
      return {};
    }
    const auto [after, end] = Around(At(ClampedInt(next)), type);
    return Piece(after, end, startOffset, endOffset);
  }

 private:
  EchoView* View() const { return static_cast<EchoView*>(widget()); }
  EchoModel& Model() const { return View()->Model(); }
  EchoPosition At(int offset) const {
    // A negative offset counts as 0; cast as it is, it would become a huge unsigned one.
    return Model().AtUtf16(static_cast<std::uint64_t>(std::max(0, offset)));
  }

  // The piece of text of a kind around a position: a character, a word, a
  // row (what the view shows on one line), a line of the echo (for
  // sentences and paragraphs too), or everything.
  std::pair<EchoPosition, EchoPosition> Around(EchoPosition p,
                                               QAccessible::TextBoundaryType type) const {
    const EchoModel& m = Model();
    switch (type) {
      case QAccessible::CharBoundary:
        return {p, m.AtUtf16(m.Utf16Offset(p) + 1)};
      case QAccessible::WordBoundary:
        return m.WordAround(p);
      case QAccessible::LineBoundary:
        return m.RowAround(p);
      case QAccessible::SentenceBoundary:
      case QAccessible::ParagraphBoundary:
        return m.LineAround(p);
      case QAccessible::NoBoundary:
        break;
    }
    return {EchoPosition{}, m.End()};
  }

  QString Piece(EchoPosition from, EchoPosition to, int* startOffset, int* endOffset) const {
    *startOffset = ClampedInt(Model().Utf16Offset(from));
    *endOffset = ClampedInt(Model().Utf16Offset(to));
    return FromUtf8(Model().TextBetween(from, to));
  }
};

QAccessibleInterface* EchoViewAccessibleFactory(const QString& className, QObject* object) {
  // Qt asks with the class name from the meta-object, namespace included, so this string must
  // change along with the class's name or namespace. A null result lets Qt try its other
  // factories; an interface returned here belongs to Qt.
  if (className == QLatin1String("t310::EchoView") && object != nullptr && object->isWidgetType()) {
    return new EchoViewAccessible(static_cast<EchoView*>(object));
  }
  return nullptr;
}

}  // namespace

EchoView::EchoView(QWidget* parent) : QAbstractScrollArea(parent) {
  // The factory serves the whole process, so a static initialiser installs it once, with the first
  // view made.
  static const bool factoryInstalled = [] {
    QAccessible::installFactory(EchoViewAccessibleFactory);
    return true;
  }();
  (void)factoryInstalled;
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled, false);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
  dragTimer_.setInterval(kDragScrollMs);
  connect(&dragTimer_, &QTimer::timeout, this, &EchoView::DragStep);
  connect(&blinkTimer_, &QTimer::timeout, this, &EchoView::Blink);
  // Assistive technology is told of dropped text while it is still there:
  // as far as it knew it, the text before the lines being appended.
  model_.SetDroppingLines([this](std::size_t count) {
    if (!Listening()) return;
    // Runs inside model_.AppendLines(), with {count, 0} as the start of the first line kept. If
    // the listener knew 100 units and the kept text starts at 40, units 0 to 40 are reported as
    // removed. If it starts at 130, all 100 known units are reported and droppedAll_ makes
    // AppendLines() announce the whole remaining text as new.
    const std::uint64_t end = model_.Utf16Offset({count, 0});
    droppedAll_ = end >= toldLength_;
    const EchoPosition upTo = droppedAll_ ? model_.AtUtf16(toldLength_) : EchoPosition{count, 0};
    QAccessibleTextRemoveEvent removed(this, 0, FromUtf8(model_.TextBetween({}, upTo)));
    Tell(&removed);
  });
  UseFont();
  UseViewportSize();
}

void EchoView::UseFont() {
  // The function given to the model holds its own copy of these metrics, so its widths stay those
  // of the old font until UseFont() runs again.
  const QFontMetricsF metrics(font());
  // Rounded up, so that text fits a row exactly when the text layout would
  // fit it there.
  model_.SetMetrics(
      [metrics](std::string_view text) {
        return static_cast<int>(std::ceil(metrics.horizontalAdvance(FromUtf8(text))));
      },
      QFontMetrics(font()).lineSpacing());
}

// The width loses a margin on both sides, the height only one: a viewport of 300 by 200 gives the
// model 292 by 196. The floor of 1 keeps a tiny view from passing on zero or less.
void EchoView::UseViewportSize() {
  // The bottom margin counts as well when the newest line is put in view.
  model_.SetViewSize(std::max(1, viewport()->width() - 2 * kMargin),
                     std::max(1, viewport()->height() - kMargin));
}

// The top margin shows only at the very start of the echo; further down, the rows begin at the
// viewport's edge. Painting and the rectangles add this origin and ModelPoint() takes it off, so a
// click lands on the text drawn under it.
QPoint EchoView::TextOrigin() const {
  return QPoint(kMargin, model_.Top() == EchoPosition{} ? kMargin : 0);
}

QPoint EchoView::ModelPoint(QPointF viewportPoint) const {
  const QPoint p = viewportPoint.toPoint() - TextOrigin();
  return p;
}

void EchoView::AppendLines(std::string_view lines) {
  const std::size_t droppedBefore =
      model_.Store().DroppedFiles() * 1000003 + model_.Store().DroppedLines();
  const bool hadLines = model_.LineCount() > 0;
  // Must be set before the append, as the dropping callback reads toldLength_ and sets droppedAll_
  // while the append runs.
  toldLength_ = Listening() ? model_.Utf16Length() : 0;
  droppedAll_ = false;
  model_.AppendLines(lines);
  if (Listening() && droppedAll_) {
    // Everything assistive technology knew went: all that is left is new.
    QAccessibleTextInsertEvent inserted(this, 0, Text());
    Tell(&inserted);
  } else if (Listening()) {
    const std::size_t droppedAfter =
        model_.Store().DroppedFiles() * 1000003 + model_.Store().DroppedLines();
    if (droppedAfter != droppedBefore) {
      // The dropped-echo line, written anew at the top.
      QAccessibleTextInsertEvent marker(this, 0,
                                        FromUtf8(model_.DisplayText(0)) + QLatin1Char('\n'));
      Tell(&marker);
    }
    // The appended lines as text inserted at the end, after a line break
    // when lines were there before.
    const std::size_t added =
        static_cast<std::size_t>(std::count(lines.begin(), lines.end(), '\n')) + 1;
    const std::size_t count = model_.LineCount();
    const std::size_t first = count > added ? count - added : 0;
    EchoPosition from{first, 0};
    if (first > 0 && hadLines) from = {first - 1, model_.DisplayText(first - 1).size()};
    QAccessibleTextInsertEvent inserted(this, ClampedInt(model_.Utf16Offset(from)),
                                        FromUtf8(model_.TextBetween(from, model_.End())));
    Tell(&inserted);
  }
  // The text events have gone out by now, so the offsets in the caret event fit the text the
  // listener knows.
  Changed();
  CaretMoved();
}

void EchoView::ObserveAccessibilityEvents(std::function<void(QAccessibleEvent*)> observer) {
  AccessibilityObserver() = std::move(observer);
}

void EchoView::ScrollToEnd() {
  model_.ScrollToEnd();
  Changed();
  CaretMoved();
}

QString EchoView::Text() const {
  return FromUtf8(model_.Text());
}

QString EchoView::SelectedText() const {
  // Line by line into one QString: a large selection is not made as UTF-8
  // first.
  const EchoPosition from = std::min(model_.Anchor(), model_.Focus());
  const EchoPosition to = std::max(model_.Anchor(), model_.Focus());
  if (from.line == to.line) return FromUtf8(model_.TextBetween(from, to));
  QString text;
  text.reserve(ClampedInt(model_.Utf16Offset(to) - model_.Utf16Offset(from)));
  // Ending at the start of the next line, this piece takes the first line's break along. The loop
  // adds a break after each line between, and the last piece adds none.
  text += FromUtf8(model_.TextBetween(from, {from.line + 1, 0}));
  std::string shown;
  for (std::size_t line = from.line + 1; line < to.line; ++line) {
    const std::string_view bytes = model_.LineBytes(line);
    // A printable ASCII line is shown as it is and reads the same in Latin-1, so it needs neither
    // AppendShownLine() nor UTF-8 decoding.
    if (IsPrintableAscii(bytes)) {
      text += QLatin1StringView(bytes.data(), static_cast<qsizetype>(bytes.size()));
    } else {
      shown.clear();
      AppendShownLine(bytes, shown);
      text += FromUtf8(shown);
    }
    text += QLatin1Char('\n');
  }
  text += FromUtf8(model_.TextBetween({to.line, 0}, to));
  return text;
}

QString EchoView::VisibleText() const {
  return QString::fromStdString(model_.VisibleText());
}

// Finds the visible row that holds the position and measures the text before it; an empty
// rectangle means that the position is out of view. Offsets are bytes within the shown line: with
// rows 0 to 20 and 20 to 35, offset 20 belongs to the second row, and so does 35, the line's end.
QRect EchoView::RectOf(EchoPosition position) const {
  const QPoint origin = TextOrigin();
  for (const EchoRow& row : model_.VisibleRows()) {
    if (row.line != position.line || position.offset < row.start || position.offset > row.end) {
      continue;
    }
    // The end of a row broken inside its line is the next row's start.
    if (position.offset == row.end && row.end < model_.DisplayText(row.line).size()) continue;
    const std::string_view text = row.text;
    const int x = static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(
        FromUtf8(text.substr(0, position.offset - row.start)))));
    return QRect(origin.x() + x, origin.y() + row.top, std::max(1, viewport()->width() - x),
                 model_.RowHeight());
  }
  return {};
}

QRect EchoView::CaretRect() const {
  const std::optional<EchoModel::CaretPlace> place = model_.CaretInView();
  // With the caret scrolled out of view the rectangle is empty, so painting and blinking touch
  // nothing.
  if (!place) return {};
  const QPoint origin = TextOrigin();
  const int width = std::max(1, style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this));
  return QRect(origin.x() + place->x, origin.y() + place->top, width, model_.RowHeight());
}

void EchoView::SelectAll() {
  model_.SelectAll();
  SelectionMade();
  Changed();
  CaretMoved();
}

// Asked by Copy() and DragOut() before any text is built, so a refused selection costs nothing. A
// size equal to the limit still passes; a larger one is reported through tooLargeToCopy_ if that
// is set.
bool EchoView::CopyAllowed() {
  const std::uint64_t size = model_.SelectedSize();
  if (size <= copyLimit_) return true;
  if (tooLargeToCopy_) tooLargeToCopy_(CopyTooLargeText(size, copyLimit_));
  return false;
}

void EchoView::Copy() {
  if (!model_.HasSelection() || !CopyAllowed()) return;
  QApplication::clipboard()->setText(SelectedText());
}

// Offers the selection as the primary selection where the platform has one. Unlike Copy(), it
// passes over too large a selection without a message, as it runs on plain selecting.
void EchoView::SelectionMade() {
  QClipboard* clipboard = QApplication::clipboard();
  if (!model_.HasSelection() || !clipboard->supportsSelection()) return;
  // Past the copy limit the primary selection stays as it was.
  if (model_.SelectedSize() > copyLimit_) return;
  clipboard->setMimeData(new LazySelection(this), QClipboard::Selection);
}

void EchoView::CaretMoved() {
  // A caret that has just moved is shown at once, and starting the timer again gives it a full
  // phase before it blinks off.
  caretShown_ = true;
  if (hasFocus()) {
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (flash > 0) {
      // The flash time covers one cycle of on and off, so 1000 ms makes Blink() toggle every 500
      // ms. At zero or less the caret stays on.
      blinkTimer_.start(flash / 2);
    } else {
      blinkTimer_.stop();
    }
  }
  viewport()->update();
  if (!Listening()) return;
  const EchoPosition caret = model_.Caret();
  const EchoPosition anchor = model_.Anchor();
  // The callers do not check whether anything moved, so only a difference from what was last told
  // is announced.
  if (caret == toldCaret_ && anchor == toldAnchor_) return;
  // If the listener still knows of a selection, its end is told as a selection event too, with
  // equal start and end; a plain cursor event would not say that it is gone.
  if (model_.HasSelection() || toldAnchor_ != toldCaret_) {
    const std::uint64_t a = model_.Utf16Offset(std::min(anchor, caret));
    const std::uint64_t b = model_.Utf16Offset(std::max(anchor, caret));
    QAccessibleTextSelectionEvent selection(this, ClampedInt(a), ClampedInt(b));
    selection.setCursorPosition(ClampedInt(model_.Utf16Offset(caret)));
    Tell(&selection);
  } else {
    QAccessibleTextCursorEvent moved(this, ClampedInt(model_.Utf16Offset(caret)));
    Tell(&moved);
  }
  toldCaret_ = caret;
  toldAnchor_ = anchor;
}

void EchoView::Blink() {
  caretShown_ = !caretShown_;
  viewport()->update(CaretRect());
}

void EchoView::Changed() {
  viewport()->update();
  if (Listening()) {
    QAccessibleEvent event(this, QAccessible::VisibleDataChanged);
    Tell(&event);
  }
}

bool EchoView::event(QEvent* event) {
  // Copy and Select All are the view's while it has the focus, whatever
  // the window's shortcuts.
  if (event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key == QKeySequence::Copy || key == QKeySequence::SelectAll) {
      // Once this event is accepted, Qt sends the key as an ordinary key press, which
      // keyPressEvent() then handles.
      event->accept();
      return true;
    }
  }
  return QAbstractScrollArea::event(event);
}

void EchoView::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) {
    UseFont();
    Changed();
  }
  QAbstractScrollArea::changeEvent(event);
}

void EchoView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UseViewportSize();
  Changed();
}

void EchoView::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  CaretMoved();
}

void EchoView::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  blinkTimer_.stop();
  viewport()->update();
}

void EchoView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
  const QPalette& colours = palette();
  const QFontMetricsF metrics(font());
  const QPoint origin = TextOrigin();
  const int rowHeight = model_.RowHeight();
  painter.setFont(font());
  for (const EchoRow& row : model_.VisibleRows()) {
    const std::string_view bytes = row.text;
    const QString text = FromUtf8(bytes);
    const QPointF baseline(origin.x(), origin.y() + row.top + metrics.ascent());
    painter.setPen(colours.color(group, QPalette::Text));
    painter.drawText(baseline, text);
    // The break counts by itself: an empty line within a selection has equal start and end, yet is
    // marked with a space's width.
    if (row.selectionStart >= row.selectionEnd && !row.breakSelected) continue;
    const qreal from = metrics.horizontalAdvance(FromUtf8(bytes.substr(0, row.selectionStart)));
    qreal to = metrics.horizontalAdvance(FromUtf8(bytes.substr(0, row.selectionEnd)));
    // A selected line break shows as a space's width, as in a text box.
    if (row.breakSelected) to += metrics.horizontalAdvance(QLatin1Char(' '));
    const QRectF selected(origin.x() + from, origin.y() + row.top, to - from, rowHeight);
    // The same text again over the highlight, so that every glyph stays where
    // it was.
    painter.save();
    painter.fillRect(selected, colours.brush(group, QPalette::Highlight));
    painter.setClipRect(selected);
    painter.setPen(colours.color(group, QPalette::HighlightedText));
    painter.drawText(baseline, text);
    painter.restore();
  }
  if (!hasFocus()) return;
  // Where the focus is: the caret, and a line round the text area.
  if (caretShown_) painter.fillRect(CaretRect(), colours.color(group, QPalette::Text));
  painter.setPen(colours.color(group, QPalette::Highlight));
  painter.drawRect(viewport()->rect().adjusted(0, 0, -1, -1));
}

void EchoView::keyPressEvent(QKeyEvent* event) {
  if (event == QKeySequence::Copy) {
    Copy();
    return;
  }
  if (event == QKeySequence::SelectAll) {
    SelectAll();
    return;
  }
  EchoKey key;
  switch (event->key()) {
    case Qt::Key_Left:
      key = EchoKey::Left;
      break;
    case Qt::Key_Right:
      key = EchoKey::Right;
      break;
    case Qt::Key_Up:
      key = EchoKey::Up;
      break;
    case Qt::Key_Down:
      key = EchoKey::Down;
      break;
    case Qt::Key_PageUp:
      key = EchoKey::PageUp;
      break;
    case Qt::Key_PageDown:
      key = EchoKey::PageDown;
      break;
    case Qt::Key_Home:
      key = EchoKey::Home;
      break;
    case Qt::Key_End:
      key = EchoKey::End;
      break;
    default:
      QAbstractScrollArea::keyPressEvent(event);
      return;
  }
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  model_.Key(key, shift, event->modifiers() & Qt::ControlModifier);
  if (shift) SelectionMade();
  Changed();
  CaretMoved();
}

void EchoView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  const QPoint p = ModelPoint(event->position());
  // A press soon after a double click, near it, is a triple click.
  const bool triple =
      doubleClicked_ &&
      event->timestamp() - doubleClickTime_ <
          static_cast<ulong>(QGuiApplication::styleHints()->mouseDoubleClickInterval()) &&
      (event->position().toPoint() - doubleClickPoint_).manhattanLength() <
          QGuiApplication::styleHints()->startDragDistance();
  // Used up by this press whether or not it made a triple click, so a fourth quick press counts as
  // a single one.
  doubleClicked_ = false;
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  // A plain press inside the selection is held back, as the user may be about to drag the text
  // out. mouseMoveEvent() starts DragOut() once the pointer has gone far enough; otherwise
  // mouseReleaseEvent() makes a click of it. The selection's end itself is outside, so a press
  // there goes straight to the model.
  if (!triple && !shift && model_.HasSelection()) {
    const EchoPosition at = model_.PositionAt(p.x(), p.y());
    const EchoPosition from = std::min(model_.Anchor(), model_.Focus());
    const EchoPosition to = std::max(model_.Anchor(), model_.Focus());
    if (from <= at && at < to) {
      mightDragOut_ = true;
      pressPoint_ = event->position().toPoint();
      return;
    }
  }
  model_.Press(p.x(), p.y(), triple ? 3 : 1, shift);
  Changed();
  CaretMoved();
}

void EchoView::DragOut() {
  // Cleared first, so that a refused copy is reported once and not on every further move, and the
  // release is not taken for a click.
  mightDragOut_ = false;
  if (!CopyAllowed()) return;
  auto* drag = new QDrag(this);
  auto* data = new QMimeData;
  data->setText(SelectedText());
  drag->setMimeData(data);
  // Runs its own event loop until the drop. The drag owns the data, and Qt deletes the drag
  // afterwards. Copying is the one action offered, since the echo cannot be edited.
  drag->exec(Qt::CopyAction);
}

void EchoView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  // Kept for mousePressEvent(), which takes a further press close in time and place as a triple
  // click.
  doubleClicked_ = true;
  doubleClickTime_ = event->timestamp();
  doubleClickPoint_ = event->position().toPoint();
  const QPoint p = ModelPoint(event->position());
  model_.Press(p.x(), p.y(), 2, false);
  Changed();
  CaretMoved();
}

void EchoView::mouseMoveEvent(QMouseEvent* event) {
  if (mightDragOut_ && (event->buttons() & Qt::LeftButton)) {
    if ((event->position().toPoint() - pressPoint_).manhattanLength() >=
        QApplication::startDragDistance()) {
      DragOut();
    }
    return;
  }
  if (!model_.Dragging() || !(event->buttons() & Qt::LeftButton)) return;
  // Kept because the timer calls DragStep() without an event: a pointer held still outside the
  // view sends no moves, yet the scrolling must go on.
  dragPoint_ = event->position().toPoint();
  DragStep();
  const bool outside = dragPoint_.y() < 0 || dragPoint_.y() >= viewport()->height();
  // Left alone while it runs, as starting it again on each move would keep putting off its next
  // tick.
  if (outside && !dragTimer_.isActive()) dragTimer_.start();
  if (!outside) dragTimer_.stop();
}

void EchoView::DragStep() {
  // The y given to the model is -1 above the viewport and ViewHeight() below it, both just outside
  // the rows; anything between is clamped onto them. At the start of the echo a pointer at y 2
  // lies in the margin and maps to 2 - 4 = -2, which becomes 0 and so does not count as above the
  // view.
  const QPoint p = ModelPoint(dragPoint_);
  // Above or below the viewport, not the rows: the margins are inside.
  const int y = dragPoint_.y() < 0 ? -1
                : dragPoint_.y() >= viewport()->height()
                    ? model_.ViewHeight()
                    : std::clamp(p.y(), 0, model_.ViewHeight() - 1);
  model_.DragTo(p.x(), y);
  Changed();
  CaretMoved();
}

void EchoView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  dragTimer_.stop();
  if (mightDragOut_) {
    // Pressed and released inside the selection: a click there.
    mightDragOut_ = false;
    const QPoint p = ModelPoint(pressPoint_);
    model_.Press(p.x(), p.y(), 1, false);
    Changed();
    CaretMoved();
  }
  // Comes after the held-back click, so that a drag begun by its Press() is ended as well. The
  // primary selection is offered here once, not at every step of the drag.
  if (model_.Dragging()) {
    model_.Release();
    SelectionMade();
  }
}

void EchoView::wheelEvent(QWheelEvent* event) {
  // As a text box: three rows (the system's setting) a notch.
  wheelRest_ += event->angleDelta().y() * QApplication::wheelScrollLines();
  // A notch is 120 units, so at 3 lines a notch it adds 360 and gives 3 rows. A fine step of 30
  // adds 90 and gives none, but the rest is kept: the next step makes 180, which is 1 row with 60
  // left over. Division rounds towards zero, so both directions behave alike.
  const int rows = wheelRest_ / 120;
  wheelRest_ -= rows * 120;
  if (rows != 0) {
    // Qt's angle is positive when the wheel turns away from the user, which should bring earlier
    // rows into view, hence the minus.
    model_.ScrollRows(-rows);
    Changed();
  }
  event->accept();
}

void EchoView::contextMenuEvent(QContextMenuEvent* event) {
  // A read-only text box's menu, in Qt's own words.
  QMenu menu(this);
  // The words are looked up in the context of Qt's own text widgets, so they must match its source
  // strings exactly, "&Copy" with its ampersand, to be found translated. What follows the tab is
  // shown in the menu's shortcut column.
  QAction* copy = menu.addAction(
      QCoreApplication::translate("QWidgetTextControl", "&Copy") + QLatin1Char('\t') +
          QKeySequence(QKeySequence::Copy).toString(QKeySequence::NativeText),
      this, &EchoView::Copy);
  copy->setObjectName(QStringLiteral("edit-copy"));
  copy->setEnabled(model_.HasSelection());
  menu.addSeparator();
  QAction* all = menu.addAction(
      QCoreApplication::translate("QWidgetTextControl", "Select All") + QLatin1Char('\t') +
          QKeySequence(QKeySequence::SelectAll).toString(QKeySequence::NativeText),
      this, &EchoView::SelectAll);
  all->setObjectName(QStringLiteral("select-all"));
  all->setEnabled(model_.LineCount() > 0);
  menu.exec(event->globalPos());
}

}  // namespace t310
