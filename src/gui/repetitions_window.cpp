#include "repetitions_window.h"

#include <QAction>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QSaveFile>
#include <QScrollBar>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include "repetitions_texts.h"
#include "window_progress.h"
#include "window_setup.h"

namespace t310 {

namespace {

const QColor kPositionColor(31, 119, 180);
const QColor kPowerColor(214, 95, 0);
// A changed value: the source's in a light red, the recomputed one in a light
// green (and bold), so a corrupt side shows as a band of colour.
const QColor kReplaced(255, 214, 214);
const QColor kRecomputed(204, 238, 204);
const QColor kMissing(128, 128, 128);

bool IsSampleSlot(const RepairDetails& d, std::size_t i) {
  return i < d.IsSample.size() && i < d.Samples.size() && d.IsSample[i];
}

// The sample slot a mark at slot i is drawn at: i itself, else the nearest
// sample before it, else the nearest after it.
std::optional<std::size_t> MarkSlot(const RepairDetails& d, std::size_t i) {
  for (std::size_t j = i + 1; j-- > 0;) {
    if (IsSampleSlot(d, j)) return j;
  }
  for (std::size_t j = i + 1; j < d.Samples.size(); ++j) {
    if (IsSampleSlot(d, j)) return j;
  }
  return std::nullopt;
}

// A key to the plots: the curves' colours and the two marks.
class PlotLegend : public QWidget {
 public:
  explicit PlotLegend(QWidget* parent) : QWidget(parent) {}

  QSize sizeHint() const override {
    const QFontMetrics fm(font());
    int width = 0;
    for (const QString& text : Texts())
      width += kSwatch + kGap + fm.horizontalAdvance(text) + kSpace;
    return QSize(width, fm.height() + 4);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QFontMetrics fm(font());
    const int middle = height() / 2;
    const int baseline = middle + fm.ascent() / 2 - fm.descent() / 2;
    int x = 0;
    const QStringList texts = Texts();
    for (int i = 0; i < texts.size(); ++i) {
      painter.setRenderHint(QPainter::Antialiasing, i == 3);
      if (i < 2) {
        painter.setPen(QPen(i == 0 ? kPositionColor : kPowerColor, 2));
        painter.drawLine(x, middle, x + kSwatch, middle);
      } else if (i == 2) {
        QPen dashed(TimePlot::kRepCloseColor);
        dashed.setStyle(Qt::DashLine);
        painter.setPen(dashed);
        painter.drawLine(x + kSwatch / 2, middle - 6, x + kSwatch / 2, middle + 6);
      } else {
        painter.setPen(QPen(TimePlot::kPeakOutlineColor, 1));
        painter.setBrush(TimePlot::kPeakFillColor);
        painter.drawEllipse(QPointF(x + kSwatch / 2.0, middle + 0.5), 3.5, 3.5);
        painter.setBrush(Qt::NoBrush);
      }
      x += kSwatch + kGap;
      painter.setPen(palette().color(QPalette::WindowText));
      painter.drawText(x, baseline, texts[i]);
      x += fm.horizontalAdvance(texts[i]) + kSpace;
    }
  }

 private:
  static constexpr int kSwatch = 18;
  static constexpr int kGap = 4;
  static constexpr int kSpace = 14;
  static QStringList Texts() {
    return {QStringLiteral("Position"), QStringLiteral("Power"),
            QStringLiteral("rep closed (its number above)"), QStringLiteral("peak power")};
  }
};

// A table whose first column stays in view when the others scroll sideways:
// a second view of the same model lies over the table's left edge and shows
// that column only, with the table's rows, row heights, scrolling and
// selection.
class FrozenFirstColumnTable : public QTableWidget {
 public:
  explicit FrozenFirstColumnTable(QWidget* parent) : QTableWidget(parent) {
    frozen_ = new QTableView(this);
    frozen_->setModel(model());
    frozen_->setSelectionModel(selectionModel());
    frozen_->setFocusPolicy(Qt::NoFocus);
    frozen_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    frozen_->setFrameShape(QFrame::NoFrame);
    frozen_->verticalHeader()->hide();
    frozen_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    frozen_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Shaded like a header, so that it reads as fixed and the column it covers
    // as scrolled under it.
    QPalette palette = frozen_->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    frozen_->setPalette(palette);
    // Scrolled by the pixel, both, so that their rows stay level.
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    frozen_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    viewport()->stackUnder(frozen_);

    connect(model(), &QAbstractItemModel::columnsInserted, this,
            [this](const QModelIndex&, int first, int last) {
              for (int c = first; c <= last; ++c) frozen_->setColumnHidden(c, c != 0);
            });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int c, int, int size) {
      if (c != 0) return;
      frozen_->setColumnWidth(0, size);
      Place();
    });
    connect(horizontalHeader(), &QHeaderView::geometriesChanged, this, [this] { Place(); });
    connect(verticalHeader(), &QHeaderView::sectionResized, this,
            [this](int r, int, int size) { frozen_->setRowHeight(r, size); });
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, frozen_->verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(frozen_->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
            &QAbstractSlider::setValue);
    Place();
  }

