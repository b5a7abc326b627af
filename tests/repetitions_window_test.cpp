#include "repetitions_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <filesystem>

#include "caption_label.h"
#include "command_line.h"
#include "fake_dialogs.h"
#include "main_form.h"
#include "repetitions_expectations.h"
#include "run_fixture.h"
#include "scoped_env.h"
#include "test_files.h"
#include "unix_time.h"
#include "version.h"

namespace t310 {
namespace {

// Timestamps shown as UTC, with "." before the milliseconds.
const TimeSettings kUtc{0, "."};

using test::FakeDialogs;
using test::kSource;
using test::ScopedEnv;
using test::TempDir;
using test::WriteFile;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

void ExpectNear(const std::vector<double>& actual, const std::vector<double>& expected,
                const char* what) {
  SCOPED_TRACE(what);
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-6) << i;
}

struct MarkText {
  TimePlot::MarkKind kind;
  int curve;
  double x, y;
  const char* label;
};

void ExpectMarks(const std::vector<TimePlot::Mark>& actual, const std::vector<MarkText>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("mark " + std::to_string(i));
    EXPECT_EQ(actual[i].Kind, expected[i].kind);
    EXPECT_EQ(actual[i].Curve, expected[i].curve);
    EXPECT_NEAR(actual[i].X, expected[i].x, 1e-6);
    EXPECT_NEAR(actual[i].Y, expected[i].y, 1e-9);
    EXPECT_EQ(actual[i].Label, expected[i].label);
  }
}

using Kind = TimePlot::MarkKind;

// Slots 0 and 3 are no sample lines; the closes fall on a sample, on a
// non-sample slot after a sample and on one before any sample.
TEST(RepetitionsData, CurvesLeaveNonSampleSlotsOutAndMarksSitOnSamples) {
  RepairDetails d;
  d.Samples.assign(5, ZeroSample);
  d.IsSample = {false, true, true, false, true};
  auto set = [&](std::size_t i, double t, double lpos, double lpow, double rpos, double rpow) {
    TSample& s = d.Samples[i];
    s.DateTime = t;
    s.LeftPosition = lpos;
    s.LeftPower = lpow;
    s.RightPosition = rpos;
    s.RightPower = rpow;
  };
  set(1, 100.0, 0.1, 10, 0.5, 50);
  set(2, 100.5, 0.3, 30, 0.6, 60);
  set(4, 101.0, 0.0, 5, 0.2, 20);
  d.Closed[SideIndex(Side::Left)] = {{4, 2}, {3, std::nullopt}};
  d.Closed[SideIndex(Side::Right)] = {{0, 1}};

  const std::vector<TimePlot::Curve> left = SideCurves(d, Side::Left);
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0].Axis, 0);
  EXPECT_EQ(left[1].Axis, 1);
  ExpectNear(left[0].X, {0.0, 0.5, 1.0}, "position x");
  ExpectNear(left[0].Y, {0.1, 0.3, 0.0}, "position y");
  ExpectNear(left[1].X, {0.0, 0.5, 1.0}, "power x");
  ExpectNear(left[1].Y, {10, 30, 5}, "power y");
  ExpectNear(SideCurves(d, Side::Right)[1].Y, {50, 60, 20}, "right power");

  ExpectMarks(SideMarks(d, Side::Left), {
                                            {Kind::RepClose, 0, 1.0, 0.0, "1"},
                                            {Kind::PeakPower, 1, 0.5, 30, "1"},
                                            // slot 3: the sample before it
                                            {Kind::RepClose, 0, 0.5, 0.3, "2"},
                                        });
  // slot 0: no sample before it, so the first one after it
  ExpectMarks(SideMarks(d, Side::Right), {
                                             {Kind::RepClose, 0, 0.0, 0.5, "1"},
                                             {Kind::PeakPower, 1, 0.0, 50, "1"},
                                         });
}

TEST(RepetitionsData, NothingToDraw) {
  RepairDetails d;
  EXPECT_TRUE(SideCurves(d, Side::Left)[0].X.empty());
  d.Closed[SideIndex(Side::Left)] = {{0, std::nullopt}};
  d.Samples.assign(1, ZeroSample);
  d.IsSample = {false};
  EXPECT_TRUE(SideMarks(d, Side::Left).empty());
}

class RepetitionsWindowTest : public ::testing::Test {
 protected:
  RepetitionsWindowTest() {
    env.Set("LC_ALL", "C");
    WriteFile(dir / "run.csv", kSource);
  }

  std::unique_ptr<TMainForm> MakeForm() {
    auto form = std::make_unique<TMainForm>(kUtc, &dialogs);
    form->show();
    return form;
  }

  RepetitionsWindow* OpenRepetitions(TMainForm& form) {
    form.Repetitions1->trigger();
    return form.Repetitions();
  }

  // Repairs dir/name in a new main window (mainForm) and opens its
  // repetitions window.
  RepetitionsWindow* RepairAndOpen(const std::string& name) {
    mainForm = MakeForm();
    mainForm->ProcessFile(QString::fromStdString(dir / name));
    return OpenRepetitions(*mainForm);
  }
  void Repair(const std::string& name) {
    mainForm->ProcessFile(QString::fromStdString(dir / name));
  }

  ScopedEnv env;
  FakeDialogs dialogs;
  TempDir dir;
  std::unique_ptr<TMainForm> mainForm;
};

std::string Shown(const QAction* action) {
  QString text = action->text();
  text.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove('&').replace('\x01', '&');
  return text.toStdString();
}

std::string Cell(const QTableWidget* table, int row, int column) {
  const QTableWidgetItem* item = table->item(row, column);
  return item ? item->text().toStdString() : "<none>";
}

