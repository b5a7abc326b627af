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
#include <QStyleHints>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <string>

namespace t310 {
namespace {

// A QPlainTextEdit's margin around its text.
constexpr int kMargin = 4;
// How often a drag held above or below the view scrolls a row.
constexpr int kDragScrollMs = 50;

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// What assistive technology asks of the view: the text in view.
class EchoViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit EchoViewAccessible(EchoView* view)
      : QAccessibleWidget(view, QAccessible::EditableText) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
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
    if (t == QAccessible::Value) return View()->VisibleText();
    return QAccessibleWidget::text(t);
  }

  // The selection, as far as it is in view.
  void selection(int index, int* startOffset, int* endOffset) const override {
    *startOffset = *endOffset = 0;
    if (index != 0) return;
    const SelectionInView s = Selected();
    *startOffset = s.start;
    *endOffset = s.end;
  }
  int selectionCount() const override {
    const SelectionInView s = Selected();
    return s.start < s.end ? 1 : 0;
  }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return Selected().end; }
  void setCursorPosition(int) override {}

  QString text(int startOffset, int endOffset) const override {
    const QString all = View()->VisibleText();
    startOffset = std::clamp(startOffset, 0, static_cast<int>(all.size()));
    endOffset = std::clamp(endOffset, startOffset, static_cast<int>(all.size()));
    return all.mid(startOffset, endOffset - startOffset);
  }
  int characterCount() const override { return static_cast<int>(View()->VisibleText().size()); }
  QRect characterRect(int offset) const override {
    const auto [position, found] = PositionOf(offset);
    if (!found) return {};
    QRect rect = View()->RectOf(position);
    const EchoPosition next{position.line, position.offset + 1};
    const QRect after = View()->RectOf(next);
    if (!after.isEmpty() && after.top() == rect.top()) rect.setRight(after.left() - 1);
    const QWidget* viewport = View()->viewport();
    return QRect(viewport->mapToGlobal(rect.topLeft()), rect.size());
  }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int, int* startOffset, int* endOffset) const override {
    *startOffset = *endOffset = -1;
    return {};
  }

 private:
  struct SelectionInView {
    int start = 0;
    int end = 0;
  };

  EchoView* View() const { return static_cast<EchoView*>(widget()); }

  // Offsets in the text in view, in UTF-16 code units, of the selection's
  // part in view.
  SelectionInView Selected() const {
    const EchoModel& model = View()->Model();
    const std::vector<EchoRow> rows = model.VisibleRows();
    SelectionInView s;
    int offset = 0;
    bool started = false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const EchoRow& row = rows[i];
      if (i > 0 && row.line != rows[i - 1].line) {
        if (rows[i - 1].breakSelected) {
          if (!started) s.start = offset;
          started = true;
          s.end = offset + 1;
        }
        ++offset;
      }
      const std::string_view text = row.text;
      if (row.selectionStart < row.selectionEnd) {
        const int from =
            offset + static_cast<int>(FromUtf8(text.substr(0, row.selectionStart)).size());
        const int to = offset + static_cast<int>(FromUtf8(text.substr(0, row.selectionEnd)).size());
        if (!started) s.start = from;
        started = true;
        s.end = to;
      }
      offset += static_cast<int>(FromUtf8(text).size());
    }
    return s;
  }

  // The echo position of an offset in the text in view.
  std::pair<EchoPosition, bool> PositionOf(int offset) const {
    const std::vector<EchoRow> rows = View()->Model().VisibleRows();
    int at = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const EchoRow& row = rows[i];
      if (i > 0 && row.line != rows[i - 1].line) ++at;
      const QString text = FromUtf8(row.text);
      if (offset >= at && offset < at + text.size()) {
        const std::string prefix = text.left(offset - at).toStdString();
        return {EchoPosition{row.line, row.start + prefix.size()}, true};
      }
      at += static_cast<int>(text.size());
    }
    return {EchoPosition{}, false};
  }
};

QAccessibleInterface* EchoViewAccessibleFactory(const QString& className, QObject* object) {
  if (className == QLatin1String("t310::EchoView") && object != nullptr && object->isWidgetType()) {
    return new EchoViewAccessible(static_cast<EchoView*>(object));
  }
  return nullptr;
}

}  // namespace

EchoView::EchoView(QWidget* parent) : QAbstractScrollArea(parent) {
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
  UseFont();
  UseViewportSize();
}