  QTableView* FrozenColumn() const { return frozen_; }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QTableWidget::resizeEvent(event);
    Place();
  }

  // A cell scrolled to, by the keyboard or a click, is never left under the
  // frozen column; scrolling to a cell of that column moves up or down only.
  void scrollTo(const QModelIndex& index, ScrollHint hint) override {
    QScrollBar* across = horizontalScrollBar();
    const int before = across->value();
    QTableWidget::scrollTo(index, hint);
    if (index.column() == 0) {
      across->setValue(before);
      return;
    }
    const int hidden = frozen_->columnWidth(0) - visualRect(index).left();
    if (hidden > 0) across->setValue(across->value() - hidden);
  }

 private:
  void Place() {
    frozen_->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
    frozen_->setGeometry(viewport()->x(), horizontalHeader()->y(), columnWidth(0),
                         horizontalHeader()->height() + viewport()->height());
  }

  QTableView* frozen_;
};

void MarkCell(QTableWidgetItem* item, CellMark mark, bool recomputed, const QFont& bold) {
  switch (mark) {
    case CellMark::Missing:
      item->setForeground(kMissing);
      break;
    case CellMark::Replaced:
      item->setBackground(kReplaced);
      break;
    case CellMark::Recomputed:
      item->setBackground(kRecomputed);
      item->setFont(bold);
      break;
    case CellMark::Plain:
      break;
  }
  const std::string_view note = CellNote(mark, recomputed);
  if (!note.empty()) item->setToolTip(QString::fromUtf8(note.data(), std::ssize(note)));
}

}  // namespace

std::vector<TimePlot::Curve> SideCurves(const RepairDetails& details, Side side) {
  const double origin = TimeOrigin(details);
  const SideFields& f = FieldsOf(side);
  const FileUnits units = UnitsOf(details);
  TimePlot::Curve position{ScreenText(ScaleTitle(side, 0, units)), kPositionColor, 0, {}, {}};
  TimePlot::Curve power{ScreenText(ScaleTitle(side, 1, units)), kPowerColor, 1, {}, {}};
  for (auto* c : {&position, &power}) {
    c->X.reserve(details.Samples.size());
    c->Y.reserve(details.Samples.size());
  }
  for (std::size_t i = 0; i < details.Samples.size(); ++i) {
    if (!IsSampleSlot(details, i)) continue;
    const TSample& s = details.Samples[i];
    const double x = s.DateTime - origin;
    position.X.push_back(x);
    position.Y.push_back(s.*f.Position);
    power.X.push_back(x);
    power.Y.push_back(s.*f.Power);
  }
  std::vector<TimePlot::Curve> curves;
  curves.push_back(std::move(position));
  curves.push_back(std::move(power));
  return curves;
}