// What every repetitions window shows and does (repetitions_expectations.h).
TEST_F(RepetitionsWindowTest, MatchesTheSharedExpectations) {
  RepetitionsWindow fresh(&dialogs);
  EXPECT_EQ(fresh.windowTitle().toStdString(), test::kExpectedRepetitionsCaption);
  EXPECT_EQ(fresh.size(), QSize(test::kExpectedRepetitionsWidth, test::kExpectedRepetitionsHeight));

  RepetitionsWindow* window = RepairAndOpen("run.csv");
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(Shown(mainForm->Repetitions1), test::kExpectedRepetitionsItem);
  EXPECT_EQ(QKeySequence::mnemonic(mainForm->Repetitions1->text()),
            QKeySequence(Qt::ALT | test::kExpectedRepetitionsMnemonic));
  EXPECT_EQ(mainForm->Repetitions1->shortcut(),
            QKeySequence(QString::fromLatin1(test::kExpectedRepetitionsShortcut)));
  EXPECT_EQ(Shown(mainForm->View1->menuAction()), test::kExpectedViewMenu);
  EXPECT_EQ(mainForm->Exit1->shortcut(),
            QKeySequence(QString::fromLatin1(test::kExpectedExitShortcut)));
  EXPECT_EQ(mainForm->Exit1->shortcutContext(), Qt::ApplicationShortcut);

  const QList<QAction*> menus = window->menuBar()->actions();
  std::size_t items = 0;
  for (const test::ExpectedRepetitionsItem& e : test::kExpectedRepetitionsItems) {
    SCOPED_TRACE(std::string(e.menu) + " > " + e.item);
    const QAction* menuAction = nullptr;
    for (QAction* a : menus) {
      if (Shown(a) == e.menu) menuAction = a;
    }
    ASSERT_NE(menuAction, nullptr);
    EXPECT_EQ(QKeySequence::mnemonic(menuAction->text()), QKeySequence(Qt::ALT | e.menuMnemonic));
    const QAction* item = nullptr;
    for (QAction* a : menuAction->menu()->actions()) {
      if (Shown(a) == e.item) item = a;
    }
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(QKeySequence::mnemonic(item->text()), QKeySequence(Qt::ALT | e.itemMnemonic));
    EXPECT_EQ(item->shortcut(), QKeySequence(QString::fromLatin1(e.shortcut)));
    EXPECT_EQ(item->isCheckable(), e.checkable);
    ++items;
  }
  std::size_t shown = 0;
  for (QAction* menu : menus) {
    for (QAction* a : menu->menu()->actions()) shown += !a->isSeparator();
  }
  EXPECT_EQ(shown, items);

  EXPECT_EQ(window->windowTitle().toStdString(), test::kExpectedRepetitionsCaptionOfRun);
  EXPECT_EQ(window->SummaryLabel->text().toStdString(), test::kExpectedSummaryOfRun);
  EXPECT_EQ(window->findChild<QLabel*>("HintLabel")->text().toStdString(), test::kExpectedZoomHint);
  EXPECT_EQ(window->PlotFileLabel->text().toStdString(), test::kExpectedFileLineOfRun);
  EXPECT_EQ(window->LeftPlot->Title().toStdString(), test::kExpectedLeftPlotTitle);
  EXPECT_EQ(window->RightPlot->Title().toStdString(), test::kExpectedRightPlotTitle);

  const QTableWidget* table = window->RepTable;
  ASSERT_EQ(table->columnCount(), static_cast<int>(test::kExpectedTableTitlesOfRun.size()));
  for (int c = 0; c < table->columnCount(); ++c) {
    EXPECT_EQ(table->horizontalHeaderItem(c)->text().toStdString(),
              test::kExpectedTableTitlesOfRun[static_cast<std::size_t>(c)]);
  }
  ASSERT_EQ(table->rowCount(), test::kExpectedTableRowsOfRun);
  const auto col = &RepetitionsWindow::ValueColumn;
  for (const test::ExpectedCells& e : test::kExpectedCellsOfRun) {
    SCOPED_TRACE("row " + std::to_string(e.row) + " column " +
                 std::to_string(col(e.side, e.field, false)));
    const QTableWidgetItem* before = table->item(e.row, col(e.side, e.field, false));
    const QTableWidgetItem* after = table->item(e.row, col(e.side, e.field, true));
    EXPECT_EQ(before->text().toStdString(), e.source);
    EXPECT_EQ(after->text().toStdString(), e.recomputed);
    const bool changed = std::string(e.source) != e.recomputed;
    EXPECT_EQ(before->background().color() == ToQColor(test::kExpectedReplacedColor), changed);
    EXPECT_EQ(after->background().color() == ToQColor(test::kExpectedRecomputedColor), changed);
    EXPECT_EQ(after->font().bold(), changed);
    EXPECT_EQ(after->toolTip().toStdString(), changed ? test::kExpectedChangedNote : "");
  }

  for (const test::ExpectedSideCurves& e : test::kExpectedCurvesOfRun) {
    const TimePlot* plot = e.side == Side::Left ? window->LeftPlot : window->RightPlot;
    ASSERT_EQ(plot->Curves().size(), 2u);
    ExpectNear(plot->Curves()[0].X, test::kExpectedTimesOfRun, "times");
    ExpectNear(plot->Curves()[0].Y, e.position, "position");
    ExpectNear(plot->Curves()[1].Y, e.power, "power");
    EXPECT_EQ(plot->Curves()[0].Name, test::kExpectedScaleTitlesOfRun[0]);
    EXPECT_EQ(plot->Curves()[1].Name, test::kExpectedScaleTitlesOfRun[1]);
  }
}

