#include "main_form.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <QtTest/QTest>
#include <deque>
#include <filesystem>
#include <functional>
#include <new>
#include <set>

#include "batch_table_expectations.h"
#include "batch_table_window.h"
#include "caption_label.h"
#include "fake_dialogs.h"
#include "form_expectations.h"
#include "repetitions_window.h"
#include "run_fixture.h"
#include "scoped_env.h"
#include "test_files.h"
#include "unix_time.h"
#include "window_progress.h"

namespace t310 {
namespace {

// Timestamps shown as UTC, with "." before the milliseconds.
const TimeSettings kUtc{0, "."};

using test::FakeDialogs;
using test::kEcho1;
using test::kEchoLines;
using test::kExpectedCorrected;
using test::kSecondSource;
using test::kSource;
using test::OpenHookEnv;
using test::ReadFile;
using test::ScopedEnv;
using test::TempDir;
using test::WriteFile;
using ::testing::ElementsAre;

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
  return text;
}

std::string Text(const EchoView* box) {
  return box->Text().toStdString();
}
std::string Caption(const QLabel* label) {
  return label->text().toStdString();
}
// A menu caption as it reads, without its mnemonic's marker.
std::string Shown(const QAction* action) {
  QString text = action->text();
  text.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove('&').replace('\x01', '&');
  return text.toStdString();
}

class MainFormTest : public ::testing::Test {
 protected:
  MainFormTest() {
    // The C locale's settings unless a test asks for others before it
    // creates the window.
    env.Set("LC_ALL", "C");
  }

  std::unique_ptr<TMainForm> MakeForm(Env* fileEnv = nullptr) {
    auto form = std::make_unique<TMainForm>(kUtc, &dialogs, fileEnv);
    form->show();
    return form;
  }

  // Chooses path in the (faked) dialog and runs it through the menu command.
  void OpenThroughMenu(TMainForm& form, const std::string& path) {
    dialogs.choices.push_back(path);
    form.Open1->trigger();
  }