std::vector<TimePlot::Mark> SideMarks(const RepairDetails& details, Side side) {
  const double origin = TimeOrigin(details);
  const SideFields& f = FieldsOf(side);
  std::vector<TimePlot::Mark> marks;
  const std::vector<ClosedRep>& closed = details.Closed[SideIndex(side)];
  for (std::size_t k = 0; k < closed.size(); ++k) {
    const QString entry = QString::number(k + 1);
    if (std::optional<std::size_t> at = MarkSlot(details, closed[k].CloseSample)) {
      const TSample& s = details.Samples[*at];
      marks.push_back({TimePlot::MarkKind::RepClose, 0, s.DateTime - origin, s.*f.Position, entry});
    }
    if (closed[k].PeakSample && IsSampleSlot(details, *closed[k].PeakSample)) {
      const TSample& s = details.Samples[*closed[k].PeakSample];
      marks.push_back({TimePlot::MarkKind::PeakPower, 1, s.DateTime - origin, s.*f.Power, entry});
    }
  }
  return marks;
}

int RepetitionsWindow::ValueColumn(Side side, ReportField field, bool after) {
  // A pair of columns per side and field, after the entry's.
  const std::size_t pair = SideIndex(side) * std::size(kReportFields) + FieldIndex(field);
  return 1 + 2 * static_cast<int>(pair) + (after ? 1 : 0);
}

RepetitionsWindow::RepetitionsWindow(Dialogs* dialogs, QWidget* parent)
    : QMainWindow(parent, Qt::Window), FDialogs(dialogs) {
  setObjectName(QStringLiteral("RepetitionsWindow"));
  setWindowTitle(QStringLiteral("Repetitions"));
  setWindowIcon(ApplicationIcon());
  CreateMenus();
  CreateClientArea();
  // As large as planned, unless the screen is smaller.
  resize(QSize(1200, 860).boundedTo(RoomOnScreen(this)));
}

void RepetitionsWindow::CreateMenus() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  SaveImage1 =
      file->addAction(QStringLiteral("&Save Image…"), this, &RepetitionsWindow::SaveImageClick);
  SaveImage1->setObjectName(QStringLiteral("SaveImage1"));
  SaveImage1->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
  file->addSeparator();
  Close1 = file->addAction(QStringLiteral("&Close"), this, &QWidget::close);
  Close1->setObjectName(QStringLiteral("Close1"));
  Close1->setShortcut(QKeySequence(QStringLiteral("Ctrl+W")));
  QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
  ResetZoom1 =
      view->addAction(QStringLiteral("&Reset Zoom"), this, &RepetitionsWindow::ResetZoomClick);
  ResetZoom1->setObjectName(QStringLiteral("ResetZoom1"));
  ResetZoom1->setShortcut(QKeySequence(QStringLiteral("Ctrl+0")));
  // One scale per quantity lets the sides be compared by eye; a side far
  // weaker than the other, or a spike on one, needs its own to show its shape.
  EachSideOwnScale1 = view->addAction(QStringLiteral("&Each Side on Its Own Scale"));
  EachSideOwnScale1->setObjectName(QStringLiteral("EachSideOwnScale1"));
  EachSideOwnScale1->setCheckable(true);
  EachSideOwnScale1->setShortcut(QKeySequence(QStringLiteral("Ctrl+E")));
  connect(EachSideOwnScale1, &QAction::toggled, this, &RepetitionsWindow::ApplyScales);
  KeepMenuCaptionsPlain(this);
}

void RepetitionsWindow::CreateClientArea() {
  auto* client = new QWidget(this);
  setCentralWidget(client);
  auto* layout = new QVBoxLayout(client);
  CreateSummary(client, layout);

  auto* splitter = new QSplitter(Qt::Vertical, client);
  layout->addWidget(splitter, 1);
  CreatePlotArea(splitter);
  CreateRepTable(splitter);
  splitter->addWidget(PlotArea);
  splitter->addWidget(RepTable);
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 1);
  // Room for the plots and several rows of the table from the start.
  splitter->setSizes({560, 240});
}

void RepetitionsWindow::CreateSummary(QWidget* client, QVBoxLayout* layout) {
  SummaryLabel = new QLabel(client);
  SummaryLabel->setObjectName(QStringLiteral("SummaryLabel"));
  SummaryLabel->setTextFormat(Qt::PlainText);
  SummaryLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(SummaryLabel);
  auto* hint = new QLabel(
      QStringLiteral("Drag to zoom in on a time span, turn the wheel to zoom, drag with the right "
                     "or middle button to pan, Home or a double-click to see it all."),
      client);
  hint->setObjectName(QStringLiteral("HintLabel"));
  hint->setWordWrap(true);
  layout->addWidget(hint);
}