TEST_F(RepetitionsWindowTest, OnlyADoneRunEnablesIt) {
  auto form = MakeForm();
  EXPECT_FALSE(form->Repetitions1->isEnabled());
  form->Repetitions1->trigger();  // a shortcut may still fire it
  EXPECT_EQ(form->Repetitions(), nullptr);

  form->ProcessFile(QString::fromStdString(dir / "absent.csv"));
  EXPECT_FALSE(form->Repetitions1->isEnabled());
  EXPECT_EQ(form->LastRepair(), nullptr);

  form->ProcessFile(QString::fromStdString(dir / "run.csv"));
  ASSERT_TRUE(form->Repetitions1->isEnabled());
  RepetitionsWindow* window = OpenRepetitions(*form);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(window->isWindow());
  EXPECT_EQ(window->windowTitle(), "Repetitions - run.csv");

  // A later failed run leaves the last repaired file on view.
  form->ProcessFile(QString::fromStdString(dir / "absent.csv"));
  EXPECT_TRUE(form->Repetitions1->isEnabled());
  EXPECT_EQ(window->Details()->SourcePath, dir / "run.csv");
}

// The fixture's trace (run_fixture.h): samples at slots 0, 1, 2, 4, 6; the
// left side closes reps at slots 3 and 5 (no sample lines, so marked at
// slots 2 and 4), the first with its peak at slot 2, the second with none;
// the right side closes one at slot 3 with its peak at slot 2.
TEST_F(RepetitionsWindowTest, PlotsOfTheFixture) {
  auto form = MakeForm();
  form->ProcessFile(QString::fromStdString(dir / "run.csv"));
  RepetitionsWindow* window = OpenRepetitions(*form);
  ASSERT_NE(window, nullptr);

  const std::vector<double> times{0.0, 0.01, 0.02, 0.04, 0.06};
  const auto& left = window->LeftPlot->Curves();
  ASSERT_EQ(left.size(), 2u);
  ExpectNear(left[0].X, times, "left position x");
  ExpectNear(left[0].Y, {0.0, 0.1, 0.2, 0.15, 0.3}, "left position");
  ExpectNear(left[1].Y, {0.0, 200, 450, -125, 203.6}, "left power");
  const auto& right = window->RightPlot->Curves();
  ASSERT_EQ(right.size(), 2u);
  ExpectNear(right[1].X, times, "right power x");
  ExpectNear(right[0].Y, {0.0, 0.05, 0.2, 0.03, 0.3}, "right position");
  ExpectNear(right[1].Y, {0.0, 75, 360, 28, 100}, "right power");

  ExpectMarks(window->LeftPlot->Marks(), {
                                             {Kind::RepClose, 0, 0.02, 0.2, "1"},
                                             {Kind::PeakPower, 1, 0.02, 450, "1"},
                                             {Kind::RepClose, 0, 0.04, 0.15, "2"},
                                         });
  ExpectMarks(window->RightPlot->Marks(), {
                                              {Kind::RepClose, 0, 0.02, 0.2, "1"},
                                              {Kind::PeakPower, 1, 0.02, 360, "1"},
                                          });
  EXPECT_EQ(window->SummaryLabel->text().toStdString(),
            "Corrected file: runFIXED.csv    Reps closed: left 2, right 1    Rep rows written: 2");

  // The sides zoom together, and Reset Zoom shows everything again.
  window->LeftPlot->SetViewX(0.01, 0.03);
  EXPECT_DOUBLE_EQ(window->RightPlot->ViewMinX(), window->LeftPlot->ViewMinX());
  EXPECT_DOUBLE_EQ(window->RightPlot->ViewMaxX(), window->LeftPlot->ViewMaxX());
  EXPECT_LT(window->RightPlot->ViewMaxX() - window->RightPlot->ViewMinX(), 0.03);
  window->ResetZoom1->trigger();
  for (TimePlot* plot : {window->LeftPlot, window->RightPlot}) {
    EXPECT_DOUBLE_EQ(plot->ViewMinX(), plot->FullMinX());
    EXPECT_DOUBLE_EQ(plot->ViewMaxX(), plot->FullMaxX());
  }
}

TEST_F(RepetitionsWindowTest, TableOfTheFixture) {
  auto form = MakeForm();
  form->ProcessFile(QString::fromStdString(dir / "run.csv"));
  RepetitionsWindow* window = OpenRepetitions(*form);
  ASSERT_NE(window, nullptr);
  const QTableWidget* table = window->RepTable;

  ASSERT_EQ(table->rowCount(), 2);
  ASSERT_EQ(table->columnCount(), 21);
  EXPECT_EQ(table->horizontalHeaderItem(0)->text(), "Rep");
  EXPECT_EQ(table->horizontalHeaderItem(1)->text(), "Left power\nsource");
  EXPECT_EQ(table->horizontalHeaderItem(2)->text(), "Left power\nrecomputed");
  EXPECT_EQ(table->horizontalHeaderItem(20)->text(), "Right time (s)\nrecomputed");

  using F = ReportField;
  const auto col = &RepetitionsWindow::ValueColumn;
  struct Expected {
    int row;
    Side side;
    F field;
    const char* before;
    const char* after;
  };
  // Worked out in the fixture's trace; times from the first sample.
  const Expected expected[] = {
      {0, Side::Left, F::Power, "500.0", "450.0"},
      {0, Side::Left, F::Time, "0.250", "0.020"},
      {0, Side::Right, F::Power, "120.5", "360.0"},
      {0, Side::Right, F::Force, "700.000", "300.000"},
      {1, Side::Left, F::Power, "610.0", "0.0"},
      {1, Side::Left, F::Velocity, "1.1000", "0.0000"},
      {1, Side::Right, F::Power, "9999.9", "9999.9"},
      {1, Side::Right, F::Position, "7.5000", "7.5000"},
      // No peak: the zero time as the corrected file holds it.
      {1, Side::Left, F::Time, "2.125", "0.000"},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE("row " + std::to_string(e.row) + " column " +
                 std::to_string(col(e.side, e.field, false)));
    EXPECT_EQ(Cell(table, e.row, 0), std::to_string(e.row + 1));
    EXPECT_EQ(Cell(table, e.row, col(e.side, e.field, false)), e.before);
    EXPECT_EQ(Cell(table, e.row, col(e.side, e.field, true)), e.after);
    // Changed values are highlighted, unchanged ones are not.
    const bool changed = std::string(e.before) != e.after;
    const QTableWidgetItem* after = table->item(e.row, col(e.side, e.field, true));
    const QTableWidgetItem* before = table->item(e.row, col(e.side, e.field, false));
    EXPECT_EQ(after->background().style() != Qt::NoBrush, changed);
    EXPECT_EQ(before->background().style() != Qt::NoBrush, changed);
    EXPECT_EQ(after->font().bold(), changed);
  }
  // Every right value of row 2 stayed; every left one changed.
  for (int f = 0; f < kReportFieldCount; ++f) {
    const QTableWidgetItem* r = table->item(1, col(Side::Right, static_cast<F>(f), true));
    const QTableWidgetItem* l = table->item(1, col(Side::Left, static_cast<F>(f), true));
    EXPECT_EQ(r->background().style(), Qt::NoBrush) << f;
    EXPECT_NE(l->background().style(), Qt::NoBrush) << f;
  }
}

