/*
 * Carries input one way and geometry the other between Qt and the plot model: mouse, wheel and key
 * events become the model's own buttons, keys and pixel positions, and its rectangles and text
 * come back as Qt types. Painting, layout queries and the handlers that pass a position go through
 * Sized() first, so the model works with the widget's current size. The model answers through two
 * callbacks, one scheduling a repaint and one emitting ViewChanged. An event it declines goes on
 * to the QWidget handler.
 */
#include "time_plot.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRubberBand>
#include <QWheelEvent>

namespace t310 {

// The t310:: prefix is needed: in a static member's initializer the bare name would find the
// member itself.
const QColor TimePlot::kRepCloseColor = ToQColor(t310::kRepCloseColor);
const QColor TimePlot::kPeakFillColor = ToQColor(t310::kPeakFillColor);
const QColor TimePlot::kPeakOutlineColor = ToQColor(t310::kPeakOutlineColor);

namespace {

std::optional<PlotButton> ButtonOf(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton:
      return PlotButton::Left;
    case Qt::RightButton:
      return PlotButton::Right;
    case Qt::MiddleButton:
      return PlotButton::Middle;
    default:
      return std::nullopt;
  }
}

std::optional<PlotKey> KeyOf(int key) {
  switch (key) {
    case Qt::Key_Plus:
    // On many keyboards plus is Shift with the equals key, so this lets the key zoom in without
    // Shift.
    case Qt::Key_Equal:
      return PlotKey::ZoomIn;
    case Qt::Key_Minus:
      return PlotKey::ZoomOut;
    case Qt::Key_Left:
      return PlotKey::PanLeft;
    case Qt::Key_Right:
      return PlotKey::PanRight;
    case Qt::Key_Home:
    case Qt::Key_0:
      return PlotKey::Reset;
    default:
      return std::nullopt;
  }
}

QRect ToQRect(const PlotRect& r) {
  return QRect(r.Left, r.Top, r.Width, r.Height);
}

}  // namespace

TimePlot::TimePlot(QWidget* parent)
    : QWidget(parent), measure_(std::make_unique<QtTextMeasure>(font())) {
  // Without a focus policy the plot would get no key events; this one takes focus by Tab and by
  // click.
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  model_.OnRepaint = [this] { update(); };
  model_.OnViewChanged = [this](double minX, double maxX) { emit ViewChanged(minX, maxX); };
  // The model gets a bare pointer while the widget keeps ownership. measure_ is declared before
  // model_, so it is built first and destroyed last.
  model_.SetTextMeasure(measure_.get());
  model_.SetSize(width(), height());
}

TimePlot::~TimePlot() {
  // The model may still tell an aligned plot to repaint while it goes.
  model_.OnRepaint = nullptr;
  model_.OnViewChanged = nullptr;
}

const PlotModel& TimePlot::Sized() const {
  model_.SetSize(width(), height());
  return model_;
}

void TimePlot::SetTitle(const QString& title) {
  model_.SetTitle(title.toStdString());
}

QRect TimePlot::PlotArea() const {
  return ToQRect(Sized().PlotArea());
}

std::vector<std::pair<QRect, QString>> TimePlot::RepLabels() const {
  std::vector<std::pair<QRect, QString>> labels;
  for (const auto& [rect, text] : Sized().RepLabels()) {
    labels.emplace_back(ToQRect(rect), QString::fromStdString(text));
  }
  return labels;
}

std::vector<std::pair<int, QString>> TimePlot::TimeLabels() const {
  std::vector<std::pair<int, QString>> labels;
  for (const auto& [x, text] : Sized().TimeLabels()) {
    labels.emplace_back(x, QString::fromStdString(text));
  }
  return labels;
}

double TimePlot::MapX(double x) const {
  return Sized().MapX(x);
}

double TimePlot::MapY(int axis, double y) const {
  return Sized().MapY(axis, y);
}

