/*
 * Shows the controller's batch table in a window of its own, with menus, progress bars and a
 * summary above the table view. The model holds no cells: it turns a place on screen into a table
 * row with RowAt() and reads the text from there. Sorting, filtering, saving and opening a row go
 * to the controller, and the view follows when TableReset() or RowAdded() is called. To carry the
 * selection over a new order or filter, TableChanging() has to run before the table changes and
 * TableReset(false) after it.
 */
#include "batch_table_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <string>
#include <vector>

#include "batch_window.h"
#include "window_progress.h"
#include "window_setup.h"

namespace t310 {
namespace {

// The bars count in these steps.
constexpr int kBarSteps = 1000;

}  // namespace

// Keeps a reference to the controller, which therefore has to outlive the model.
BatchTableModel::BatchTableModel(const FormController& controller, QObject* parent)
    : QAbstractTableModel(parent), controller_(controller) {}

// Gives the number of rows last announced to the views, which moves only inside the begin/end
// calls of Reset() and RowAdded(). A valid parent has no children, as the table is flat.
int BatchTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : rows_;
}

int BatchTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kBatchColumnCount;
}

QVariant BatchTableModel::data(const QModelIndex& index, int role) const {
  const BatchTable* table = Table();
  // rows_ is what the views were told, ShownCount() what the table has now. The two can differ
  // between a change of the table and its announcement, so a row has to lie within both before
  // RowAt() is asked.
  if (table == nullptr || !index.isValid() || index.row() >= rows_ ||
      static_cast<std::size_t>(index.row()) >= table->ShownCount()) {
    return {};
  }
  const std::size_t row = table->RowAt(static_cast<std::size_t>(index.row()));
  const auto column = static_cast<BatchColumn>(index.column());
  if (role == Qt::DisplayRole) return QString::fromStdString(table->Cell(row, column));
  // The whole path, which the table shows below its folder.
  if (role == Qt::ToolTipRole && column == BatchColumn::File) {
    return ScreenText(table->Path(row));
  }
  return {};
}

QVariant BatchTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Vertical) return section + 1;
  return QString::fromUtf8(BatchColumnTitle(static_cast<BatchColumn>(section)));
}

// The count is taken anew between the begin and end calls, as Qt requires. A reset also makes
// attached views drop their selection and current index, which is why
// BatchTableWindow::TableReset() puts them back.
void BatchTableModel::Reset() {
  beginResetModel();
  rows_ = Table() != nullptr ? static_cast<int>(Table()->ShownCount()) : 0;
  endResetModel();
}

// Expects the table to hold the new row already, shown at the given place; rows from there on move
// down by one and a selection moves with them. With npos there is no place on screen, so the views
// hear nothing.
void BatchTableModel::RowAdded(std::size_t place) {
  if (place == BatchTable::npos || Table() == nullptr) return;
  const int at = static_cast<int>(place);
  beginInsertRows(QModelIndex(), at, at);
  ++rows_;
  endInsertRows();
}

BatchTableWindow::BatchTableWindow(FormController& controller, QWidget* parent)
    : QMainWindow(parent), FController(controller) {
  setObjectName(QStringLiteral("BatchTableWindow"));
  setWindowFlag(Qt::Window);
  setWindowIcon(ApplicationIcon());
  // Closing just hides the window, so its widgets and model stay valid and TableReset(true) can
  // show it again.
  setAttribute(Qt::WA_DeleteOnClose, false);
  CreateMenus();
  CreateClientArea();
  // The menu bar takes its height from the window, so it is added to the height wanted for the
  // client area. Both this size and the minimum are cut to the room on the screen.
  resize(QSize(kBatchClientWidth, kBatchClientHeight + menuBar()->sizeHint().height())
             .boundedTo(RoomOnScreen(this)));
  setMinimumSize(QSize(kBatchMinClientWidth, kBatchMinClientHeight).boundedTo(RoomOnScreen(this)));
}

BatchTableWindow::~BatchTableWindow() = default;

