// BatchTableWindow: the batch window of the Linux program (batch_window.h
// says what it shows and does). The table's rows, their order and texts,
// the progress display's values and what each command does are the
// controller's and the shell's; this window lays them out in Qt widgets and
// passes the user's input on.
#pragma once

#include <QAbstractTableModel>
#include <QMainWindow>
#include <cstddef>
#include <vector>

#include "batch_window.h"
#include "form_controller.h"

class QAction;
class QCheckBox;
class QLabel;
class QProgressBar;
class QTableView;

namespace t310 {

// The table for a QTableView: the rows the controller's table shows, as
// many as the view has been told of.
class BatchTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit BatchTableModel(const FormController& controller, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // The table was replaced, reordered or filtered.
  void Reset();
  // A row was added at place among the rows shown.
  void RowAdded(std::size_t place);

 private:
  const BatchTable* Table() const { return controller_.Table(); }

  const FormController& controller_;
  int rows_ = 0;
};

class BatchTableWindow : public QMainWindow {
  Q_OBJECT

 public:
  // The controller must outlive the window.
  explicit BatchTableWindow(FormController& controller, QWidget* parent = nullptr);
  ~BatchTableWindow() override;

  // FormView's calls for the batch window, passed on by the main window.
  void TableChanging();
  void TableReset(bool batchStarted);
  void RowAdded(std::size_t place);
  void ShowStatus(const BatchStatus& status);

  // The rows selected, by their places among those shown, rising.
  std::vector<std::size_t> SelectedPlaces() const;
  // Edit > Copy: the selected rows on the clipboard.
  void CopyClick();
  // Enter, a double-click or View > Repetitions…: the current row's
  // repetitions window.
  void OpenCurrentRow();
  // A click on a column's title, or View > Sort by ….
  void SortBy(BatchColumn column);

  QLabel* FileLabel;
  QProgressBar* FilesBar;
  QProgressBar* FileBar;
  QLabel* TimeLeftLabel;
  QLabel* SummaryLabel;
  QCheckBox* OnlyChanges;
  QTableView* Table;
  BatchTableModel* Model;
  QAction* SaveTable1;
  QAction* Copy1;
  QAction* OnlyChanges1;
  QAction* Repetitions1;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateMenus();
  void CreateClientArea();
  void Command(BatchCommand command);
  void SetOnlyChanges(bool only);
  // The header's arrow as the table is sorted.
  void ShowSortIndicator();

  FormController& FController;
  // What was selected as the table changed, by the rows' indices.
  std::vector<std::size_t> FKeptRows;
  std::size_t FKeptCurrent = BatchTable::npos;
};

}  // namespace t310