  ScopedEnv env;
  TempDir dir;
  FakeDialogs dialogs;
};

TEST_F(MainFormTest, StartsWithTheDeclaredLayout) {
  auto form = MakeForm();

  EXPECT_EQ(form->objectName(), "MainForm");
  EXPECT_EQ(form->windowTitle(), test::kExpectedFormCaption);
  EXPECT_EQ(form->centralWidget()->geometry().size(),
            QSize(test::kExpectedClientWidth, test::kExpectedClientHeight));
  EXPECT_EQ(form->frameGeometry().topLeft(), QPoint(0, 0));
  const Qt::WindowFlags flags = form->windowFlags();
  EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_EQ(form->palette().color(QPalette::Window), form->palette().color(QPalette::Button));
  EXPECT_EQ(form->font().family(), test::kExpectedFontFamily);
  EXPECT_EQ(form->font().pixelSize(), test::kExpectedFormFontPixels);
  EXPECT_TRUE(form->acceptDrops());

  const QLabel* labels[] = {form->NameLabel, form->RepLinesLabel, form->DataLinesLabel};
  for (int i = 0; i < 3; ++i) {
    const test::ExpectedControl& l = test::kExpectedLabels[i];
    SCOPED_TRACE(l.name);
    EXPECT_EQ(labels[i]->objectName(), l.name);
    EXPECT_EQ(Caption(labels[i]), l.caption);
    EXPECT_EQ(labels[i]->pos(), QPoint(l.x, l.y));
    EXPECT_EQ(labels[i]->font().family(), test::kExpectedFontFamily);
    EXPECT_EQ(labels[i]->font().pixelSize(), test::kExpectedLabelFontPixels);
    // Sized to the caption, whatever font stands in for Tahoma.
    EXPECT_EQ(labels[i]->size(), labels[i]->sizeHint());
  }

  EchoView* box = form->SummaryData;
  const test::ExpectedControl& b = test::kExpectedSummaryData;
  EXPECT_EQ(box->objectName(), b.name);
  EXPECT_EQ(box->geometry(), QRect(b.x, b.y, b.width, b.height));
  EXPECT_EQ(box->LineCount(), 0u);
  EXPECT_EQ(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(box->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  // A text box's sunken frame, its font, and a read-only view: typing
  // changes nothing.
  EXPECT_EQ(box->frameStyle(), QFrame::StyledPanel | QFrame::Sunken);
  EXPECT_EQ(box->font(), form->font());
  QTest::keyClicks(box, QStringLiteral("x"));
  QTest::keyClick(box, Qt::Key_Return);
  EXPECT_EQ(box->LineCount(), 0u);
  EXPECT_EQ(form->focusWidget(), box);  // first in the tab order

  // The menus every window has, then the View menu that only this one has.
  for (const test::ExpectedMenuItem& e : test::kExpectedMenuItems) {
    SCOPED_TRACE(std::string(e.menu) + " > " + e.item);
    const QAction* menuAction = nullptr;
    for (QAction* a : form->menuBar()->actions()) {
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
  }
  const QList<QAction*> menus = form->menuBar()->actions();
  ASSERT_EQ(menus.size(), 3);
  EXPECT_EQ(Shown(menus[0]), "File");
  EXPECT_EQ(Shown(menus[1]), "View");
  EXPECT_EQ(Shown(menus[2]), "Help");
  ASSERT_EQ(form->View1->actions().size(), 2);
  EXPECT_EQ(form->View1->actions()[0], form->Repetitions1);
  EXPECT_EQ(form->View1->actions()[1], form->BatchTable1);
  EXPECT_FALSE(form->Repetitions1->isEnabled());  // no run yet
  EXPECT_FALSE(form->BatchTable1->isEnabled());   // no batch yet
  ASSERT_EQ(form->Help1->actions().size(), 1);
  const QList<QAction*> items = form->File1->actions();
  ASSERT_EQ(items.size(), 5);
  EXPECT_EQ(items[0], form->Open1);
  EXPECT_EQ(items[1], form->Check1);
  EXPECT_EQ(items[2], form->CheckFolder1);
  EXPECT_EQ(items[3], form->Stop1);
  EXPECT_EQ(items[4], form->Exit1);
  EXPECT_FALSE(form->Stop1->isEnabled());  // no batch yet
  EXPECT_EQ(QKeySequence::mnemonic(form->Repetitions1->text()), QKeySequence(Qt::ALT | Qt::Key_R));
  EXPECT_EQ(QKeySequence::mnemonic(menus[1]->text()), QKeySequence(Qt::ALT | Qt::Key_V));
  // ...whose letters are not underlined: the captions read as they did.
  for (const QWidget* menu :
       {static_cast<QWidget*>(form->menuBar()), static_cast<QWidget*>(form->File1),
        static_cast<QWidget*>(form->View1), static_cast<QWidget*>(form->Help1)}) {
    EXPECT_EQ(menu->style()->styleHint(QStyle::SH_UnderlineShortcut, nullptr, menu), 0);
  }
  // Room for the labels and a few lines of the echo, however small the
  // window is made.
  EXPECT_GE(form->minimumSize().width(), 320);
  EXPECT_GE(form->minimumSize().height(), 160 + form->menuBar()->height());
  // The program's icon, built in: the tests run it uninstalled.
  EXPECT_FALSE(form->windowIcon().isNull());
  EXPECT_FALSE(form->windowIcon().pixmap(64, 64).isNull());
}

TEST_F(MainFormTest, FormCreateSettings) {
  env.Set("LC_ALL", "de_DE.UTF-8");
  if (!test::LocaleInstalled("de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
  auto form = MakeForm();

  EXPECT_EQ(form->ListSeparator(), ";");
  EXPECT_EQ(form->ScreenSettings().DecimalSeparator, ",");
  const TFormatSettings& out = form->OutputFormat();
  EXPECT_EQ(out.DecimalSeparator, ".");
  EXPECT_EQ(out.ThousandSeparator, ",");
  EXPECT_EQ(out.DateSeparator, "/");
  EXPECT_EQ(out.TimeSeparator, ":");
  EXPECT_EQ(out.ListSeparator, ",");
}

TEST_F(MainFormTest, RunsThroughTheOpenCommand) {
  for (const test::FormRunCase& c : test::FormRunCases()) {
    SCOPED_TRACE(c.name);
    TempDir folder;
    const std::string prefix = folder.str() + "/";
    for (const auto& [name, bytes] : c.files) WriteFile(folder / name, bytes);
    dialogs = FakeDialogs();
    auto form = MakeForm();

    for (const std::optional<std::string>& name : c.chosen) {
      if (name) dialogs.choices.push_back(folder / *name);
      form->Open1->trigger();
    }

    EXPECT_EQ(dialogs.chooserShown, static_cast<int>(c.chosen.size()));
    EXPECT_EQ(Text(form->SummaryData), test::WithFolder(Joined(c.echo), prefix));
    const QLabel* labels[] = {form->NameLabel, form->RepLinesLabel, form->DataLinesLabel};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(Caption(labels[i]), test::WithFolder(c.captions[i], prefix));
      EXPECT_EQ(labels[i]->size(), labels[i]->sizeHint()) << Caption(labels[i]);
    }
    std::vector<std::string> warnings;
    for (const std::string& w : c.warnings) warnings.push_back(test::WithFolder(w, prefix));
    EXPECT_EQ(dialogs.warnings, warnings);
    EXPECT_EQ(dialogs.errors, c.errors);
    EXPECT_EQ(folder.Names(), c.namesAfter);
    for (const auto& [name, bytes] : c.contentsAfter) EXPECT_EQ(ReadFile(folder / name), bytes);
    if (c.echo.size() > 5) {
      // Longer than the box shows: the newest line is in view.
      EXPECT_NE(form->SummaryData->Model().Top(), EchoPosition{});
      EXPECT_TRUE(form->SummaryData->NewestInView());
    }
  }
}

TEST_F(MainFormTest, SemicolonListSeparatorOnScreenOnly) {
  env.Set("LC_ALL", "de_DE.UTF-8");
  if (!test::LocaleInstalled("de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
  WriteFile(dir / "run.csv", kSource);
  auto form = MakeForm();

  OpenThroughMenu(*form, dir / "run.csv");

  const QStringList lines = form->SummaryData->Text().split('\n');
  ASSERT_EQ(lines.size(), static_cast<qsizetype>(kEchoLines.size()));
  // Decimal commas and the locale's short date; the timestamp's fraction
  // follows the system decimal separator the time module was given.
  EXPECT_EQ(lines[4].toStdString(), test::kSemicolonEcho1);
  EXPECT_EQ(ReadFile(dir / "runFIXED.csv"), kExpectedCorrected);
}

TEST_F(MainFormTest, LocaleChangeRereadsScreenSettingsButKeepsTheListSeparator) {
  env.Set("LC_ALL", "de_DE.UTF-8");
  if (!test::LocaleInstalled("de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
  WriteFile(dir / "run.csv", kSource);
  auto form = MakeForm();

  env.Set("LC_ALL", "C");
  QEvent change(QEvent::LocaleChange);
  QApplication::sendEvent(form.get(), &change);
  OpenThroughMenu(*form, dir / "run.csv");

  const QStringList lines = form->SummaryData->Text().split('\n');
  ASSERT_GT(lines.size(), 4);
  std::string expected = kEcho1;
  for (std::size_t at = expected.find(", "); at != std::string::npos;
       at = expected.find(", ", at + 2)) {
    expected[at] = ';';
  }
  EXPECT_EQ(lines[4].toStdString(), expected);
  EXPECT_EQ(form->ListSeparator(), ";");
}

// Files dropped on the window, as a file manager sends them.
std::unique_ptr<QMimeData> DroppedFiles(const std::vector<std::string>& paths) {
  auto mime = std::make_unique<QMimeData>();
  QList<QUrl> urls;
  for (const std::string& p : paths) urls.append(QUrl::fromLocalFile(QString::fromStdString(p)));
  mime->setUrls(urls);
  return mime;
}

bool DragAccepted(TMainForm& form, const QMimeData* mime) {
  QDragEnterEvent enter(QPoint(100, 150), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
  enter.setAccepted(false);
  QApplication::sendEvent(&form, &enter);
  return enter.isAccepted();
}

// Lets the event loop run until condition holds (the drop starts its runs
// from the loop).
bool ProcessEventsUntil(const std::function<bool()>& condition) {
  QElapsedTimer waited;
  waited.start();
  while (!condition()) {
    if (waited.elapsed() > 10000) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  return true;
}

TEST_F(MainFormTest, DroppedFilesRunOneAfterAnother) {
  WriteFile(dir / "a.csv", kSource);
  WriteFile(dir / "b.CSV", kSecondSource);
  WriteFile(dir / "notes.txt", kSource);
  auto form = MakeForm();

  EXPECT_FALSE(DragAccepted(*form, DroppedFiles({dir / "notes.txt"}).get()));
  EXPECT_TRUE(DragAccepted(*form, DroppedFiles({dir.str()}).get()));  // a folder
  const auto mime = DroppedFiles({dir / "a.csv", dir / "notes.txt", dir / "b.CSV"});
  ASSERT_TRUE(DragAccepted(*form, mime.get()));
  QDropEvent drop(QPointF(100, 150), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(form.get(), &drop);
  EXPECT_TRUE(drop.isAccepted());

  ASSERT_TRUE(ProcessEventsUntil([&] { return dir.Names().count("bFIXED.csv") == 1; }));
  ASSERT_TRUE(ProcessEventsUntil([&] { return !form->Controller().Busy(); }));
  EXPECT_EQ(ReadFile(dir / "aFIXED.csv"), kExpectedCorrected);
  // Two files dropped together are a batch: each file's echo begins with
  // its line, and its summary ends the text.
  const QStringList lines = form->SummaryData->Text().split('\n');
  ASSERT_EQ(lines.size(), static_cast<qsizetype>(1 + kEchoLines.size() + 1 + 8 + 1));
  EXPECT_EQ(lines[0].toStdString(), "File 1 of 2: " + dir / "a.csv");
  EXPECT_EQ(lines[1 + kEchoLines.size()].toStdString(), "File 2 of 2: " + dir / "b.CSV");
  EXPECT_EQ(lines[2 + kEchoLines.size()], "Key Number,2");
  EXPECT_EQ(lines[lines.size() - 2], "Done");
  EXPECT_TRUE(lines.back().startsWith("2 files: ")) << lines.back().toStdString();
  EXPECT_TRUE(lines.back().endsWith(", 0 refused, 0 failed")) << lines.back().toStdString();
  EXPECT_TRUE(dialogs.warnings.empty());
  EXPECT_EQ(Caption(form->NameLabel), "Current Source File = " + dir / "b.CSV");
  EXPECT_EQ(dialogs.chooserShown, 0);
  EXPECT_FALSE(dir.Names().count("notesFIXED.txt"));
}

TEST_F(MainFormTest, HeaderReadFailureGoesToTheErrorReport) {
  WriteFile(dir / "run.csv", kSource);
  test::FailingRunEnv files(dir / "run.csv", test::FailTheHeaderRead);
  auto form = MakeForm(files.env());

  OpenThroughMenu(*form, dir / "run.csv");

  EXPECT_THAT(dialogs.errors, ElementsAre(test::kHeaderFailureReport));
  EXPECT_TRUE(dialogs.warnings.empty());
  EXPECT_EQ(Text(form->SummaryData), std::string(test::kHeaderFailureEcho) + "\nFailed: " +
                                         dir / "run.csv" + ": " + test::kHeaderFailureReport);
  EXPECT_EQ(dir.Names(), (std::set<std::string>{"run.csv"}));
  EXPECT_EQ(files.NamesBeside(dir / "run.csv"), (std::set<std::string>{"run.csv"}));
  EXPECT_FALSE(form->Running());
}

TEST_F(MainFormTest, AnExceptionFromTheRunIsReportedAndTheWindowCarriesOn) {
  WriteFile(dir / "run.csv", kSource);
  test::FailingRunEnv files(dir / "run.csv", test::ThrowOnceOpen(std::bad_alloc()));
  auto form = MakeForm(files.env());

  OpenThroughMenu(*form, dir / "run.csv");

  EXPECT_THAT(dialogs.errors, ElementsAre(test::kOutOfMemoryReport));
  EXPECT_EQ(form->LastResult().Outcome, RunOutcome::Failed);
  EXPECT_FALSE(form->Running());
  EXPECT_TRUE(form->Open1->isEnabled());
  EXPECT_TRUE(form->Exit1->isEnabled());
  EXPECT_EQ(dir.Names(), (std::set<std::string>{"run.csv"}));
}

TEST_F(MainFormTest, NoSecondCommandWhileARunIsInProgress) {
  WriteFile(dir / "runFIXED.csv", kSource);
  WriteFile(dir / "other.csv", kSource);
  auto form = MakeForm();
  bool checked = false;
  dialogs.onBox = [&] {
    // The warning box of the first run is open.
    checked = true;
    EXPECT_TRUE(form->Running());
    EXPECT_FALSE(form->Open1->isEnabled());
    form->ProcessFile(QString::fromStdString(dir / "other.csv"));
    form->Open1Click();
  };

  OpenThroughMenu(*form, dir / "runFIXED.csv");

  EXPECT_TRUE(checked);
  EXPECT_EQ(dialogs.warnings.size(), 1u);
  EXPECT_EQ(dialogs.chooserShown, 1);
  EXPECT_FALSE(dir.Names().count("otherFIXED.csv"));
  EXPECT_TRUE(form->Open1->isEnabled());
  EXPECT_TRUE(form->isVisible());
}

// Runs the event loop as the program does until it is told to end, or fails
// after 10 s; start runs first.
bool RunsUntilTheProgramEnds(const std::function<void()>& start) {
  bool timedOut = false;
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [&] {
    timedOut = true;
    QApplication::exit(1);
  });
  guard.start(10000);
  QTimer::singleShot(0, &guard, start);
  const int status = QApplication::exec();
  return !timedOut && status == 0;
}

// A close asked for while a run's box is open (the window's close button,
// Ctrl+Q): the run goes on to its end, then the program ends with nothing of
// it left on screen.
TEST_F(MainFormTest, ACloseDuringARunEndsTheProgramWhenTheRunEnds) {
  WriteFile(dir / "run.csv", kSource);
  auto form = MakeForm();
  form->ProcessFile(QString::fromStdString(dir / "run.csv"));
  form->Repetitions1->trigger();
  RepetitionsWindow* repetitions = form->Repetitions();
  ASSERT_NE(repetitions, nullptr);
  bool ignoredWhileRunning = false;
  dialogs.onBox = [&] {
    QCloseEvent close;
    QApplication::sendEvent(form.get(), &close);
    ignoredWhileRunning = !close.isAccepted() && form->isVisible();
    form->Exit1->trigger();
    EXPECT_TRUE(form->isVisible());
  };

  // The corrected file is refused as a source: the run shows a box.
  EXPECT_TRUE(RunsUntilTheProgramEnds([&] { OpenThroughMenu(*form, dir / "runFIXED.csv"); }));

  EXPECT_TRUE(ignoredWhileRunning);
  EXPECT_EQ(dialogs.warnings.size(), 1u);
  EXPECT_FALSE(form->Running());
  EXPECT_FALSE(form->isVisible());
  EXPECT_FALSE(repetitions->isVisible());
}

// A close that reaches the window once its run is over ends the program even
// with a menu of it open.
TEST_F(MainFormTest, ClosingEndsTheProgramWithAMenuOpen) {
  auto form = MakeForm();
  EXPECT_TRUE(RunsUntilTheProgramEnds([&] {
    form->File1->popup(form->mapToGlobal(QPoint(0, 0)));
    form->close();
  }));
  EXPECT_FALSE(form->isVisible());
}

// A name that is not valid UTF-8 (Latin-1 "ü"): a file manager sends its
// bytes percent-escaped, and they must reach the engine unchanged.
TEST_F(MainFormTest, ADroppedNameThatIsNotUtf8IsRepaired) {
  WriteFile(dir / "M\xfcller_crlf.csv", kSource);
  auto form = MakeForm();
  auto mime = std::make_unique<QMimeData>();
  mime->setData(QStringLiteral("text/uri-list"),
                QUrl::fromLocalFile(QString::fromStdString(dir.str())).toEncoded() +
                    "/M%FCller_crlf.csv\r\n");
  ASSERT_TRUE(DragAccepted(*form, mime.get()));
  QDropEvent drop(QPointF(100, 150), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(form.get(), &drop);

  ASSERT_TRUE(ProcessEventsUntil([&] { return !form->Running() && form->LastRepair(); }));
  EXPECT_TRUE(dialogs.warnings.empty());
  EXPECT_EQ(form->LastRepair()->SourcePath, dir / "M\xfcller_crlf.csv");
  EXPECT_EQ(ReadFile(dir / "M\xfcller_crlfFIXED.csv"), kExpectedCorrected);
}

// What a widget and its children painted, as the union of their paint
// events' regions in the widget's coordinates.
class PaintLog : public QObject {
 public:
  explicit PaintLog(QWidget* widget) : widget_(widget) {
    widget->installEventFilter(this);
    for (QWidget* child : widget->findChildren<QWidget*>()) child->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      auto* w = static_cast<QWidget*>(watched);
      region += static_cast<QPaintEvent*>(event)->region().translated(w->mapTo(widget_, QPoint()));
    }
    return false;
  }
  QRegion region;

 private:
  QWidget* widget_;
};

// The closed dialog's place is painted over before the run holds the event
// loop: the whole window is painted once the dialog has closed, before the
// file is opened.
TEST_F(MainFormTest, TheWholeWindowIsPaintedBeforeARun) {
  WriteFile(dir / "run.csv", kSource);
  OpenHookEnv fileEnv;
  auto form = MakeForm(&fileEnv);
  QApplication::processEvents();
  PaintLog log(form->centralWidget());
  QRegion paintedBeforeTheRun;
  dialogs.onChoose = [&] { log.region = QRegion(); };
  fileEnv.onOpen = [&] { paintedBeforeTheRun = log.region; };

  OpenThroughMenu(*form, dir / "run.csv");

  // All of it, but for the text box's lines: Qt repaints them from the
  // window's store of its pixels, which the repaint puts on the screen with
  // the rest.
  const QWidget* lines = form->SummaryData->viewport();
  const QRegion missing = QRegion(form->centralWidget()->rect()) - paintedBeforeTheRun -
                          QRect(lines->mapTo(form->centralWidget(), QPoint()), lines->size());
  EXPECT_TRUE(missing.isEmpty());
}

TEST_F(MainFormTest, ASelectionDoesNotSpreadIntoTheNextRun) {
  WriteFile(dir / "a.csv", kSource);
  WriteFile(dir / "b.csv", kSecondSource);
  auto form = MakeForm();
  OpenThroughMenu(*form, dir / "a.csv");
  form->SummaryData->SelectAll();
  const QString selected = form->SummaryData->SelectedText();
  ASSERT_EQ(selected, QString::fromStdString(Joined(kEchoLines)));

  OpenThroughMenu(*form, dir / "b.csv");

  EXPECT_EQ(form->SummaryData->SelectedText(), selected);
  EXPECT_THAT(Text(form->SummaryData), ::testing::EndsWith("\nDone\nKey Number,2\nSecond\nthree\n"
                                                           "four\n" +
                                                           std::string(kEcho1) +
                                                           "\n1608336000.00, 1, 0.5, 1, 10, 1, "
                                                           "0.5, 1, 10\n1608336000.01, 1, 0.2, 1, "
                                                           "10, 1, 0.2, 1, 10\nDone"));
  EXPECT_TRUE(form->SummaryData->NewestInView());
}

TEST_F(MainFormTest, ALongPathIsElidedInTheMiddleKeepingTheFileName) {
  const std::string folder = dir / std::string(120, 'd');
  std::filesystem::create_directories(folder);
  const std::string source = folder + "/long_run.csv";
  WriteFile(source, kSource);
  auto form = MakeForm();
  form->ProcessFile(source);

  const QString caption = QString::fromStdString("Current Source File = " + source);
  CaptionLabel* name = form->NameLabel;
  EXPECT_EQ(name->Caption(), caption);
  const QString shown = name->text();
  EXPECT_TRUE(shown.startsWith(QStringLiteral("Current Source File = /"))) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith(QStringLiteral("/long_run.csv"))) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
  EXPECT_LE(name->geometry().right(), form->SummaryData->geometry().right());
  EXPECT_EQ(name->size(), name->sizeHint());
  EXPECT_EQ(name->toolTip(), caption);

  // Wide enough for all of it: the whole caption, no tooltip.
  form->resize(name->fontMetrics().horizontalAdvance(caption) + 100, form->height());
  EXPECT_EQ(name->text(), caption);
  EXPECT_TRUE(name->toolTip().isEmpty());
}

// Whether shown is caption with whole folders left out of the middle of its
// path for one "…", its words and file name whole.
bool LosesWholeFoldersOnly(const QString& shown, const QString& caption) {
  const QStringList all = caption.split('/');
  const QStringList part = shown.split('/');
  if (part.size() < 2 || part.front() != all.front() || part.back() != all.back()) return false;
  const qsizetype gap = part.indexOf(QString(QChar(0x2026)));
  if (gap < 0) return part == all;
  const qsizetype right = part.size() - gap - 1;
  return part.mid(0, gap) == all.mid(0, gap) && part.mid(gap + 1) == all.mid(all.size() - right);
}

// A path too long for the label, at the window's first width and at its
// smallest: the caption's words and the file name stay whole, whole folders
// go from the middle, and the label stops short of the text box's edge.
TEST_F(MainFormTest, ALongPathLosesWholeFoldersKeepingTheWordsAndTheFileName) {
  const std::string folder = dir /
                             "archive_copy_for_review/measurements_of_the_left_and_right_side/"
                             "session_2020_12_19_morning/second_attempt";
  std::filesystem::create_directories(folder);
  const std::string source = folder + "/realistic.csv";
  WriteFile(source, kSource);
  auto form = MakeForm();
  form->ProcessFile(source);
  CaptionLabel* name = form->NameLabel;
  const QString caption = QString::fromStdString("Current Source File = " + source);
  ASSERT_EQ(name->Caption(), caption);

  for (const QSize size : {form->size(), QSize(1, 1)}) {
    form->resize(size);
    const QString shown = name->text();
    SCOPED_TRACE(shown.toStdString());
    EXPECT_NE(shown, caption);
    EXPECT_TRUE(LosesWholeFoldersOnly(shown, caption));
    EXPECT_LE(name->geometry().right(), form->SummaryData->geometry().right());
    EXPECT_EQ(name->toolTip(), caption);
  }
}

TEST(CaptionLabelTest, ElidesTheFoldersBeforeTheFileName) {
  const QFontMetrics fm(QApplication::font());
  const QString caption = QStringLiteral("Current Source File = /home/user/") + QString(60, 'x') +
                          QStringLiteral("/data/run.csv");
  const int full = fm.horizontalAdvance(caption);
  EXPECT_EQ(ElidedCaption(fm, caption, full), caption);
  for (int width : {full - 1, full / 2,
                    fm.horizontalAdvance(QStringLiteral("Current Source File = /…/run.csv")) + 2}) {
    const QString shown = ElidedCaption(fm, caption, width);
    SCOPED_TRACE(shown.toStdString());
    EXPECT_LE(fm.horizontalAdvance(shown), width);
    EXPECT_TRUE(shown.endsWith(QStringLiteral("/run.csv")));
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Current")));
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
  }
  // Too narrow even for the file name: the whole caption is elided.
  const QString narrow =
      ElidedCaption(fm, caption, fm.horizontalAdvance(QStringLiteral("run.csv")));
  EXPECT_LE(fm.horizontalAdvance(narrow), fm.horizontalAdvance(QStringLiteral("run.csv")));
}

TEST_F(MainFormTest, TheTextBoxFollowsTheWindowsSize) {
  WriteFile(dir / "run.csv", kSource);
  auto form = MakeForm();
  const QWidget* client = form->centralWidget();
  EchoView* box = form->SummaryData;

  form->resize(1200, 600);
  EXPECT_EQ(client->size(), QSize(1200, 600 - form->menuBar()->height()));
  EXPECT_EQ(box->geometry(), QRect(0, 92, client->width() - 2, client->height() - 96));

  // As small as it goes: the minimum size keeps a few lines of the echo, the
  // last one "Done".
  form->resize(1, 1);
  EXPECT_EQ(form->size(), form->minimumSize());
  EXPECT_EQ(box->geometry(), QRect(0, 92, client->width() - 2, client->height() - 96));
  OpenThroughMenu(*form, dir / "run.csv");
  EXPECT_GE(box->viewport()->height(), 3 * box->fontMetrics().lineSpacing());
  const std::size_t last = box->LineCount() - 1;
  EXPECT_EQ(box->Model().DisplayText(last), "Done");
  const QRect lastRect = box->RectOf({last, 0});
  EXPECT_FALSE(lastRect.isEmpty());
  EXPECT_GE(lastRect.top(), 0);
  EXPECT_LE(lastRect.bottom(), box->viewport()->height());
}

// After a resize the view keeps the newest line fully in view at the bottom
// (sample.csv's echo wraps anew at each width), unless the user had scrolled
// away from it: then they keep their place.
TEST_F(MainFormTest, TheNewestLineStaysInViewThroughResizes) {
  std::filesystem::copy_file(T310_TEST_DATA_DIR "/../../examples/sample.csv", dir / "sample.csv");
  auto form = MakeForm();
  EchoView* box = form->SummaryData;
  const QSize normal = form->size();
  OpenThroughMenu(*form, dir / "sample.csv");
  const std::size_t last = box->LineCount() - 1;
  ASSERT_EQ(box->Model().DisplayText(last), "Done");
  const auto newestFullyInView = [&] {
    const QRect line = box->RectOf({last, 4});
    return !line.isEmpty() && line.top() >= 0 && line.bottom() < box->viewport()->height();
  };
  ASSERT_TRUE(newestFullyInView());

  for (const QSize size : {QSize(100, 100), normal, QSize(1200, 700), QSize(400, 300), normal}) {
    form->resize(size);
    QApplication::processEvents();
    EXPECT_TRUE(newestFullyInView()) << size.width() << " x " << size.height();
  }

  // The user scrolls up, with the wheel or a page at a time: the same line
  // stays at the top through a resize that keeps the width, and the newest
  // line stays out of view through any. Back at the end, the view follows it
  // again.
  const std::function<void()> scrolls[] = {
      [&] {
        QWheelEvent wheel(QPointF(50, 20), box->viewport()->mapToGlobal(QPointF(50, 20)), QPoint(),
                          QPoint(0, 3 * 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(box->viewport(), &wheel);
      },
      [&] { QTest::keyClick(box, Qt::Key_PageUp); },
  };
  for (const auto& scrollUp : scrolls) {
    form->resize(normal);
    QApplication::processEvents();
    ASSERT_TRUE(newestFullyInView());
    scrollUp();
    const EchoPosition top = box->Model().Top();
    ASSERT_FALSE(newestFullyInView());
    form->resize(normal.width(), normal.height() + 40);
    QApplication::processEvents();
    EXPECT_EQ(box->Model().Top(), top);
    for (const QSize size : {QSize(100, 100), normal}) {
      form->resize(size);
      QApplication::processEvents();
      EXPECT_FALSE(newestFullyInView()) << size.width() << " x " << size.height();
    }
    QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
    form->resize(QSize(100, 100));
    QApplication::processEvents();
    EXPECT_TRUE(newestFullyInView());
  }
}

// What the platform has of the window's pixels: only what was painted and
// put on the screen (nothing before the window's first paint).
QImage OnScreen(QWidget& window) {
  return window.screen()->grabWindow(window.winId()).toImage();
}

// How many colours the pixels of area have: 0 for none, 1 where nothing is
// drawn on a plain background.
int ColoursIn(const QImage& image, const QRect& area) {
  std::set<QRgb> colours;
  const QRect inside = area & image.rect();
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    for (int x = inside.left(); x <= inside.right(); ++x) colours.insert(image.pixel(x, y));
  }
  return static_cast<int>(colours.size());
}

QRect AreaIn(const QWidget& window, const QWidget& part) {
  return QRect(part.mapTo(&window, QPoint()), part.size());
}

// Files given on the command line run only once the window is on the screen:
// when the first is opened, its menu and labels have been painted there, and
// when the second is, the first one's echo.
// The Qt window and its batch window for the shared batch table checks.
class QtBatchDriver final : public test::BatchWindowDriver {
 public:
  QtBatchDriver(TMainForm& form) : form_(form) {}

  void Command(const std::string& caption) override {
    for (QAction* menu : form_.menuBar()->actions()) {
      for (QAction* item : menu->menu()->actions()) {
        if (t310::Shown(item) == caption) item->trigger();
      }
    }
    ASSERT_TRUE(ProcessEventsUntil([&] { return !form_.Controller().Busy(); }));
  }
  std::vector<std::string> EchoLines() override {
    std::vector<std::string> lines;
    if (form_.SummaryData->LineCount() == 0) return lines;
    for (const QString& line : form_.SummaryData->Text().split('\n')) {
      lines.push_back(line.toStdString());
    }
    return lines;
  }
  bool Shown() override { return Window() != nullptr && Window()->isVisible(); }
  std::string Title() override { return Window()->windowTitle().toStdString(); }
  std::vector<std::string> ColumnTitles() override {
    std::vector<std::string> titles;
    for (int c = 0; c < Window()->Model->columnCount(); ++c) {
      titles.push_back(
          Window()->Model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().toStdString());
    }
    return titles;
  }
  std::vector<std::vector<std::string>> Rows() override {
    const BatchTableModel& model = *Window()->Model;
    std::vector<std::vector<std::string>> rows;
    for (int r = 0; r < model.rowCount(); ++r) {
      std::vector<std::string> row;
      for (int c = 0; c < model.columnCount(); ++c) {
        row.push_back(model.data(model.index(r, c), Qt::DisplayRole).toString().toStdString());
      }
      rows.push_back(row);
    }
    return rows;
  }
  std::vector<std::string> Summary() override {
    std::vector<std::string> lines;
    for (const QString& line : Window()->SummaryLabel->text().split('\n')) {
      lines.push_back(line.toStdString());
    }
    return lines;
  }
  bool BarsShown() override { return Window()->FilesBar->isVisibleTo(Window()); }
  int FilesDone() override { return Window()->FilesBar->value(); }
  std::string FileLine() override { return Window()->FileLabel->text().toStdString(); }
  void ClickColumn(int column) override {
    QHeaderView* header = Window()->Table->horizontalHeader();
    const QPoint at(header->sectionViewportPosition(column) + 4, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  }
  void ShowOnlyChanges(bool only) override {
    if (Window()->OnlyChanges->isChecked() != only) {
      QTest::mouseClick(Window()->OnlyChanges, Qt::LeftButton, Qt::NoModifier,
                        QPoint(4, Window()->OnlyChanges->height() / 2));
    }
  }
  void Select(const std::vector<int>& places) override {
    QTableView* table = Window()->Table;
    table->clearSelection();
    for (const int place : places) {
      table->selectionModel()->select(Window()->Model->index(place, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    table->selectionModel()->setCurrentIndex(Window()->Model->index(places.front(), 0),
                                             QItemSelectionModel::NoUpdate);
  }
  std::string Copy() override {
    QApplication::clipboard()->clear();
    Window()->Copy1->trigger();
    return QApplication::clipboard()->text().toStdString();
  }
  void SaveTable() override { Window()->SaveTable1->trigger(); }
  void OpenRow(int place) override {
    QTableView* table = Window()->Table;
    table->setCurrentIndex(Window()->Model->index(place, 0));
    QTest::keyClick(table, Qt::Key_Return);
  }
  std::string RepetitionsTitle() override {
    return form_.Repetitions() != nullptr ? form_.Repetitions()->windowTitle().toStdString() : "";
  }
  std::string RepetitionsSummary() override {
    return form_.Repetitions() != nullptr ? form_.Repetitions()->SummaryLabel->text().toStdString()
                                          : "";
  }

 private:
  BatchTableWindow* Window() { return form_.BatchTable(); }

  TMainForm& form_;
};

std::vector<std::string> Lines(TMainForm& form) {
  return QtBatchDriver(form).EchoLines();
}

// The text box's budget across a batch: the oldest runs' echo goes whole,
// one line says so, and the user's place and selection stay on their text
// until it goes (form_expectations.h).
TEST_F(MainFormTest, TheTextBoxKeepsItsBudgetAndTheUsersPlaceAcrossABatch) {
  std::vector<std::string> files;
  for (const std::string& name : test::kBudgetBatchFiles) {
    WriteFile(dir / name, kSource);
    files.push_back(dir / name);
  }
  OpenHookEnv fileEnv;
  auto form = MakeForm(&fileEnv);
  EchoModel& echo = form->SummaryData->Model();
  echo.SetBudget(test::kTwoRunsBudget);
  int opened = 0;
  std::string asDOpens;
  EchoPosition top;
  std::string selected;
  bool follows = true;
  fileEnv.onOpen = [&] {
    ++opened;
    if (opened == 3) test::PlaceTheUser(echo);
    if (opened == 4) {
      asDOpens = Text(form->SummaryData);
      top = echo.Top();
      selected = echo.SelectedText();
      follows = echo.FollowsNewest();
    }
  };
  dialogs.choiceLists.push_back(files);
  form->Open1->trigger();
  ASSERT_TRUE(ProcessEventsUntil([&] { return !form->Controller().Busy(); }));

  EXPECT_EQ(asDOpens, Joined(test::BudgetEchoAsDOpens(files)));
  EXPECT_EQ(top, (EchoPosition{test::kPlacedLine - test::kBatchRunLines + 1, 0}));
  EXPECT_EQ(selected, test::kPlacedSelection);
  EXPECT_FALSE(follows);
  EXPECT_EQ(Text(form->SummaryData), Joined(test::BudgetEchoAfterTheBatch(files)));
  EXPECT_EQ(echo.Top(), (EchoPosition{}));
  EXPECT_FALSE(echo.HasSelection());
  EXPECT_FALSE(echo.FollowsNewest());
  // The next Open is the user's own: back at the newest line (c.csv's echo
  // goes).
  WriteFile(dir / "e.csv", kSource);
  OpenThroughMenu(*form, dir / "e.csv");
  EXPECT_TRUE(form->SummaryData->NewestInView());
  EXPECT_EQ(echo.DisplayText(0), test::kThreeRunsDropped);
}

// A folder dropped on the window, its files dropped together, or chosen
// together in Open: a batch. Its files run one after another with "file n of
// 5" in the title, each file's echo beginning with a line naming it; the
// refused and the failed file are listed in one box at the end, and the text
// box ends with them and the summary. The batch window shows the table;
// dropped as a folder, it is checked through (batch_table_expectations.h),
// then the folder is checked without writing.
TEST_F(MainFormTest, ABatchRunsItsFilesAndEndsWithTheSummaryAndOneBox) {
  enum class How { DropTheFolder, DropTheFiles, Open };
  for (const How how : {How::DropTheFiles, How::Open, How::DropTheFolder}) {
    SCOPED_TRACE(how == How::DropTheFolder  ? "the folder dropped"
                 : how == How::DropTheFiles ? "its files dropped"
                                            : "chosen in Open");
    TempDir top;
    const std::string folder = top / "archive/";
    test::WriteBatchFolder(folder, '/');
    FakeDialogs boxes;
    OpenHookEnv fileEnv;
    TMainForm form(kUtc, &boxes, &fileEnv);
    form.show();
    std::vector<std::string> titles;
    std::vector<bool> stopEnabled;
    std::vector<test::ProgressSeen> progress;
    fileEnv.onOpen = [&] {
      titles.push_back(form.windowTitle().toStdString());
      stopEnabled.push_back(form.Stop1->isEnabled());
      EXPECT_FALSE(form.Open1->isEnabled());
      if (how == How::DropTheFolder) {
        QtBatchDriver during(form);
        progress.push_back(test::SeenNow(during));
      }
    };
    std::vector<std::string> files;
    for (const std::string& name : test::kBatchFolderDataFiles) files.push_back(folder + name);

    if (how == How::Open) {
      boxes.choiceLists.push_back(files);
      form.Open1->trigger();
    } else {
      std::vector<std::string> dropped = {top / "archive"};
      if (how == How::DropTheFiles) {
        dropped = files;
        dropped.insert(dropped.begin() + 2, folder + "notes.txt");
      }
      const auto mime = DroppedFiles(dropped);
      ASSERT_TRUE(DragAccepted(form, mime.get()));
      QDropEvent drop(QPointF(100, 150), Qt::CopyAction, mime.get(), Qt::LeftButton,
                      Qt::NoModifier);
      QApplication::sendEvent(&form, &drop);
      EXPECT_TRUE(drop.isAccepted());
    }
    ASSERT_TRUE(ProcessEventsUntil([&] { return !boxes.warnings.empty(); }));
    ASSERT_TRUE(ProcessEventsUntil([&] { return !form.Controller().Busy(); }));

    EXPECT_THAT(boxes.warnings, ElementsAre(test::WithFolder(test::kBatchFolderBox, folder)));
    EXPECT_TRUE(boxes.errors.empty());
    const std::vector<std::string> lines = Lines(form);
    std::vector<std::string> start;
    for (const std::string& line :
         test::BatchFolderEcho(how == How::DropTheFolder ? "" : "{dir}")) {
      start.push_back(test::WithFolder(line, folder));
    }
    ASSERT_GE(lines.size(), start.size() + 3);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + start.size()), start);
    std::vector<std::string> end;
    for (const std::string& line : test::kBatchFolderEnd) {
      end.push_back(test::WithFolder(line, folder));
    }
    EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()), end);
    EXPECT_EQ(titles, (std::vector<std::string>{
                          test::ExpectedBatchTitle(1, 5), test::ExpectedBatchTitle(2, 5),
                          test::ExpectedBatchTitle(3, 5), test::ExpectedBatchTitle(4, 5),
                          test::ExpectedBatchTitle(5, 5)}));
    EXPECT_THAT(stopEnabled, ElementsAre(true, true, true, true, false));
    EXPECT_EQ(form.windowTitle(), test::kExpectedFormCaption);
    EXPECT_FALSE(form.Stop1->isEnabled());
    EXPECT_TRUE(form.Open1->isEnabled());
    EXPECT_TRUE(form.BatchTable1->isEnabled());
    EXPECT_EQ(ReadFile(folder + "sub/cFIXED.csv"), kExpectedCorrected);
    EXPECT_FALSE(std::filesystem::exists(folder + "bigFIXED.csv"));
    EXPECT_FALSE(std::filesystem::exists(folder + "plainFIXED.csv"));

    QtBatchDriver driver(form);
    if (how == How::DropTheFolder) {
      EXPECT_EQ(progress, test::BatchFolderProgress('/'));
      test::ExpectTheBatchTable(driver, boxes, folder, '/');
      test::ExpectACheckWritesNothing(driver, boxes, folder, '/');
    } else {
      // Files named outright show their whole paths.
      std::vector<std::vector<std::string>> rows;
      for (std::vector<std::string> row : test::BatchFolderRows("{dir}")) {
        for (std::string& cell : row) cell = test::WithFolder(cell, folder);
        rows.push_back(row);
      }
      EXPECT_EQ(driver.Rows(), rows);
    }
  }
}

TEST_F(MainFormTest, CorrectedFilesChosenWithOthersAreLeftOut) {
  auto form = MakeForm();
  QtBatchDriver driver(*form);
  test::ExpectCorrectedFilesLeftOut(driver, dialogs, dir.str() + "/");
}

// File > Stop after this file, chosen as the first file runs: it runs to its
// end, the rest of the batch is not run.
TEST_F(MainFormTest, StopDuringABatchEndsItWithWhatRan) {
  for (const char* name : {"a.csv", "b.csv", "c.csv"}) WriteFile(dir / name, kSource);
  OpenHookEnv fileEnv;
  auto form = MakeForm(&fileEnv);
  int opened = 0;
  fileEnv.onOpen = [&] {
    // Posted: it arrives once the file in hand has ended.
    if (++opened == 1) QTimer::singleShot(0, form.get(), [&] { form->Stop1->trigger(); });
  };
  form->QueueFiles(std::vector<std::string>{dir / "a.csv", dir / "b.csv", dir / "c.csv"});
  ASSERT_TRUE(ProcessEventsUntil([&] { return opened > 0 && !form->Controller().Busy(); }));

  EXPECT_EQ(opened, 1);
  EXPECT_EQ(dir.Names(), (std::set<std::string>{"a.csv", "aFIXED.csv", "b.csv", "c.csv"}));
  EXPECT_EQ(
      Text(form->SummaryData),
      Joined(test::Concatenated(test::Concatenated({"File 1 of 3: " + dir / "a.csv"}, kEchoLines),
                                {"1 file: 1 repaired, 0 already correct, 0 refused, 0 failed",
                                 "Stopped: 2 files not run"})));
  EXPECT_TRUE(dialogs.warnings.empty());
  EXPECT_FALSE(form->Stop1->isEnabled());
}

TEST_F(MainFormTest, QueuedFilesRunOnlyOnceTheWindowIsPainted) {
  WriteFile(dir / "a.csv", kSource);
  WriteFile(dir / "b.csv", kSecondSource);
  OpenHookEnv fileEnv;
  TMainForm form(kUtc, &dialogs, &fileEnv);
  std::vector<QImage> atOpen;
  fileEnv.onOpen = [&] { atOpen.push_back(OnScreen(form)); };

  // As the program starts.
  form.show();
  form.QueueFiles(std::vector<std::string>{dir / "a.csv", dir / "b.csv"});
  ASSERT_TRUE(atOpen.empty());
  ASSERT_TRUE(ProcessEventsUntil([&] { return atOpen.size() == 2 && !form.Running(); }));

  const QImage& first = atOpen[0];
  ASSERT_FALSE(first.isNull()) << "nothing was on the screen when the first run started";
  EXPECT_GT(ColoursIn(first, AreaIn(form, *form.menuBar())), 2);
  for (const QLabel* label : {form.NameLabel, form.RepLinesLabel, form.DataLinesLabel}) {
    EXPECT_GT(ColoursIn(first, AreaIn(form, *label)), 2) << Caption(label);
  }
  EXPECT_GT(ColoursIn(atOpen[1], AreaIn(form, *form.SummaryData->viewport())), 2);
  EXPECT_EQ(ReadFile(dir / "bFIXED.csv").empty(), false);
}

// A drop during a run is answered at once, as the file manager waits for
// the answer, while the run goes on; the dropped files run next, in the
// order they came. Open does nothing meanwhile. The drop arrives through the
// event loop, as a file manager's does.
TEST_F(MainFormTest, ADropDuringARunIsTakenAtOnceAndRunsNext) {
  WriteFile(dir / "a.csv", kSource);
  WriteFile(dir / "b.csv", kSecondSource);
  WriteFile(dir / "c.csv", kSource);
  OpenHookEnv fileEnv;
  auto form = MakeForm(&fileEnv);
  // Every line is a batch, after which the window answers its events.
  form->SetUpdateInterval(std::chrono::milliseconds(0));
  struct Answer {
    bool running;
    bool accepted;
  };
  std::vector<Answer> answers;
  int opened = 0;
  fileEnv.onOpen = [&] {
    if (++opened != 1) return;
    QTimer::singleShot(0, form.get(), [&] {
      for (const char* name : {"b.csv", "c.csv"}) {
        const auto mime = DroppedFiles({dir / name});
        const bool entered = DragAccepted(*form, mime.get());
        QDropEvent drop(QPointF(100, 150), Qt::CopyAction, mime.get(), Qt::LeftButton,
                        Qt::NoModifier);
        QApplication::sendEvent(form.get(), &drop);
        answers.push_back({form->Running(), entered && drop.isAccepted()});
      }
      dialogs.choices.push_back(dir / "a.csv");
      form->Open1->trigger();
      form->Open1Click();
    });
  };

  OpenThroughMenu(*form, dir / "a.csv");
  ASSERT_TRUE(ProcessEventsUntil([&] { return !form->Running() && opened == 3; }));

  ASSERT_EQ(answers.size(), 2u);
  for (const Answer& a : answers) {
    EXPECT_TRUE(a.running);
    EXPECT_TRUE(a.accepted);
  }
  EXPECT_EQ(dialogs.chooserShown, 1);
  EXPECT_EQ(Text(form->SummaryData),
            Joined(test::Concatenated(test::Concatenated(kEchoLines, test::kSecondEchoLines),
                                      kEchoLines)));
  EXPECT_EQ(Caption(form->NameLabel), "Current Source File = " + dir / "c.csv");
  for (const char* name : {"aFIXED.csv", "cFIXED.csv"}) {
    EXPECT_EQ(ReadFile(dir / name), kExpectedCorrected) << name;
  }
  EXPECT_TRUE(dir.Names().count("bFIXED.csv"));
  EXPECT_TRUE(form->Open1->isEnabled());
}

// A change of the regional settings during a run leaves that run's echo as
// it began; the next run, dropped meanwhile, shows the new settings, with
// the list separator read when the window was created.
TEST_F(MainFormTest, NewSettingsDuringARunShowFromTheNextRunOn) {
  if (!test::LocaleInstalled("de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
  WriteFile(dir / "a.csv", kSource);
  WriteFile(dir / "b.csv", kSecondSource);
  OpenHookEnv fileEnv;
  auto form = MakeForm(&fileEnv);
  form->SetUpdateInterval(std::chrono::milliseconds(0));
  int opened = 0;
  fileEnv.onOpen = [&] {
    if (++opened != 1) return;
    QTimer::singleShot(0, form.get(), [&] {
      env.Set("LC_ALL", "de_DE.UTF-8");
      QEvent change(QEvent::LocaleChange);
      QApplication::sendEvent(form.get(), &change);
      const auto mime = DroppedFiles({dir / "b.csv"});
      ASSERT_TRUE(DragAccepted(*form, mime.get()));
      QDropEvent drop(QPointF(100, 150), Qt::CopyAction, mime.get(), Qt::LeftButton,
                      Qt::NoModifier);
      QApplication::sendEvent(form.get(), &drop);
    });
  };

  OpenThroughMenu(*form, dir / "a.csv");
  ASSERT_TRUE(ProcessEventsUntil([&] { return !form->Running() && opened == 2; }));

  const QStringList lines = form->SummaryData->Text().split('\n');
  ASSERT_EQ(lines.size(),
            static_cast<qsizetype>(kEchoLines.size() + test::kSecondEchoLines.size()));
  EXPECT_EQ(lines[4].toStdString(), kEcho1);
  std::string german = test::kSemicolonEcho1;
  for (char& c : german) {
    if (c == ';') c = ',';
  }
  EXPECT_EQ(lines[static_cast<qsizetype>(kEchoLines.size()) + 4].toStdString(), german);
  EXPECT_EQ(ReadFile(dir / "bFIXED.csv").empty(), false);
}

// A close from the window manager ends the program whenever it comes, with
// the File menu open: before the queued runs have started (they are
// dropped), during the first (it runs to its end, the rest are dropped) or
// after them.
TEST_F(MainFormTest, ACloseWithTheMenuOpenEndsTheProgramBeforeDuringOrAfterTheRuns) {
  enum class When { BeforeTheRuns, DuringTheFirst, AfterTheRuns };
  const struct {
    const char* name;
    When when;
    std::set<std::string> namesAfter;
  } cases[] = {
      {"before", When::BeforeTheRuns, {"a.csv", "b.csv"}},
      {"during", When::DuringTheFirst, {"a.csv", "aFIXED.csv", "b.csv"}},
      {"after", When::AfterTheRuns, {"a.csv", "aFIXED.csv", "b.csv", "bFIXED.csv"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir folder;
    WriteFile(folder / "a.csv", kSource);
    WriteFile(folder / "b.csv", kSecondSource);
    OpenHookEnv fileEnv;
    TMainForm form(kUtc, &dialogs, &fileEnv);
    form.SetUpdateInterval(std::chrono::milliseconds(0));
    const auto closeWithTheMenuOpen = [&] {
      form.File1->popup(form.mapToGlobal(QPoint(0, 0)));
      // As the window manager's close arrives: at the window, through the
      // event loop.
      QApplication::postEvent(form.windowHandle(), new QCloseEvent);
    };
    if (c.when == When::DuringTheFirst) {
      fileEnv.onOpen = [&, first = true]() mutable {
        if (first) closeWithTheMenuOpen();
        first = false;
      };
    }
    // Waits for the runs to have ended.
    QTimer afterTheRuns;
    QObject::connect(&afterTheRuns, &QTimer::timeout, [&] {
      if (form.Running() || folder.Names().count("bFIXED.csv") == 0) return;
      afterTheRuns.stop();
      closeWithTheMenuOpen();
    });

    EXPECT_TRUE(RunsUntilTheProgramEnds([&] {
      form.show();
      form.QueueFiles(std::vector<std::string>{folder / "a.csv", folder / "b.csv"});
      if (c.when == When::BeforeTheRuns) closeWithTheMenuOpen();
      if (c.when == When::AfterTheRuns) afterTheRuns.start(10);
    }));

    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(form.File1->isVisible());
    EXPECT_FALSE(form.Running());
    EXPECT_EQ(folder.Names(), c.namesAfter);
    if (c.namesAfter.count("aFIXED.csv")) {
      EXPECT_EQ(ReadFile(folder / "aFIXED.csv"), kExpectedCorrected);
    }
  }
}

// Menus open from the keyboard: Alt and a mnemonic, or F10.
TEST_F(MainFormTest, TheKeyboardOpensTheMenus) {
  auto form = MakeForm();
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  for (const QKeyCombination key : {Qt::ALT | Qt::Key_F, QKeyCombination(Qt::Key_F10)}) {
    SCOPED_TRACE(QKeySequence(key).toString().toStdString());
    QTest::keyClick(form.get(), key.key(), key.keyboardModifiers());
    EXPECT_EQ(QApplication::activePopupWidget(), form->File1);
    QTest::keyClick(form->File1, Qt::Key_Escape);
    QTest::keyClick(form->menuBar(), Qt::Key_Escape);
  }
  QTest::keyClick(form.get(), Qt::Key_H, Qt::AltModifier);
  EXPECT_EQ(QApplication::activePopupWidget(), form->Help1);
  QTest::keyClick(form->Help1, Qt::Key_A);  // About
  EXPECT_EQ(dialogs.abouts.size(), 1u);
}

// F10 opens the repetitions window's menu, and Ctrl+Q ends the program from
// there too.
TEST_F(MainFormTest, TheKeyboardWorksInTheRepetitionsWindow) {
  WriteFile(dir / "run.csv", kSource);
  auto form = MakeForm();
  form->ProcessFile(QString::fromStdString(dir / "run.csv"));
  form->Repetitions1->trigger();
  RepetitionsWindow* repetitions = form->Repetitions();
  ASSERT_NE(repetitions, nullptr);
  repetitions->activateWindow();
  // The repetitions window counts as active as soon as the main window, its
  // parent, is: wait until it is the active window itself.
  ASSERT_TRUE(ProcessEventsUntil([&] { return QApplication::activeWindow() == repetitions; }));
  QTest::keyClick(repetitions, Qt::Key_F10);
  EXPECT_EQ(QApplication::activePopupWidget(), repetitions->menuBar()->actions().first()->menu());
  if (QWidget* popup = QApplication::activePopupWidget()) QTest::keyClick(popup, Qt::Key_Escape);
  QTest::keyClick(repetitions->menuBar(), Qt::Key_Escape);
  QTest::keyClick(repetitions, Qt::Key_Q, Qt::ControlModifier);
  EXPECT_FALSE(form->isVisible());
  EXPECT_FALSE(repetitions->isVisible());
}

TEST_F(MainFormTest, ExitClosesTheWindow) {
  auto form = MakeForm();
  ASSERT_TRUE(form->isVisible());
  form->Exit1->trigger();
  EXPECT_FALSE(form->isVisible());
}

TEST(DialogsTest, OpenDialog) {
  const auto dialog = MakeOpenDialog(nullptr);
  EXPECT_EQ(dialog->objectName(), "OpenDialog1");
  EXPECT_EQ(dialog->windowTitle(), test::kExpectedOpenTitle);
  EXPECT_EQ(dialog->nameFilters(),
            QStringList{QStringLiteral("%1 (%2)").arg(test::kExpectedFilterDescription,
                                                      test::kExpectedFilterPattern)});
  EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);  // one or several
  EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
  EXPECT_TRUE(dialog->filter() & QDir::Hidden);
  EXPECT_TRUE(dialog->isSizeGripEnabled());
  EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
}

// File > Check… asks as Open does, with its title; Check Folder… asks for a
// folder; Save Table… for a CSV file, in the home folder.
TEST(DialogsTest, CheckAndSaveTableDialogs) {
  const auto check = MakeOpenDialog(nullptr, kCheckDialogTitle);
  EXPECT_EQ(check->windowTitle(), test::kExpectedCheckTitle);
  EXPECT_EQ(check->fileMode(), QFileDialog::ExistingFiles);
  const auto folder = MakeCheckFolderDialog(nullptr);
  EXPECT_EQ(folder->windowTitle(), test::kExpectedCheckFolderTitle);
  EXPECT_EQ(folder->fileMode(), QFileDialog::Directory);
  EXPECT_TRUE(folder->testOption(QFileDialog::ShowDirsOnly));
  const auto save = MakeSaveTableDialog(nullptr, "/tmp/batch-table.csv");
  EXPECT_EQ(save->windowTitle(), "Save Table");
  EXPECT_EQ(save->acceptMode(), QFileDialog::AcceptSave);
  EXPECT_EQ(save->nameFilters(), QStringList{"CSV files (*.csv)"});
  EXPECT_EQ(save->defaultSuffix(), "csv");
  EXPECT_FALSE(save->testOption(QFileDialog::DontConfirmOverwrite));
}

TEST(DialogsTest, SaveImageDialog) {
  const auto dialog = MakeSaveImageDialog(nullptr, "/tmp/runFIXED-repetitions.png");
  EXPECT_EQ(dialog->windowTitle(), "Save Image");
  EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
  EXPECT_EQ(dialog->nameFilters(), QStringList{"PNG Images (*.png)"});
  EXPECT_EQ(dialog->defaultSuffix(), "png");
  EXPECT_FALSE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
}

TEST(DialogsTest, MessageBoxes) {
  const QString message = QStringLiteral("Cannot open <b>x</b>.csv, IOResult = 2");
  const struct {
    const char* name;
    std::unique_ptr<QMessageBox> box;
    QMessageBox::Icon icon;
    QString title;
  } cases[] = {
      {"warning", MakeWarningBox(nullptr, message), QMessageBox::Warning,
       test::kExpectedWarningTitle},
      {"error", MakeErrorBox(nullptr, message), QMessageBox::Critical, test::kExpectedErrorTitle},
      {"about", MakeAboutBox(nullptr, test::kExpectedAboutTitle, message), QMessageBox::NoIcon,
       test::kExpectedAboutTitle},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QMessageBox& box = *c.box;
    EXPECT_EQ(box.windowTitle(), c.title);
    EXPECT_EQ(box.icon(), c.icon);
    EXPECT_EQ(box.text(), message);
    EXPECT_EQ(box.textFormat(), Qt::PlainText);  // a file name is never markup
    ASSERT_EQ(box.buttons().size(), 1);
    QAbstractButton* ok = box.button(QMessageBox::Ok);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(box.defaultButton(), ok);
    EXPECT_EQ(box.escapeButton(), ok);
  }
  // Every box is centred on the screen once shown, also with text that wraps,
  // and again when it takes another size while it shows.
  const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_LE((c.box->frameGeometry().center() - centre).manhattanLength(), 2);
    c.box->setText(QString(QStringLiteral("Cannot open /a/rather/long/path/")).repeated(12) +
                   QStringLiteral(".csv"));
    c.box->show();
    EXPECT_GT(c.box->height(), 3 * c.box->fontMetrics().height());  // wrapped
    EXPECT_LE((c.box->frameGeometry().center() - centre).manhattanLength(), 2);
    const int height = c.box->height();
    c.box->setText(QString(QStringLiteral("Cannot open /a/rather/long/path/")).repeated(24) +
                   QStringLiteral(".csv"));
    ASSERT_GT(c.box->height(), height);
    EXPECT_LE((c.box->frameGeometry().center() - centre).manhattanLength(), 2);
    c.box->hide();
  }
  // The About box shows the icon built into the program.
  EXPECT_FALSE(cases[2].box->iconPixmap().isNull());
}

// A box is at least as wide as its title needs in a window manager's title
// bar (the title in the bold title font, and an icon and three buttons as
// wide as the bar is high) and as its text, however short the text.
// A batch's box: as wide as a path and the summary line need, each on one
// line; its text can be copied whole with Ctrl+C, or in part once selected.
TEST(DialogsTest, ABoxShowsAPathOnOneLineAndItsTextCanBeCopied) {
  const QString text = QStringLiteral(
      "4 files: 2 repaired, 0 already correct, 1 refused, 1 failed\n\n"
      "Refused: /home/user/measurements/2024/03/clinic_north/patient_0042/session_7/run.csv: "
      "File format not recognized");
  auto box = MakeWarningBox(nullptr, text);
  box->show();
  const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
  ASSERT_NE(label, nullptr);
  // Three lines, none wrapped.
  EXPECT_LE(label->height(), 3 * label->fontMetrics().lineSpacing() + 4);
  EXPECT_GE(label->width(),
            label->fontMetrics().horizontalAdvance(text.split(QLatin1Char('\n')).last()));
  EXPECT_LE(box->width(), box->screen()->availableGeometry().width());

  QApplication::clipboard()->setText(QStringLiteral("before"));
  QTest::keyClick(box.get(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), text);
  auto* selectable = const_cast<QLabel*>(label);
  EXPECT_TRUE(selectable->textInteractionFlags() & Qt::TextSelectableByMouse);
  selectable->setSelection(0, 7);
  QTest::keyClick(box.get(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("4 files"));
  box->hide();
}

TEST(DialogsTest, ABoxIsAsWideAsItsTitleAndItsText) {
  QFont titleFont = QFontDatabase::systemFont(QFontDatabase::TitleFont);
  titleFont.setBold(true);
  const QFontMetrics title(titleFont);
  const int barHeight = title.height() + 8;
  const QString shortText = QStringLiteral("File too large.");
  const struct {
    const char* name;
    std::unique_ptr<QMessageBox> box;
  } cases[] = {
      {"error", MakeErrorBox(nullptr, shortText)},
      {"warning", MakeWarningBox(nullptr, shortText)},
      {"about", MakeAboutBox(nullptr, test::kExpectedAboutTitle, shortText)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.box->show();
    EXPECT_GE(c.box->width(), title.horizontalAdvance(c.box->windowTitle()) + 4 * barHeight);
    EXPECT_GE(c.box->width(), c.box->fontMetrics().horizontalAdvance(shortText));
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    EXPECT_LE((c.box->frameGeometry().center() - centre).manhattanLength(), 2);
    c.box->hide();
  }
}

// Qt's file dialogs would keep their history and last folder in the user's
// settings (QtProject.conf); the program keeps none.
TEST(DialogsTest, NoSettingsAreKept) {
  TempDir config;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                     QString::fromStdString(config.str()));
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                     QString::fromStdString(config.str()));
  {
    auto dialog = MakeOpenDialog(nullptr);
    dialog->setDirectory(QString::fromStdString(config.str()));
    dialog->show();
  }
  { MakeSaveImageDialog(nullptr, QString::fromStdString(config / "x.png"))->show(); }
  { MakeCheckFolderDialog(nullptr)->show(); }
  { MakeSaveTableDialog(nullptr, QString::fromStdString(config / "t.csv"))->show(); }
  EXPECT_TRUE(config.Names().empty());
}

}  // namespace
}  // namespace t310