void BatchTableWindow::CreateMenus() {
  for (const BatchMenu& menuText : BatchWindowMenus()) {
    QMenu* menu = menuBar()->addMenu(QString::fromUtf8(menuText.caption));
    menu->setObjectName(QString::fromUtf8(menuText.name));
    for (const BatchMenuItem& item : menuText.items) {
      QAction* action = menu->addAction(QString::fromUtf8(item.caption));
      action->setObjectName(QString::fromUtf8(item.name));
      if (*item.shortcut != '\0') {
        action->setShortcut(QKeySequence(QString::fromUtf8(item.shortcut)));
      }
      action->setCheckable(item.checkable);
      const BatchCommand command = item.command;
      // The command is captured by value because item is gone when the action fires. triggered
      // comes from the user's choice and not from setChecked(), so ticking an action from code
      // does not lead back into Command().
      connect(action, &QAction::triggered, this, [this, command] { Command(command); });
      if (command == BatchCommand::SaveTable) SaveTable1 = action;
      if (command == BatchCommand::Copy) Copy1 = action;
      if (command == BatchCommand::OnlyChanges) OnlyChanges1 = action;
      if (command == BatchCommand::Repetitions) Repetitions1 = action;
    }
  }
  KeepMenuCaptionsPlain(this);
}

void BatchTableWindow::CreateClientArea() {
  auto* client = new QWidget(this);
  setCentralWidget(client);
  auto* layout = new QVBoxLayout(client);
  layout->setContentsMargins(kBatchMargin, kBatchMargin, kBatchMargin, kBatchMargin);
  layout->setSpacing(kBatchMargin / 2);
  FileLabel = new QLabel(client);
  FileLabel->setObjectName(QStringLiteral("FileLabel"));
  FileLabel->setTextFormat(Qt::PlainText);
  FilesBar = new QProgressBar(client);
  FilesBar->setObjectName(QStringLiteral("FilesBar"));
  // A range of 0 to 0 would make Qt draw a busy indicator, so the maximum starts at 1.
  FilesBar->setRange(0, 1);
  FileBar = new QProgressBar(client);
  FileBar->setObjectName(QStringLiteral("FileBar"));
  FileBar->setRange(0, kBarSteps);
  FileBar->setTextVisible(false);
  FileBar->setMaximumHeight(kBatchBarHeight / 2);
  TimeLeftLabel = new QLabel(client);
  TimeLeftLabel->setObjectName(QStringLiteral("TimeLeftLabel"));
  SummaryLabel = new QLabel(client);
  SummaryLabel->setObjectName(QStringLiteral("SummaryLabel"));
  SummaryLabel->setTextFormat(Qt::PlainText);
  SummaryLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  OnlyChanges = new QCheckBox(QString::fromUtf8(kOnlyChangesCaption), client);
  OnlyChanges->setObjectName(QStringLiteral("OnlyChanges"));
  connect(OnlyChanges, &QCheckBox::toggled, this, &BatchTableWindow::SetOnlyChanges);

  Table = new QTableView(client);
  Table->setObjectName(QStringLiteral("BatchTable"));
  // The view does not take ownership in setModel(); the model is freed as a child of Table.
  Model = new BatchTableModel(FController, Table);
  Table->setModel(Model);
  Table->setSelectionBehavior(QAbstractItemView::SelectRows);
  Table->setSelectionMode(QAbstractItemView::ExtendedSelection);
  Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Table->setWordWrap(false);
  // With this off, Tab leaves the table for the next widget instead of moving from cell to cell.
  Table->setTabKeyNavigation(false);
  Table->verticalHeader()->setVisible(false);
  Table->verticalHeader()->setDefaultSectionSize(Table->fontMetrics().height() + 6);
  QHeaderView* header = Table->horizontalHeader();
  header->setSectionsClickable(true);
  header->setSortIndicatorShown(false);
  header->setStretchLastSection(true);
  // The last column is left out because it stretches over the remaining width.
  for (int c = 0; c < kBatchColumnCount - 1; ++c) {
    header->resizeSection(c, kBatchColumnWidths[c]);
  }
  connect(header, &QHeaderView::sectionClicked, this,
          [this](int section) { SortBy(static_cast<BatchColumn>(section)); });
  connect(Table, &QAbstractItemView::doubleClicked, this, [this] { OpenCurrentRow(); });
  // Key presses for the table then pass through eventFilter() first, which opens the current row
  // on Return or Enter.
  Table->installEventFilter(this);

  for (QWidget* part : std::initializer_list<QWidget*>{FileLabel, FilesBar, FileBar, TimeLeftLabel,
                                                       SummaryLabel, OnlyChanges}) {
    layout->addWidget(part);
  }
  layout->addWidget(Table, 1);
  setTabOrder(OnlyChanges, Table);
  Table->setFocus();
}