TEST_F(RepetitionsWindowTest, ANewRunReplacesWhatIsShown) {
  WriteFile(dir / "flat.csv",
            "Key Number\r\n2\r\n3\r\n4\r\n5\r\n0\r\nheader\r\n"
            "1608336000.00, 1, 0.5, 1, 10, 1, 0.5, 1, 10\r\n");
  auto form = MakeForm();
  form->ProcessFile(QString::fromStdString(dir / "run.csv"));
  RepetitionsWindow* window = OpenRepetitions(*form);
  ASSERT_NE(window, nullptr);
  form->ProcessFile(QString::fromStdString(dir / "flat.csv"));
  EXPECT_EQ(window->windowTitle(), "Repetitions - flat.csv");
  EXPECT_EQ(window->LeftPlot->Curves()[0].X.size(), 1u);
  EXPECT_TRUE(window->LeftPlot->Marks().empty());
  EXPECT_EQ(window->RepTable->rowCount(), 0);
  EXPECT_EQ(OpenRepetitions(*form), window);  // the same window, raised
}

// A source with rep lines for entries 1 to reps and three samples that
// close no rep: every row of the table is in the source only.
// The table scrolled to its far right and bottom still shows, at its left
// edge, the "Rep" title and the rep number of each row in view.
TEST_F(RepetitionsWindowTest, TheRepColumnStaysInViewWhenTheTableScrolls) {
  WriteFile(dir / "many.csv", test::ManyReps(40));
  RepetitionsWindow* window = RepairAndOpen("many.csv");
  ASSERT_NE(window, nullptr);
  window->resize(700, 600);
  QApplication::processEvents();
  QTableWidget* table = window->RepTable;
  ASSERT_EQ(table->rowCount(), 40);
  QScrollBar* across = table->horizontalScrollBar();
  QScrollBar* down = table->verticalScrollBar();
  ASSERT_GT(across->maximum(), table->columnWidth(0));
  ASSERT_GT(down->maximum(), 2 * table->rowHeight(0));
  across->setValue(across->maximum());
  down->setValue(down->maximum() / 2);
  QApplication::processEvents();

  QTableView* reps = window->RepColumn;
  ASSERT_NE(reps, nullptr);
  ASSERT_TRUE(reps->isVisible());
  const QPoint title = table->horizontalHeader()->mapTo(table, QPoint(3, 5));
  ASSERT_TRUE(reps->isAncestorOf(table->childAt(title)));
  EXPECT_EQ(
      reps->horizontalHeader()->logicalIndexAt(reps->horizontalHeader()->mapFrom(table, title)), 0);
  EXPECT_EQ(table->horizontalHeaderItem(0)->text(), "Rep");
  // Halfway down each row in view: its number.
  const QWidget* viewport = table->viewport();
  int rowsSeen = 0;
  for (int y = 0; y < viewport->height(); y += table->rowHeight(0)) {
    const int row = table->rowAt(y);
    if (row < 0) break;
    const int middle = table->rowViewportPosition(row) + table->rowHeight(row) / 2;
    if (middle < 0 || middle >= viewport->height()) continue;
    SCOPED_TRACE("row " + std::to_string(row));
    const QPoint at = viewport->mapTo(table, QPoint(3, middle));
    ASSERT_EQ(table->childAt(at), reps->viewport());
    const QModelIndex shown = reps->indexAt(reps->viewport()->mapFrom(table, at));
    EXPECT_EQ(shown.row(), row);
    EXPECT_EQ(shown.column(), 0);
    EXPECT_EQ(shown.data().toString().toStdString(), std::to_string(row + 1));
    ++rowsSeen;
  }
  EXPECT_GE(rowsSeen, 2);

  // A third of a column on from the far left: the column cut off under it
  // is covered to its right edge, none shows partly beside it.
  across->setValue(table->columnWidth(1) / 3);
  QApplication::processEvents();
  const int rep = table->columnWidth(0);
  ASSERT_GT(table->columnViewportPosition(1) + table->columnWidth(1), rep);
  EXPECT_EQ(reps->width(), table->columnViewportPosition(1) + table->columnWidth(1));
  for (int c = 1; c < table->columnCount(); ++c) {
    const int left = table->columnViewportPosition(c);
    const int right = left + table->columnWidth(c);
    EXPECT_TRUE(right <= reps->width() || left >= reps->width()) << "column " << c;
  }
  // Its grid line, then the gap in the header's shade.
  const QImage shown = table->grab().toImage();
  const QPoint edge = viewport->mapTo(table, QPoint(rep - 1, table->rowHeight(0) / 2));
  const QPoint gap = viewport->mapTo(table, QPoint(reps->width() - 2, table->rowHeight(0) / 2));
  EXPECT_NE(shown.pixelColor(edge), reps->palette().color(QPalette::Base));
  EXPECT_EQ(shown.pixelColor(gap), reps->palette().color(QPalette::Base));
  EXPECT_NE(shown.pixelColor(gap), table->palette().color(QPalette::Base));
  across->setValue(across->maximum());
  QApplication::processEvents();

  // A cell moved to is never left under the column: the next one to the
  // left, and the first value column.
  for (const int column : {table->columnAt(reps->width() + 1), 1}) {
    SCOPED_TRACE("column " + std::to_string(column));
    table->setCurrentCell(table->rowAt(0) + 1, column);
    EXPECT_GE(table->visualRect(table->currentIndex()).left(), reps->width());
  }
  // Nor does a cell of the column itself move the others.
  const int scrolled = across->value();
  table->setCurrentCell(3, 0);
  EXPECT_EQ(across->value(), scrolled);
}

