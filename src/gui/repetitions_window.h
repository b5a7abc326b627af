// RepetitionsWindow: what the last repair found and changed. For each side a
// plot of position and power against time with the reps it closed (a dashed
// line where each closed, a dot on its peak-power sample, the one written to
// the corrected file), and a table of every rep entry with each side's
// peak-power values as the source had them and as the corrected file has
// them, the changed ones highlighted.
//
// The two plots zoom and pan together, and show each quantity on one scale
// unless the user asks for each side's own ("Each Side on Its Own Scale") or
// the file gives the sides different units. The table's "Rep" column stays
// in view when the table scrolls sideways, and a new file's table starts at
// its first row and column. "Save Image..." writes both plots as one PNG.
#pragma once

#include <QMainWindow>
#include <memory>
#include <vector>

#include "dialogs.h"
#include "file_units.h"
#include "repair_report.h"
#include "repair_run.h"
#include "repetitions_plots.h"
#include "time_plot.h"

class QAction;
class QLabel;
class QTableView;
class QTableWidget;
class QVBoxLayout;

namespace t310 {

class RepetitionsWindow : public QMainWindow {
  Q_OBJECT

 public:
  // dialogs must outlive the window.
  explicit RepetitionsWindow(Dialogs* dialogs, QWidget* parent = nullptr);
  ~RepetitionsWindow() override;

  // Shows a repair's details in place of those shown before.
  void ShowDetails(std::shared_ptr<const RepairDetails> details);
  const RepairDetails* Details() const { return FDetails.get(); }

  // Writes the plots as a PNG at path, completely or not at all; a failure is
  // reported through the dialogs and returns false.
  bool SaveImageTo(const QString& path);
  // The plots as they are shown, with the window's margin round them
  // (kImageMargin), as saved by SaveImageTo.
  QImage PlotImage();

  // The table's columns: the rep entry, then per side and per field the
  // source's and the recomputed value.
  static int ValueColumn(Side side, ReportField field, bool after);

  QLabel* SummaryLabel;
  // What a saved image shows: the file's name and a key above both plots.
  QWidget* PlotArea;
  QLabel* PlotFileLabel;
  TimePlot* LeftPlot;
  TimePlot* RightPlot;
  QTableWidget* RepTable;
  // The table's "Rep" column, kept over its left edge.
  QTableView* RepColumn;
  QAction* SaveImage1;
  QAction* ResetZoom1;
  QAction* EachSideOwnScale1;
  QAction* Close1;

 public slots:
  void SaveImageClick();
  void ResetZoomClick();
  // Gives both sides one scale per quantity, or each side its own.
  void ApplyScales();

 private:
  void CreateMenus();
  // The summary above a splitter between the plots and the table.
  void CreateClientArea();
  void CreateSummary(QWidget* client, QVBoxLayout* layout);
  void CreatePlotArea(QWidget* parent);
  void CreateRepTable(QWidget* parent);
  // The table's column titles, with the units of the file shown.
  void SetColumnTitles();
  void FillTable();

  Dialogs* FDialogs;
  std::shared_ptr<const RepairDetails> FDetails;
  FileUnits FUnits;
};

}  // namespace t310