void EchoView::UseFont() {
  const QFontMetricsF metrics(font());
  // Rounded up, so that text fits a row exactly when the text layout would
  // fit it there.
  model_.SetMetrics(
      [metrics](std::string_view text) {
        return static_cast<int>(std::ceil(metrics.horizontalAdvance(FromUtf8(text))));
      },
      QFontMetrics(font()).lineSpacing());
}

void EchoView::UseViewportSize() {
  // The bottom margin counts as well when the newest line is put in view.
  model_.SetViewSize(std::max(1, viewport()->width() - 2 * kMargin),
                     std::max(1, viewport()->height() - kMargin));
}

QPoint EchoView::TextOrigin() const {
  return QPoint(kMargin, model_.Top() == EchoPosition{} ? kMargin : 0);
}

QPoint EchoView::ModelPoint(QPointF viewportPoint) const {
  const QPoint p = viewportPoint.toPoint() - TextOrigin();
  return p;
}

void EchoView::AppendLines(std::string_view lines) {
  model_.AppendLines(lines);
  Changed();
}

QString EchoView::Text() const {
  return QString::fromStdString(model_.Text());
}

QString EchoView::SelectedText() const {
  return QString::fromStdString(model_.SelectedText());
}

QString EchoView::VisibleText() const {
  return QString::fromStdString(model_.VisibleText());
}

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

void EchoView::SelectAll() {
  model_.SelectAll();
  SelectionMade();
  Changed();
}

void EchoView::Copy() {
  if (!model_.HasSelection()) return;
  QApplication::clipboard()->setText(SelectedText());
}

void EchoView::SelectionMade() {
  QClipboard* clipboard = QApplication::clipboard();
  if (model_.HasSelection() && clipboard->supportsSelection()) {
    clipboard->setText(SelectedText(), QClipboard::Selection);
  }
}

void EchoView::Changed() {
  viewport()->update();
  if (QAccessible::isActive()) {
    QAccessibleEvent event(this, QAccessible::VisibleDataChanged);
    QAccessible::updateAccessibility(&event);
  }
}

bool EchoView::event(QEvent* event) {
  // Copy and Select All are the view's while it has the focus, whatever
  // the window's shortcuts.
  if (event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key == QKeySequence::Copy || key == QKeySequence::SelectAll) {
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
  viewport()->update();
}

void EchoView::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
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
  if (!model_.Key(key, shift, event->modifiers() & Qt::ControlModifier)) {
    event->ignore();
    return;
  }
  if (shift) SelectionMade();
  Changed();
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
  doubleClicked_ = false;
  const bool shift = event->modifiers() & Qt::ShiftModifier;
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
}

void EchoView::DragOut() {
  mightDragOut_ = false;
  auto* drag = new QDrag(this);
  auto* data = new QMimeData;
  data->setText(SelectedText());
  drag->setMimeData(data);
  drag->exec(Qt::CopyAction);
}

void EchoView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  doubleClicked_ = true;
  doubleClickTime_ = event->timestamp();
  doubleClickPoint_ = event->position().toPoint();
  const QPoint p = ModelPoint(event->position());
  model_.Press(p.x(), p.y(), 2, false);
  Changed();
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
  dragPoint_ = event->position().toPoint();
  DragStep();
  const bool outside = dragPoint_.y() < 0 || dragPoint_.y() >= viewport()->height();
  if (outside && !dragTimer_.isActive()) dragTimer_.start();
  if (!outside) dragTimer_.stop();
}

void EchoView::DragStep() {
  const QPoint p = ModelPoint(dragPoint_);
  // Above or below the viewport, not the rows: the margins are inside.
  const int y = dragPoint_.y() < 0 ? -1
                : dragPoint_.y() >= viewport()->height()
                    ? model_.ViewHeight()
                    : std::clamp(p.y(), 0, model_.ViewHeight() - 1);
  model_.DragTo(p.x(), y);
  Changed();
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
  }
  if (model_.Dragging()) {
    model_.Release();
    SelectionMade();
  }
}

void EchoView::wheelEvent(QWheelEvent* event) {
  // As a text box: three rows (the system's setting) a notch.
  wheelRest_ += event->angleDelta().y() * QApplication::wheelScrollLines();
  const int rows = wheelRest_ / 120;
  wheelRest_ -= rows * 120;
  if (rows != 0) {
    model_.ScrollRows(-rows);
    Changed();
  }
  event->accept();
}

void EchoView::contextMenuEvent(QContextMenuEvent* event) {
  // A read-only text box's menu, in Qt's own words.
  QMenu menu(this);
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