// At its smallest every part still reads: the key whole, both plots with
// room for three scale labels, three rows of the table.
TEST_F(RepetitionsWindowTest, AtItsSmallestEveryPartReads) {
  RepetitionsWindow* window = RepairAndOpen("run.csv");
  ASSERT_NE(window, nullptr);
  const int menu = window->menuBar()->sizeHint().height();
  EXPECT_EQ(window->minimumSize(),
            QSize(test::kExpectedRepetitionsMinWidth, test::kExpectedRepetitionsMinHeight + menu));
  window->resize(100, 100);
  QApplication::processEvents();
  EXPECT_EQ(window->size(), window->minimumSize());
  const int line = window->fontMetrics().height();
  for (const TimePlot* plot : {window->LeftPlot, window->RightPlot}) {
    EXPECT_GE(plot->PlotArea().height(), 3 * line);
  }
  const QWidget* key = window->findChild<QWidget*>(QStringLiteral("PlotLegend"));
  ASSERT_NE(key, nullptr);
  EXPECT_GE(key->width(), key->sizeHint().width());
  const QTableWidget* table = window->RepTable;
  EXPECT_GE(table->viewport()->height(), 3 * table->rowHeight(0));
}

// Ctrl+R brings the window back when it was minimized, and to the front.
TEST_F(RepetitionsWindowTest, CtrlRBringsBackAMinimizedWindow) {
  RepetitionsWindow* window = RepairAndOpen("run.csv");
  ASSERT_NE(window, nullptr);
  window->showMinimized();
  ASSERT_TRUE(window->isMinimized());
  mainForm->Repetitions1->trigger();
  EXPECT_FALSE(window->isMinimized());
  EXPECT_TRUE(window->isVisible());
}

// Tab and Shift+Tab move between the plots and the table and out of the
// table again; the plot with the focus shows it.
TEST_F(RepetitionsWindowTest, TabMovesBetweenThePlotsAndTheTable) {
  RepetitionsWindow* window = RepairAndOpen("run.csv");
  ASSERT_NE(window, nullptr);
  window->activateWindow();
  window->LeftPlot->setFocus();
  for (int i = 0; i < 200 && !window->LeftPlot->hasFocus(); ++i) {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  ASSERT_TRUE(window->LeftPlot->hasFocus());
  std::vector<QWidget*> order;
  for (int i = 0; i < 4; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    order.push_back(QApplication::focusWidget());
  }
  EXPECT_EQ(order, (std::vector<QWidget*>{window->RightPlot, window->RepTable, window->LeftPlot,
                                          window->RightPlot}));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), window->RepTable);
  QTest::keyClick(window->RepTable, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), window->RightPlot);

  const QColor highlight = window->palette().color(QPalette::Active, QPalette::Highlight);
  const auto edge = [&](TimePlot* plot) {
    return plot->grab().toImage().pixelColor(0, plot->height() / 2);
  };
  EXPECT_EQ(edge(window->RightPlot), highlight);
  EXPECT_NE(edge(window->LeftPlot), highlight);
}

// Scrolled away from the first row and column, then a run on another file:
// its table starts at the top left.
TEST_F(RepetitionsWindowTest, ANewFileStartsAtTheTopLeftOfTheTable) {
  WriteFile(dir / "many.csv", test::ManyReps(40));
  WriteFile(dir / "more.csv", test::ManyReps(45));
  RepetitionsWindow* window = RepairAndOpen("many.csv");
  ASSERT_NE(window, nullptr);
  window->resize(700, 600);
  QApplication::processEvents();
  window->RepTable->setCurrentCell(30, 7);
  QScrollBar* across = window->RepTable->horizontalScrollBar();
  QScrollBar* down = window->RepTable->verticalScrollBar();
  across->setValue(across->maximum());
  down->setValue(down->maximum());
  ASSERT_GT(across->value(), 0);
  ASSERT_GT(down->value(), 0);

  Repair("more.csv");
  QApplication::processEvents();
  ASSERT_EQ(window->RepTable->rowCount(), 45);
  EXPECT_EQ(across->value(), 0);
  EXPECT_EQ(down->value(), 0);
  EXPECT_EQ(window->RepColumn->verticalScrollBar()->value(), 0);
  EXPECT_TRUE(window->RepTable->selectedItems().isEmpty());
}