void RepetitionsWindow::CreatePlotArea(QWidget* parent) {
  PlotArea = new QWidget(parent);
  PlotArea->setObjectName(QStringLiteral("PlotArea"));
  PlotArea->setAutoFillBackground(true);
  auto* plots = new QVBoxLayout(PlotArea);
  plots->setContentsMargins(0, 0, 0, 0);
  // The file and a key to the plots, inside the area a saved image shows.
  auto* header = new QHBoxLayout;
  header->setContentsMargins(6, 4, 6, 0);
  PlotFileLabel = new QLabel(PlotArea);
  PlotFileLabel->setObjectName(QStringLiteral("PlotFileLabel"));
  PlotFileLabel->setTextFormat(Qt::PlainText);
  header->addWidget(PlotFileLabel, 1);
  auto* legend = new PlotLegend(PlotArea);
  legend->setObjectName(QStringLiteral("PlotLegend"));
  header->addWidget(legend);
  plots->addLayout(header);
  LeftPlot = new TimePlot(PlotArea);
  LeftPlot->setObjectName(QStringLiteral("LeftPlot"));
  LeftPlot->SetTitle(QStringLiteral("Left side"));
  RightPlot = new TimePlot(PlotArea);
  RightPlot->setObjectName(QStringLiteral("RightPlot"));
  RightPlot->SetTitle(QStringLiteral("Right side"));
  // Times count from the first sample's time to the millisecond.
  LeftPlot->SetTimeOrigin(0);
  RightPlot->SetTimeOrigin(0);
  plots->addWidget(LeftPlot);
  plots->addWidget(RightPlot);
  // Both sides share the time axis: it lines up, and zooming one zooms the
  // other.
  LeftPlot->AlignScalesWith(RightPlot);
  RightPlot->AlignScalesWith(LeftPlot);
  connect(LeftPlot, &TimePlot::ViewChanged, RightPlot, &TimePlot::SetViewX);
  connect(RightPlot, &TimePlot::ViewChanged, LeftPlot, &TimePlot::SetViewX);
}

void RepetitionsWindow::CreateRepTable(QWidget* parent) {
  auto* table = new FrozenFirstColumnTable(parent);
  RepTable = table;
  RepTable->setObjectName(QStringLiteral("RepTable"));
  RepTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
  RepTable->verticalHeader()->setVisible(false);
  RepTable->setColumnCount(1 + 2 * static_cast<int>(std::size(kSides)) * kReportFieldCount);
  SetColumnTitles();
  RepColumn = table->FrozenColumn();
  RepColumn->setObjectName(QStringLiteral("RepColumn"));
}

void RepetitionsWindow::SetColumnTitles() {
  QStringList titles{QStringLiteral("Rep")};
  for (Side side : kSides) {
    for (ReportField field : kReportFields) {
      for (bool recomputed : {false, true})
        titles << ScreenText(RepColumnTitle(side, field, recomputed, FUnits));
    }
  }
  RepTable->setHorizontalHeaderLabels(titles);
}

RepetitionsWindow::~RepetitionsWindow() = default;

void RepetitionsWindow::ShowDetails(std::shared_ptr<const RepairDetails> details) {
  FDetails = std::move(details);
  if (!FDetails) return;
  const RepairDetails& d = *FDetails;
  const QString source = QFile::decodeName(d.SourcePath.c_str());
  const QString corrected = QFile::decodeName(d.CorrectedPath.c_str());
  setWindowTitle(QStringLiteral("Repetitions - ") + QFileInfo(source).fileName());
  SummaryLabel->setText(QStringLiteral("Corrected file: %1    Reps closed: left %2, right %3    "
                                       "Rep rows written: %4")
                            .arg(QFileInfo(corrected).fileName())
                            .arg(d.Closed[SideIndex(Side::Left)].size())
                            .arg(d.Closed[SideIndex(Side::Right)].size())
                            .arg(d.RowCount));
  SummaryLabel->setToolTip(source + QStringLiteral("\n") + corrected);
  PlotFileLabel->setText(QFileInfo(source).fileName() + QStringLiteral("  →  ") +
                         QFileInfo(corrected).fileName());
  PlotFileLabel->setToolTip(source + QStringLiteral("\n") + corrected);

  FUnits = UnitsOf(d);
  LeftPlot->SetCurves(SideCurves(d, Side::Left));
  LeftPlot->SetMarks(SideMarks(d, Side::Left));
  RightPlot->SetCurves(SideCurves(d, Side::Right));
  RightPlot->SetMarks(SideMarks(d, Side::Right));
  ApplyScales();
  FillTable();
}