double TimePlot::UnmapX(double px) const {
  return Sized().UnmapX(px);
}

void TimePlot::AlignScalesWith(TimePlot* other) {
  model_.AlignScalesWith(other != nullptr ? &other->model_ : nullptr);
}

void TimePlot::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  Sized().BuildScene(painter.device()->devicePixelRatioF(), scene_);
  PaintPlotScene(painter, scene_, palette().window().color(), palette().windowText().color());
  // Where the focus is: a line in the highlight colour round the plot, as
  // round the main window's text box.
  if (hasFocus()) {
    painter.setPen(palette().color(QPalette::Active, QPalette::Highlight));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel outline reaches one pixel beyond the rectangle's width and height. For a widget
    // 800 wide, the width of 799 puts the right edge on column 799, the last visible one.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

void TimePlot::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  update();
}

void TimePlot::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  update();
}

void TimePlot::resizeEvent(QResizeEvent* event) {
  model_.SetSize(width(), height());
  QWidget::resizeEvent(event);
}

void TimePlot::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
    // Keep this and the next statement together: the assignment frees the old measure, whose
    // pointer the model was given.
    measure_ = std::make_unique<QtTextMeasure>(font());
    model_.SetTextMeasure(measure_.get());
  }
  QWidget::changeEvent(event);
}

// Called after each press, move and release the model accepts, so the band follows the model's
// state. The band widget is made on first need, owned by this plot as its parent, and then hidden
// and reused.
void TimePlot::ShowZoomBand() {
  const std::optional<PlotRect> band = model_.ZoomBand();
  if (!band) {
    if (rubberBand_) rubberBand_->hide();
    return;
  }
  if (!rubberBand_) rubberBand_ = new QRubberBand(QRubberBand::Rectangle, this);
  rubberBand_->setGeometry(ToQRect(*band));
  rubberBand_->show();
}

void TimePlot::mousePressEvent(QMouseEvent* event) {
  const std::optional<PlotButton> button = ButtonOf(event->button());
  Sized();
  if (!button || !model_.Press(*button, event->position().x())) {
    QWidget::mousePressEvent(event);
    return;
  }
  ShowZoomBand();
  event->accept();
}

void TimePlot::mouseMoveEvent(QMouseEvent* event) {
  Sized();
  if (!model_.Move(event->position().x())) {
    QWidget::mouseMoveEvent(event);
    return;
  }
  ShowZoomBand();
  event->accept();
}

void TimePlot::mouseReleaseEvent(QMouseEvent* event) {
  const std::optional<PlotButton> button = ButtonOf(event->button());
  Sized();
  // Unlike a press, the release of an unmapped button still reaches the model, as Other.
  if (!model_.Release(button.value_or(PlotButton::Other), event->position().x())) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  ShowZoomBand();
  event->accept();
}

void TimePlot::mouseDoubleClickEvent(QMouseEvent* event) {
  const std::optional<PlotButton> button = ButtonOf(event->button());
  // Qt sends this event in place of the second press, so the release that follows reaches the
  // model without a Press before it.
  if (!button || !model_.DoubleClick(*button)) {
    QWidget::mouseDoubleClickEvent(event);
    return;
  }
  event->accept();
}

void TimePlot::wheelEvent(QWheelEvent* event) {
  Sized();
  // The vertical angle is in eighths of a degree, so a common wheel notch of 15 degrees gives 120
  // or -120; a purely sideways scroll gives 0.
  if (!model_.Wheel(event->angleDelta().y(), event->position().x())) {
    QWidget::wheelEvent(event);
    return;
  }
  event->accept();
}

void TimePlot::keyPressEvent(QKeyEvent* event) {
  const std::optional<PlotKey> key = KeyOf(event->key());
  if (!key || !model_.Key(*key)) {
    QWidget::keyPressEvent(event);
    return;
  }
  event->accept();
}

}  // namespace t310