// The file of the report's own test of missing entries: rows 1 and 2 are
// written with no rep line, row 3 has a rep line but no row written, row 4
// neither, row 5 a rep line only. Only values are ever marked, never "-".
TEST_F(RepetitionsWindowTest, ADashIsNeverColoured) {
  WriteFile(dir / "gaps.csv", test::kGapsSource);
  RepetitionsWindow* window = RepairAndOpen("gaps.csv");
  ASSERT_NE(window, nullptr);
  const QTableWidget* table = window->RepTable;
  ASSERT_EQ(table->rowCount(), test::kExpectedGapsRows);
  int dashes = 0;
  for (int row = 0; row < table->rowCount(); ++row) {
    for (int column = 1; column < table->columnCount(); ++column) {
      const QTableWidgetItem* item = table->item(row, column);
      if (item->text() != "-") continue;
      SCOPED_TRACE("row " + std::to_string(row) + " column " + std::to_string(column));
      EXPECT_EQ(item->background().style(), Qt::NoBrush);
      EXPECT_FALSE(item->font().bold());
      EXPECT_EQ(item->foreground().color(), ToQColor(test::kExpectedMissingColor));
      EXPECT_EQ(item->toolTip().toStdString(),
                column % 2 == 0 ? test::kExpectedNoRowNote : test::kExpectedNoRepLineNote);
      ++dashes;
    }
  }
  EXPECT_EQ(dashes, test::kExpectedGapsDashes);
  // The values beside them: a recomputed one the source lacked is green and
  // bold, a source one the corrected file lacks red.
  const auto col = &RepetitionsWindow::ValueColumn;
  const QTableWidgetItem* added = table->item(0, col(Side::Left, ReportField::Power, true));
  EXPECT_EQ(added->text(), "70.0");
  EXPECT_NE(added->background().style(), Qt::NoBrush);
  EXPECT_TRUE(added->font().bold());
  const QTableWidgetItem* dropped = table->item(2, col(Side::Left, ReportField::Power, false));
  EXPECT_EQ(dropped->text(), "30.0");
  EXPECT_NE(dropped->background().style(), Qt::NoBrush);
}

// The first sample lies 0.4 ms after a whole second, the time the plots
// count from: the time axis still starts at 0 and labels it.
TEST_F(RepetitionsWindowTest, TheTimeAxisLabelsItsOrigin) {
  WriteFile(dir / "late.csv",
            "Key Number\r\n2\r\n3\r\n4\r\n5\r\n0\r\nheader\r\n"
            "1608336000.0004, 1, 0.1, 1, 10, 1, 0.1, 1, 10\r\n"
            "1608336003.5004, 1, 0.5, 1, 90, 1, 0.4, 1, 80\r\n"
            "1608336007.0004, 1, 0.1, 1, 10, 1, 0.1, 1, 10\r\n");
  RepetitionsWindow* window = RepairAndOpen("late.csv");
  ASSERT_NE(window, nullptr);
  window->resize(900, 700);
  QApplication::processEvents();
  for (TimePlot* plot : {window->LeftPlot, window->RightPlot}) {
    SCOPED_TRACE(plot->objectName().toStdString());
    EXPECT_NEAR(plot->Curves()[0].X.front(), 0.0004, 1e-6);
    EXPECT_EQ(plot->FullMinX(), 0);
    const auto labels = plot->TimeLabels();
    ASSERT_GE(labels.size(), 2u);
    EXPECT_EQ(labels.front().first, plot->PlotArea().left());
    EXPECT_EQ(labels.front().second.toDouble(), 0.0) << labels.front().second.toStdString();
  }
}

// "Units,N m m/s W m/s2" in the header, as in examples/sample.csv: the scales
// and the table's columns name them.
TEST_F(RepetitionsWindowTest, TheFilesUnitsNameTheScalesAndColumns) {
  std::string source = kSource;
  source.replace(source.find("Header four"), 11, "Sample Rate,50 Hz,Units,N m m/s W m/s2");
  WriteFile(dir / "units.csv", source);
  RepetitionsWindow* window = RepairAndOpen("units.csv");
  ASSERT_NE(window, nullptr);
  for (TimePlot* plot : {window->LeftPlot, window->RightPlot}) {
    EXPECT_EQ(plot->Curves()[0].Name, "Position (m)");
    EXPECT_EQ(plot->Curves()[1].Name, "Power (W)");
  }
  const QTableWidget* table = window->RepTable;
  EXPECT_EQ(table->horizontalHeaderItem(1)->text(), "Left power (W)\nsource");
  EXPECT_EQ(table->horizontalHeaderItem(4)->text(), "Left position (m)\nrecomputed");
  EXPECT_EQ(table->horizontalHeaderItem(5)->text(), "Left velocity (m/s)\nsource");
  EXPECT_EQ(table->horizontalHeaderItem(8)->text(), "Left force (N)\nrecomputed");
  EXPECT_EQ(table->horizontalHeaderItem(20)->text(), "Right time (s)\nrecomputed");

  // The next file gives none: none are shown.
  Repair("run.csv");
  EXPECT_EQ(window->LeftPlot->Curves()[1].Name, "Power");
  EXPECT_EQ(table->horizontalHeaderItem(1)->text(), "Left power\nsource");
}

void ExpectRange(const TimePlot* plot, int axis, double lo, double hi) {
  SCOPED_TRACE(plot->objectName().toStdString() + " scale " + std::to_string(axis));
  EXPECT_NEAR(plot->RangeY(axis).first, lo, 1e-9);
  EXPECT_NEAR(plot->RangeY(axis).second, hi, 1e-9);
}