void RepetitionsWindow::ApplyScales() {
  for (int axis = 0; axis < 2; ++axis) {
    std::optional<std::pair<double, double>> common;
    if (SharedScale(FUnits, kScaleQuantities[axis], EachSideOwnScale1->isChecked())) {
      const auto [leftLo, leftHi] = LeftPlot->DataRangeY(axis);
      const auto [rightLo, rightHi] = RightPlot->DataRangeY(axis);
      common = {std::min(leftLo, rightLo), std::max(leftHi, rightHi)};
    }
    LeftPlot->SetScaleDataY(axis, common);
    RightPlot->SetScaleDataY(axis, common);
  }
}

void RepetitionsWindow::FillTable() {
  const std::vector<ReportRow> rows = BuildReport(*FDetails);
  RepTable->setUpdatesEnabled(false);
  RepTable->clearContents();
  RepTable->setRowCount(static_cast<int>(rows.size()));
  SetColumnTitles();
  QFont bold = RepTable->font();
  bold.setBold(true);
  auto cell = [](const std::string& text) {
    auto* item = new QTableWidgetItem(ScreenText(text));
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
  };
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const ReportRow& row = rows[r];
    const int tableRow = static_cast<int>(r);
    RepTable->setItem(tableRow, 0, cell(std::to_string(row.Entry)));
    for (Side side : kSides) {
      for (ReportField field : kReportFields) {
        const ReportValue& v = row.Value(side, field);
        QTableWidgetItem* before = cell(v.Before);
        QTableWidgetItem* after = cell(v.After);
        MarkCell(before, SourceMark(v), false, bold);
        MarkCell(after, RecomputedMark(v), true, bold);
        RepTable->setItem(tableRow, ValueColumn(side, field, false), before);
        RepTable->setItem(tableRow, ValueColumn(side, field, true), after);
      }
    }
  }
  RepTable->resizeColumnsToContents();
  // A new file starts at its first row and column.
  RepTable->clearSelection();
  RepTable->scrollToTop();
  RepTable->horizontalScrollBar()->setValue(0);
  RepTable->setUpdatesEnabled(true);
}

QImage RepetitionsWindow::PlotImage() {
  return PlotArea->grab().toImage();
}

bool RepetitionsWindow::SaveImageTo(const QString& path) {
  const QImage image = PlotImage();
  // Written under a temporary name and renamed only once complete.
  QSaveFile file(path);
  bool ok = file.open(QIODevice::WriteOnly) && image.save(&file, "PNG");
  if (ok) {
    ok = file.commit();
  } else {
    file.cancelWriting();
  }
  if (!ok) {
    QString why = file.errorString();
    if (why.isEmpty()) why = QStringLiteral("the image could not be written");
    FDialogs->ReportError(this, QStringLiteral("Cannot save %1: %2.").arg(path, why));
  }
  return ok;
}

void RepetitionsWindow::SaveImageClick() {
  if (!FDetails) return;
  const QFileInfo corrected(QFile::decodeName(FDetails->CorrectedPath.c_str()));
  const QString suggested = corrected.absolutePath() + QLatin1Char('/') +
                            corrected.completeBaseName() + QStringLiteral("-repetitions.png");
  if (std::optional<QString> path = FDialogs->ChooseImageFile(this, suggested)) SaveImageTo(*path);
}

void RepetitionsWindow::ResetZoomClick() {
  LeftPlot->ResetView();
  RightPlot->ResetView();
}

}  // namespace t310
