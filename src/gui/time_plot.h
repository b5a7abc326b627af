// TimePlot: the Qt widget of a PlotModel (plot_model.h), a zoomable plot of
// a few time series against seconds with marks where reps closed and at
// their peak-power samples. Everything but the pixels is the model's: the
// widget hands it its size, font and input, paints the scene it yields, and
// shows the band a zoom drag selects.
#pragma once

#include <QColor>
#include <QRect>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "plot_model.h"
#include "plot_painter.h"

class QRubberBand;

namespace t310 {

class TimePlot : public QWidget {
  Q_OBJECT

 public:
  using Curve = PlotCurve;
  using Mark = PlotMark;
  using MarkKind = t310::MarkKind;

  // The colours of the marks.
  static const QColor kRepCloseColor;
  static const QColor kPeakFillColor;
  static const QColor kPeakOutlineColor;

  explicit TimePlot(QWidget* parent = nullptr);
  ~TimePlot() override;

  PlotModel& Model() { return model_; }
  const PlotModel& Model() const { return model_; }

  // What the model's functions of the same names do (plot_model.h).
  void SetTitle(const QString& title);
  QString Title() const { return QString::fromStdString(model_.Title()); }
  void SetCurves(std::vector<Curve> curves) { model_.SetCurves(std::move(curves)); }
  void SetMarks(std::vector<Mark> marks) { model_.SetMarks(std::move(marks)); }
  const std::vector<Curve>& Curves() const { return model_.Curves(); }
  const std::vector<Mark>& Marks() const { return model_.Marks(); }
  void SetTimeOrigin(std::optional<double> x) { model_.SetTimeOrigin(x); }
  double ViewMinX() const { return model_.ViewMinX(); }
  double ViewMaxX() const { return model_.ViewMaxX(); }
  double FullMinX() const { return model_.FullMinX(); }
  double FullMaxX() const { return model_.FullMaxX(); }
  double MinimumSpanX() const { return model_.MinimumSpanX(); }
  void SetViewX(double minX, double maxX) { model_.SetViewX(minX, maxX); }
  void ZoomX(double factor, double anchorX) { model_.ZoomX(factor, anchorX); }
  void PanX(double fractionOfView) { model_.PanX(fractionOfView); }
  void ResetView() { model_.ResetView(); }
  QRect PlotArea() const;
  std::vector<std::pair<QRect, QString>> RepLabels() const;
  std::vector<std::pair<int, QString>> TimeLabels() const;
  std::pair<double, double> RangeY(int axis) const { return model_.RangeY(axis); }
  std::pair<double, double> DataRangeY(int axis) const { return model_.DataRangeY(axis); }
  void SetScaleDataY(int axis, std::optional<std::pair<double, double>> data) {
    model_.SetScaleDataY(axis, data);
  }
  double MapX(double x) const;
  double MapY(int axis, double y) const;
  double UnmapX(double px) const;
  // other must outlive this plot (siblings in one window do).
  void AlignScalesWith(TimePlot* other);

  QSize sizeHint() const override { return QSize(800, 300); }
  QSize minimumSizeHint() const override { return QSize(240, 120); }

 signals:
  // Emitted whenever the visible range changes, and only then: setting the
  // range it already has emits nothing, so two plots can follow each other.
  void ViewChanged(double minX, double maxX);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // A hidden widget learns of its new size only when it is shown: the model
  // is told the size before every question about its layout.
  const PlotModel& Sized() const;
  void ShowZoomBand();

  std::unique_ptr<QtTextMeasure> measure_;
  mutable PlotModel model_;
  PlotScene scene_;  // reused by every paint
  QRubberBand* rubberBand_ = nullptr;
};

}  // namespace t310