// The fixture's powers: left -125..450, right 0..360; positions 0..0.3 on
// both sides. Shared, a scale spans both sides' data with 5 % of it either
// side: -153.75..478.75; the right side's own is -18..378.
TEST_F(RepetitionsWindowTest, BothSidesShareEachScaleUnlessAskedNotTo) {
  RepetitionsWindow* window = RepairAndOpen("run.csv");
  ASSERT_NE(window, nullptr);
  TimePlot* left = window->LeftPlot;
  TimePlot* right = window->RightPlot;
  EXPECT_FALSE(window->EachSideOwnScale1->isChecked());
  EXPECT_EQ(window->EachSideOwnScale1->shortcut(), QKeySequence(QStringLiteral("Ctrl+E")));
  for (const TimePlot* plot : {left, right}) {
    ExpectRange(plot, 0, -0.015, 0.315);
    ExpectRange(plot, 1, -153.75, 478.75);
  }
  // Each side on its own scale, from the keyboard, for this file and the next.
  window->activateWindow();
  // It counts as active as soon as the main window, its parent, is: wait
  // until it is the active window itself, which its shortcuts need.
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == window; }));
  QTest::keyClick(window, Qt::Key_E, Qt::ControlModifier);
  EXPECT_TRUE(window->EachSideOwnScale1->isChecked());
  ExpectRange(left, 1, -153.75, 478.75);
  ExpectRange(right, 1, -18, 378);
  Repair("run.csv");
  ExpectRange(right, 1, -18, 378);
  window->EachSideOwnScale1->trigger();
  ExpectRange(right, 1, -153.75, 478.75);
}

// Power in W on the left and kW on the right: one scale would mix them.
TEST_F(RepetitionsWindowTest, ScalesOfDifferentUnitsAreNeverShared) {
  std::string source = kSource;
  source.replace(source.find("DateTime, Left Force, and so on"), 31,
                 "DateTime, Left Power (W), Right Power (kW)");
  WriteFile(dir / "mixed.csv", source);
  RepetitionsWindow* window = RepairAndOpen("mixed.csv");
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->RightPlot->Curves()[1].Name, "Power (kW)");
  ExpectRange(window->LeftPlot, 1, -153.75, 478.75);
  ExpectRange(window->RightPlot, 1, -18, 378);
  ExpectRange(window->RightPlot, 0, -0.015, 0.315);
}

TEST_F(RepetitionsWindowTest, SaveImageWritesAPngOfThePlots) {
  auto form = MakeForm();
  form->ProcessFile(QString::fromStdString(dir / "run.csv"));
  RepetitionsWindow* window_ = OpenRepetitions(*form);
  ASSERT_NE(window_, nullptr);
  window_->resize(900, 700);
  QApplication::processEvents();
  const qreal ratio = window_->PlotArea->devicePixelRatio();
  // The plots and the window's margin round them.
  const int margin = qRound(kImageMargin * ratio);
  const QSize expected = window_->PlotArea->size() * ratio + QSize(2 * margin, 2 * margin);
  ASSERT_GT(expected.width(), 100);
  ASSERT_GT(expected.height(), 100);

  const std::string png = dir / "plots.png";
  dialogs.imageChoices.push_back(QString::fromStdString(png));
  window_->SaveImage1->trigger();
  EXPECT_THAT(dialogs.suggestedImages, ElementsAre(dir / "runFIXED-repetitions.png"));
  EXPECT_TRUE(dialogs.errors.empty());
  QImage image;
  ASSERT_TRUE(image.load(QString::fromStdString(png), "PNG"));
  EXPECT_EQ(image.size(), expected);
  // The plots, not a blank area: each side's plot as it shows on screen,
  // its power curve drawn from the plot area's first column to its last.
  const QRgb power = ToQColor(window_->LeftPlot->Curves()[1].Color).rgb() & 0xFFFFFF;
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  // The margin is the window's colour all round, the header's text kept off
  // the edge.
  const QRgb window = window_->palette().color(QPalette::Window).rgb() & 0xFFFFFF;
  for (int y = 0; y < rgb.height(); ++y) {
    for (int x = 0; x < rgb.width(); ++x) {
      const bool inMargin =
          x < margin || y < margin || x >= rgb.width() - margin || y >= rgb.height() - margin;
      if (inMargin) {
        ASSERT_EQ(rgb.pixel(x, y) & 0xFFFFFF, window) << x << "," << y;
      }
    }
  }
  for (TimePlot* plot : {window_->LeftPlot, window_->RightPlot}) {
    SCOPED_TRACE(plot->objectName().toStdString());
    const QRect at(plot->geometry().topLeft() * ratio + QPoint(margin, margin),
                   plot->size() * ratio);
    EXPECT_EQ(rgb.copy(at), plot->grab().toImage().convertToFormat(QImage::Format_RGB32));
    const QRect area = plot->PlotArea();
    const QRect pixels(at.x() + qRound(area.left() * ratio), at.y() + qRound(area.top() * ratio),
                       qRound(area.width() * ratio), qRound(area.height() * ratio));
    for (int column : {area.left(), area.right()}) {
      const int x = at.x() + qRound(column * ratio);
      bool drawn = false;
      for (int row = pixels.top(); row <= pixels.bottom() && !drawn; ++row) {
        drawn = (rgb.pixel(x, row) & 0xFFFFFF) == power;
      }
      EXPECT_TRUE(drawn) << "column " << column;
    }
  }

  // Cancelled: nothing written. A folder that does not exist: an error
  // report and no file, not even a temporary one.
  dialogs.imageChoices.push_back(std::nullopt);
  window_->SaveImage1->trigger();
  const std::string bad = dir / "missing/plots.png";
  dialogs.imageChoices.push_back(QString::fromStdString(bad));
  window_->SaveImage1->trigger();
  ASSERT_EQ(dialogs.errors.size(), 1u);
  EXPECT_THAT(dialogs.errors[0], HasSubstr("Cannot save " + bad));
  EXPECT_EQ(dir.Names(), (std::set<std::string>{"plots.png", "run.csv", "runFIXED.csv"}));
}