bool BatchTableWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Table && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      OpenCurrentRow();
      // True ends the handling here, so the table view does not act on the key as well.
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void BatchTableWindow::Command(BatchCommand command) {
  BatchColumn column;
  // Sort commands are recognised first and turned into their column, so the switch below needs no
  // case for them.
  if (SortColumnOf(command, &column)) {
    SortBy(column);
    return;
  }
  switch (command) {
    case BatchCommand::SaveTable:
      FController.SaveTable();
      break;
    case BatchCommand::Close:
      close();
      break;
    case BatchCommand::Copy:
      CopyClick();
      break;
    case BatchCommand::SelectAll:
      Table->selectAll();
      break;
    case BatchCommand::OnlyChanges:
      // Qt has already flipped the checkable action by now. Copying its state to the check box
      // emits toggled, and SetOnlyChanges() then informs the controller, so menu and box share one
      // path.
      OnlyChanges->setChecked(OnlyChanges1->isChecked());
      break;
    case BatchCommand::Repetitions:
      OpenCurrentRow();
      break;
    default:
      break;
  }
}

void BatchTableWindow::SetOnlyChanges(bool only) {
  // Brings the menu item in line when the box was clicked. The two cannot call each other
  // endlessly, since setChecked() on the action does not emit triggered.
  OnlyChanges1->setChecked(only);
  FController.ShowOnlyChangesAndProblems(only);
}

void BatchTableWindow::SortBy(BatchColumn column) {
  const BatchTable* table = FController.Table();
  if (table == nullptr) return;
  // The direction is worked out from the table's present sort state, before SortTable() changes
  // it.
  FController.SortTable(column, NextSortAscending(*table, column));
}

void BatchTableWindow::ShowSortIndicator() {
  const BatchTable* table = FController.Table();
  QHeaderView* header = Table->horizontalHeader();
  const bool sorted = table != nullptr && table->Sorted();
  header->setSortIndicatorShown(sorted);
  if (sorted) {
    header->setSortIndicator(static_cast<int>(table->SortColumn()),
                             table->SortAscending() ? Qt::AscendingOrder : Qt::DescendingOrder);
  }
}

std::vector<std::size_t> BatchTableWindow::SelectedPlaces() const {
  std::vector<std::size_t> places;
  for (const QModelIndex& index : Table->selectionModel()->selectedRows()) {
    places.push_back(static_cast<std::size_t>(index.row()));
  }
  // selectedRows() promises no order, so the places are sorted to follow the screen from top to
  // bottom.
  std::sort(places.begin(), places.end());
  return places;
}

void BatchTableWindow::CopyClick() {
  const BatchTable* table = FController.Table();
  if (table == nullptr) return;
  QApplication::clipboard()->setText(QString::fromStdString(table->CopyText(SelectedPlaces())));
}

void BatchTableWindow::OpenCurrentRow() {
  const BatchTable* table = FController.Table();
  const QModelIndex current = Table->currentIndex();
  // The current index can be invalid, as in an empty table, or lie past the rows now shown; then
  // nothing is opened.
  if (table == nullptr || !current.isValid() ||
      static_cast<std::size_t>(current.row()) >= table->ShownCount()) {
    return;
  }
  FController.OpenTableRow(table->RowAt(static_cast<std::size_t>(current.row())));
}

// Remembers the selection and the current row as table rows, not as places on screen, because a
// sort or filter gives the same row another place. It has to run while RowAt() still answers for
// the old order.
void BatchTableWindow::TableChanging() {
  FKeptRows.clear();
  FKeptCurrent = BatchTable::npos;
  const BatchTable* table = FController.Table();
  if (table == nullptr) return;
  for (const std::size_t place : SelectedPlaces()) {
    if (place < table->ShownCount()) FKeptRows.push_back(table->RowAt(place));
  }
  const QModelIndex current = Table->currentIndex();
  if (current.isValid() && static_cast<std::size_t>(current.row()) < table->ShownCount()) {
    FKeptCurrent = table->RowAt(static_cast<std::size_t>(current.row()));
  }
}

