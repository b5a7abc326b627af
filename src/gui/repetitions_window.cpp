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

#include "form_layout.h"
#include "plot_painter.h"
#include "repetitions_texts.h"
#include "window_progress.h"
#include "window_setup.h"

namespace t310 {

namespace {

// The key to the plots: the curves' colours and the two marks.
class PlotLegend : public QWidget {
 public:
  explicit PlotLegend(QWidget* parent) : QWidget(parent) {}

  QSize sizeHint() const override {
    const QtTextMeasure measure(font());
    return QSize(KeyWidth(RepetitionsKey(), measure), KeyHeight(measure));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QtTextMeasure measure(font());
    PaintKeyScene(painter, BuildKey(RepetitionsKey(), measure, height()),
                  palette().color(QPalette::WindowText));
  }
};

// A table whose first column stays in view when the others scroll sideways:
// a second view of the same model lies over the table's left edge and shows
// that column only, with the table's rows, row heights, scrolling and
// selection. Scrolled sideways, it also covers the column that passes partly
// under it, up to that column's right edge (a gap in the header's shade
// beside its grid line), so that no cut-off value shows beside a rep number.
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
    connect(horizontalScrollBar(), &QAbstractSlider::valueChanged, this, [this] { Place(); });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] { Place(); });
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
    frozen_->setGeometry(viewport()->x(), horizontalHeader()->y(), Cover(),
                         horizontalHeader()->height() + viewport()->height());
  }

  // How far over the viewport the column reaches: its own width, or to the
  // right edge of the column scrolled partly under it.
  int Cover() const {
    const int rep = columnWidth(0);
    int cover = rep;
    for (int c = 1; c < columnCount(); ++c) {
      const int left = columnViewportPosition(c);
      const int right = left + columnWidth(c);
      if (left < rep && right > rep) cover = right;
    }
    return cover;
  }

  QTableView* frozen_;
};

// A changed value: the source's in a light red, the recomputed one in a light
// green (and bold), so a corrupt side shows as a band of colour.
QTableWidgetItem* CellItem(const RepTableCell& cell, const QFont& bold) {
  auto* item = new QTableWidgetItem(QString::fromStdString(cell.Text));
  item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  switch (cell.Mark) {
    case CellMark::Missing:
      item->setForeground(ToQColor(kMissingCellTextColor));
      break;
    case CellMark::Replaced:
      item->setBackground(ToQColor(kReplacedCellColor));
      break;
    case CellMark::Recomputed:
      item->setBackground(ToQColor(kRecomputedCellColor));
      item->setFont(bold);
      break;
    case CellMark::Plain:
      break;
  }
  if (!cell.Note.empty()) {
    item->setToolTip(QString::fromUtf8(cell.Note.data(), std::ssize(cell.Note)));
  }
  return item;
}

}  // namespace

int RepetitionsWindow::ValueColumn(Side side, ReportField field, bool after) {
  return RepValueColumn(side, field, after);
}

RepetitionsWindow::RepetitionsWindow(Dialogs* dialogs, QWidget* parent)
    : QMainWindow(parent, Qt::Window), FDialogs(dialogs) {
  setObjectName(QStringLiteral("RepetitionsWindow"));
  setWindowTitle(QStringLiteral("Repetitions"));
  setWindowIcon(ApplicationIcon());
  CreateMenus();
  CreateClientArea();
  // As large as planned, unless the screen is smaller; never so small that
  // a part no longer reads.
  const QSize room = RoomOnScreen(this);
  setMinimumSize(QSize(kRepetitionsMinClientWidth,
                       kRepetitionsMinClientHeight + menuBar()->sizeHint().height())
                     .boundedTo(room));
  resize(QSize(kRepetitionsWidth, kRepetitionsHeight).boundedTo(room));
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
  auto* hint = new QLabel(QString::fromUtf8(kZoomHint), client);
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
  LeftPlot->SetTitle(QString::fromUtf8(kLeftPlotTitle));
  RightPlot = new TimePlot(PlotArea);
  RightPlot->setObjectName(QStringLiteral("RightPlot"));
  RightPlot->SetTitle(QString::fromUtf8(kRightPlotTitle));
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
  // Tab leaves the table for the plots, as it leaves every other control;
  // the arrows move between cells.
  RepTable->setTabKeyNavigation(false);
  RepTable->verticalHeader()->setVisible(false);
  RepTable->setColumnCount(kRepTableColumnCount);
  SetColumnTitles();
  RepColumn = table->FrozenColumn();
  RepColumn->setObjectName(QStringLiteral("RepColumn"));
}

void RepetitionsWindow::SetColumnTitles() {
  QStringList titles;
  for (const std::string& title : RepTableTitles(FUnits)) titles << QString::fromStdString(title);
  RepTable->setHorizontalHeaderLabels(titles);
}

RepetitionsWindow::~RepetitionsWindow() = default;

void RepetitionsWindow::ShowDetails(std::shared_ptr<const RepairDetails> details) {
  FDetails = std::move(details);
  if (!FDetails) return;
  const RepairDetails& d = *FDetails;
  const QString source = QFile::decodeName(d.SourcePath.c_str());
  const QString corrected = QFile::decodeName(d.CorrectedPath.c_str());
  setWindowTitle(QString::fromStdString(RepetitionsTitle(d)));
  SummaryLabel->setText(QString::fromStdString(RepetitionsSummary(d)));
  SummaryLabel->setToolTip(source + QStringLiteral("\n") + corrected);
  PlotFileLabel->setText(QString::fromStdString(PlotFileTitle(d)));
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
    const std::optional<std::pair<double, double>> common = SharedScaleData(
        LeftPlot->Model(), RightPlot->Model(), axis, FUnits, EachSideOwnScale1->isChecked());
    LeftPlot->SetScaleDataY(axis, common);
    RightPlot->SetScaleDataY(axis, common);
  }
}

void RepetitionsWindow::FillTable() {
  const std::vector<std::vector<RepTableCell>> rows = RepTableRows(BuildReport(*FDetails));
  RepTable->setUpdatesEnabled(false);
  RepTable->clearContents();
  RepTable->setRowCount(static_cast<int>(rows.size()));
  SetColumnTitles();
  QFont bold = RepTable->font();
  bold.setBold(true);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      RepTable->setItem(static_cast<int>(r), static_cast<int>(c), CellItem(rows[r][c], bold));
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
  // The plots with the window's margin round them.
  const QPixmap plots = PlotArea->grab();
  const qreal ratio = plots.devicePixelRatio();
  const int margin = kImageMargin;
  QImage image(plots.size() + QSize(2 * margin, 2 * margin) * ratio, QImage::Format_RGB32);
  image.setDevicePixelRatio(ratio);
  image.fill(PlotArea->palette().color(QPalette::Window));
  QPainter painter(&image);
  painter.drawPixmap(QPoint(margin, margin), plots);
  painter.end();
  return image;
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
                            QFile::decodeName(ImageFileName(*FDetails).c_str());
  if (std::optional<QString> path = FDialogs->ChooseImageFile(this, suggested)) SaveImageTo(*path);
}

void RepetitionsWindow::ResetZoomClick() {
  LeftPlot->ResetView();
  RightPlot->ResetView();
}

}  // namespace t310