// A saved image names the file and carries a key to the plots; the hint
// names both buttons that pan.
TEST_F(RepetitionsWindowTest, TheImageNamesTheFileAndHasAKey) {
  auto form = MakeForm();
  form->ProcessFile(QString::fromStdString(dir / "run.csv"));
  RepetitionsWindow* window = OpenRepetitions(*form);
  ASSERT_NE(window, nullptr);
  window->resize(1000, 700);
  QApplication::processEvents();

  EXPECT_THAT(window->findChild<QLabel*>("HintLabel")->text().toStdString(),
              HasSubstr("right or middle button to pan"));
  QWidget* legend = window->findChild<QWidget*>("PlotLegend");
  ASSERT_NE(legend, nullptr);
  EXPECT_TRUE(window->PlotArea->isAncestorOf(legend));
  EXPECT_TRUE(window->PlotArea->isAncestorOf(window->PlotFileLabel));
  EXPECT_EQ(window->PlotFileLabel->text().toStdString(), "run.csv  →  runFIXED.csv");

  // Above the plots in the image: the key's peak dot and curve colours.
  const QImage image = window->PlotImage().convertToFormat(QImage::Format_RGB32);
  const int plotsTop = kImageMargin + window->LeftPlot->y();
  ASSERT_GT(plotsTop, 5);
  auto seen = [&](const QColor& colour) {
    for (int y = 0; y < plotsTop; ++y) {
      for (int x = 0; x < image.width(); ++x) {
        if ((image.pixel(x, y) & 0xffffff) == (colour.rgb() & 0xffffff)) return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(seen(TimePlot::kPeakFillColor));
  EXPECT_TRUE(seen(ToQColor(window->LeftPlot->Curves()[0].Color)));
  EXPECT_TRUE(seen(ToQColor(window->LeftPlot->Curves()[1].Color)));
}

// Under QT_SCALE_FACTOR=2 on a 1280 x 960 screen (ctest's SmallScaledScreen):
// both windows fit the screen and the plots are drawn at its pixels.
TEST(SmallScaledScreen, WindowsFitTheScreen) {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen->availableGeometry().width() >= 911 || screen->devicePixelRatio() < 2) {
    GTEST_SKIP() << "needs a screen narrower than the window at two pixels to a point";
  }
  ScopedEnv env;
  env.Set("LC_ALL", "C");
  TempDir dir;
  WriteFile(dir / "run.csv", kSource);
  FakeDialogs dialogs;
  TMainForm form(kUtc, &dialogs);
  form.show();
  const QRect room = screen->availableGeometry();
  EXPECT_LE(form.frameGeometry().width(), room.width());
  EXPECT_LE(form.frameGeometry().height(), room.height());
  form.ProcessFile(QString::fromStdString(dir / "run.csv"));
  form.Repetitions1->trigger();
  RepetitionsWindow* window = form.Repetitions();
  ASSERT_NE(window, nullptr);
  EXPECT_LE(window->frameGeometry().width(), room.width());
  EXPECT_LE(window->frameGeometry().height(), room.height());
  const QPixmap plot = window->LeftPlot->grab();
  EXPECT_EQ(plot.devicePixelRatio(), 2);
  EXPECT_EQ(plot.width(), 2 * window->LeftPlot->width());
}

TEST_F(RepetitionsWindowTest, AboutNamesTheVersion) {
  auto form = MakeForm();
  form->About1->trigger();
  ASSERT_EQ(dialogs.abouts.size(), 1u);
  EXPECT_THAT(dialogs.abouts[0],
              HasSubstr("About T310 Correx\nT310 Correx " + std::string(kVersion) + "\n"));
  EXPECT_THAT(dialogs.abouts[0], HasSubstr("MIT"));
}

// Files given on the command line run after the window is shown, in order.
TEST_F(RepetitionsWindowTest, QueuedFilesRunFromTheEventLoop) {
  WriteFile(dir / "b.csv", kSource);
  auto form = MakeForm();
  form->QueueFiles(
      {QString::fromStdString(dir / "run.csv"), QString::fromStdString(dir / "b.csv")});
  EXPECT_EQ(dir.Names().count("runFIXED.csv"), 0u);  // not before the loop runs
  QElapsedTimer waited;
  waited.start();
  while (dir.Names().count("bFIXED.csv") == 0 && waited.elapsed() < 10000) {
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  EXPECT_EQ(dir.Names().count("runFIXED.csv"), 1u);
  EXPECT_EQ(dir.Names().count("bFIXED.csv"), 1u);
  EXPECT_EQ(form->LastRepair()->SourcePath, dir / "b.csv");
}

TEST(WindowCommandLine, Parses) {
  using A = WindowCommandLine::Action;
  const struct {
    std::vector<std::string> args;
    A what;
    std::vector<std::string> files;
  } cases[] = {
      {{}, A::Run, {}},
      {{"a.csv", "/x/b.csv"}, A::Run, {"a.csv", "/x/b.csv"}},
      {{"-", "a.csv"}, A::Run, {"-", "a.csv"}},
      {{"--", "--version", "-x.csv"}, A::Run, {"--version", "-x.csv"}},
      {{"a.csv", "--version"}, A::Version, {}},
      {{"--help"}, A::Help, {}},
      {{"--bogus", "a.csv"}, A::UsageError, {}},
  };
  for (const auto& c : cases) {
    const WindowCommandLine cl = ParseWindowCommandLine(c.args);
    EXPECT_EQ(cl.What, c.what) << ::testing::PrintToString(c.args);
    EXPECT_EQ(cl.Files, c.files) << ::testing::PrintToString(c.args);
  }
  EXPECT_EQ(ParseWindowCommandLine(std::vector<std::string>{"--bogus"}).Problem,
            "unknown option '--bogus'");
  EXPECT_EQ(WindowVersionText(), "t310correx " + std::string(kVersion) + "\n");
}

}  // namespace
}  // namespace t310