void BatchTableWindow::TableReset(bool batchStarted) {
  Model->Reset();
  ShowSortIndicator();
  if (batchStarted) {
    FKeptRows.clear();
    FKeptCurrent = BatchTable::npos;
    // Unticking a ticked box would emit toggled and call the controller through SetOnlyChanges()
    // while a batch is starting. With the signal blocked, the menu item has to be cleared
    // separately below.
    OnlyChanges->blockSignals(true);
    OnlyChanges->setChecked(false);
    OnlyChanges->blockSignals(false);
    OnlyChanges1->setChecked(false);
    setWindowTitle(QString::fromStdString(BatchWindowTitle(FController.TableKind(), 0)));
    show();
    raise();
    return;
  }
  // The rows selected before stay selected, wherever they are shown now.
  const BatchTable* table = FController.Table();
  if (table == nullptr) return;
  // Inverts RowAt(), from table row to place, with npos for rows not shown. If a table of 4 rows
  // shows rows 2 and 0, placeOf is {1, npos, 0, npos}; kept rows 0 and 3 then give the single
  // place 1, and row 3 drops out of the selection.
  std::vector<std::size_t> placeOf(table->Size(), BatchTable::npos);
  for (std::size_t place = 0; place < table->ShownCount(); ++place) {
    placeOf[table->RowAt(place)] = place;
  }
  std::vector<std::size_t> places;
  for (const std::size_t row : FKeptRows) {
    if (row < placeOf.size() && placeOf[row] != BatchTable::npos) places.push_back(placeOf[row]);
  }
  std::sort(places.begin(), places.end());
  QItemSelection selection;
  // Joins neighbouring places into one range, which keeps the selection small when many rows are
  // selected: places 2, 3, 4 and 7 become the ranges 2 to 4 and 7 to 7. It relies on the places
  // being sorted and free of duplicates.
  for (std::size_t i = 0; i < places.size();) {
    std::size_t last = i;
    while (last + 1 < places.size() && places[last + 1] == places[last] + 1) ++last;
    selection.select(Model->index(static_cast<int>(places[i]), 0),
                     Model->index(static_cast<int>(places[last]), kBatchColumnCount - 1));
    i = last + 1;
  }
  Table->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
  // Set after the selection and with NoUpdate, so that moving the current index leaves the
  // selected rows as they are. If the row is no longer shown, no current index is restored.
  if (FKeptCurrent < placeOf.size() && placeOf[FKeptCurrent] != BatchTable::npos) {
    Table->selectionModel()->setCurrentIndex(
        Model->index(static_cast<int>(placeOf[FKeptCurrent]), 0), QItemSelectionModel::NoUpdate);
  }
}

void BatchTableWindow::RowAdded(std::size_t place) {
  Model->RowAdded(place);
}

void BatchTableWindow::ShowStatus(const BatchStatus& status) {
  setWindowTitle(QString::fromStdString(BatchWindowTitle(FController.TableKind(), status.Total)));
  FileLabel->setVisible(status.Running);
  FilesBar->setVisible(status.Running);
  FileBar->setVisible(status.Running);
  TimeLeftLabel->setVisible(status.Running);
  if (status.Running) {
    FileLabel->setText(ScreenText(status.FileLine));
    // A total of 0 would turn the bar into a busy indicator, hence at least 1. The range is set
    // before the value because Qt ignores a value outside it.
    FilesBar->setRange(0, std::max(status.Total, 1));
    FilesBar->setValue(status.Ended);
    FilesBar->setFormat(QStringLiteral("%v of %m files"));
    // Scales the part of the file done to the bar's steps, dropping the fraction: 0.25 gives 250
    // and 0.9996 gives 999.
    FileBar->setValue(static_cast<int>(status.FilePart * kBarSteps));
    TimeLeftLabel->setText(QString::fromStdString(status.TimeLeft));
  }
  // The summary is set whether or not a batch is running, so it stays readable after the bars are
  // hidden.
  QStringList summary;
  for (const std::string& line : status.Summary) summary.append(QString::fromStdString(line));
  SummaryLabel->setText(summary.join(QLatin1Char('\n')));
  // Painted with the run's next batch of lines, or between two files.
  update();
}

}  // namespace t310
