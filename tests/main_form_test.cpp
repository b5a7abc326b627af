#include "main_form.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QUrl>
#include <deque>
#include <functional>
#include <new>
#include <set>

#include "fake_dialogs.h"
#include "run_fixture.h"
#include "scoped_env.h"
#include "test_files.h"
#include "unix_time.h"

namespace t310 {
namespace {

using ::testing::ElementsAre;
using testing::FakeDialogs;
using testing::kEcho1;
using testing::kEchoLines;
using testing::kExpectedCorrected;
using testing::kSource;
using testing::ReadFile;
using testing::ScopedEnv;
using testing::TempDir;
using testing::WriteFile;

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
  return text;
}

std::string Text(const QPlainTextEdit* box) {
  return box->toPlainText().toStdString();
}
std::string Caption(const QLabel* label) {
  return label->text().toStdString();
}

class MainFormTest : public ::testing::Test {
 protected:
  MainFormTest() {
    // The C locale's settings unless a test asks for others before it
    // creates the window.
    env.Set("LC_ALL", "C");
    InitializeTimeModule(TimeModuleState{0, "."});
  }

  std::unique_ptr<TMainForm> MakeForm(Env* fileEnv = nullptr) {
    auto form = std::make_unique<TMainForm>(&dialogs, fileEnv);
    form->show();
    return form;
  }

  // Chooses path in the (faked) dialog and runs it through the menu command.
  void OpenThroughMenu(TMainForm& form, const std::string& path) {
    dialogs.choices.push_back(QString::fromStdString(path));
    form.Open1->trigger();
  }

  ScopedEnv env;
  TempDir dir;
  FakeDialogs dialogs;
};

TEST_F(MainFormTest, StartsWithTheDeclaredLayout) {
  auto form = MakeForm();

  EXPECT_EQ(form->objectName(), "MainForm");
  EXPECT_EQ(form->windowTitle(), "Vantor T310 Correx Data (BETA)");
  EXPECT_EQ(form->centralWidget()->geometry().size(), QSize(911, 229));
  EXPECT_EQ(form->frameGeometry().topLeft(), QPoint(0, 0));
  const Qt::WindowFlags flags = form->windowFlags();
  EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_EQ(form->palette().color(QPalette::Window), form->palette().color(QPalette::Button));
  EXPECT_EQ(form->font().family(), "Tahoma");
  EXPECT_EQ(form->font().pixelSize(), 11);
  EXPECT_TRUE(form->acceptDrops());

  const struct {
    QLabel* label;
    const char* name;
    const char* caption;
    QPoint position;
  } labels[] = {
      {form->NameLabel, "NameLabel", "File Name", {16, 8}},
      {form->RepLinesLabel, "RepLinesLabel", "Rep Lines = 0", {16, 33}},
      {form->DataLinesLabel, "DataLinesLabel", "Data Lines = 0", {16, 58}},
  };
  for (const auto& l : labels) {
    SCOPED_TRACE(l.name);
    EXPECT_EQ(l.label->objectName(), l.name);
    EXPECT_EQ(Caption(l.label), l.caption);
    EXPECT_EQ(l.label->pos(), l.position);
    EXPECT_EQ(l.label->font().family(), "Tahoma");
    EXPECT_EQ(l.label->font().pixelSize(), 16);
    // Sized to the caption, whatever font stands in for Tahoma.
    EXPECT_EQ(l.label->size(), l.label->sizeHint());
  }

  QPlainTextEdit* box = form->SummaryData;
  EXPECT_EQ(box->objectName(), "SummaryData");
  EXPECT_EQ(box->geometry(), QRect(0, 92, 909, 133));
  EXPECT_TRUE(box->toPlainText().isEmpty());
  EXPECT_EQ(box->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  EXPECT_EQ(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(box->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_FALSE(box->isUndoRedoEnabled());
  EXPECT_TRUE(box->isReadOnly());
  EXPECT_EQ(form->focusWidget(), box);  // first in the tab order

  const QList<QAction*> menus = form->menuBar()->actions();
  ASSERT_EQ(menus.size(), 3);
  EXPECT_EQ(menus[0]->text(), "File");
  EXPECT_EQ(menus[1]->text(), "View");
  EXPECT_EQ(menus[2]->text(), "Help");
  ASSERT_EQ(form->View1->actions().size(), 1);
  EXPECT_EQ(form->View1->actions()[0], form->Repetitions1);
  EXPECT_EQ(form->Repetitions1->text(), "Repetitions…");
  EXPECT_EQ(form->Repetitions1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
  EXPECT_FALSE(form->Repetitions1->isEnabled());  // no run yet
  ASSERT_EQ(form->Help1->actions().size(), 1);
  EXPECT_EQ(form->Help1->actions()[0]->text(), "About T310 Correx");
  const QList<QAction*> items = form->File1->actions();
  ASSERT_EQ(items.size(), 2);
  EXPECT_EQ(items[0], form->Open1);
  EXPECT_EQ(items[0]->text(), "Open");
  EXPECT_EQ(items[0]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
  EXPECT_EQ(items[1], form->Exit1);
  EXPECT_EQ(items[1]->text(), "Exit");
  EXPECT_EQ(items[1]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
}

TEST_F(MainFormTest, FormCreateSettings) {
  env.Set("LC_ALL", "de_DE.UTF-8");
  if (!testing::LocaleInstalled("de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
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

TEST_F(MainFormTest, OpenRunsTheChosenFile) {
  const std::string source = dir / "run.csv";
  WriteFile(source, kSource);
  auto form = MakeForm();

  OpenThroughMenu(*form, source);

  EXPECT_EQ(dialogs.chooserShown, 1);
  EXPECT_EQ(Text(form->SummaryData), Joined(kEchoLines));
  EXPECT_EQ(Caption(form->NameLabel), "Current Source File = " + source);
  EXPECT_EQ(Caption(form->RepLinesLabel), "Rep Lines Read = 2");
  EXPECT_EQ(Caption(form->DataLinesLabel), "Data Lines Read = 7");
  for (QLabel* label : {form->NameLabel, form->RepLinesLabel, form->DataLinesLabel}) {
    EXPECT_EQ(label->size(), label->sizeHint()) << Caption(label);
  }
  // The echo is longer than the box shows; the newest line is in view.
  QScrollBar* bar = form->SummaryData->verticalScrollBar();
  EXPECT_GT(bar->maximum(), 0);
  EXPECT_EQ(bar->value(), bar->maximum());
  EXPECT_TRUE(dialogs.warnings.empty());
  EXPECT_EQ(ReadFile(dir / "runFIXED.csv"), kExpectedCorrected);
  EXPECT_EQ(ReadFile(source), kSource);
  EXPECT_EQ(form->LastResult().Outcome, RunOutcome::Done);
}

// A second file: one rep line (kSource's first) and two data lines.
const char* const kSecondSource =
    "Key Number,2\r\nSecond\r\nthree\r\nfour\r\nRep #\r\n"
    "1, 500.0, 120.5, 0.5, 0.25, 1.2, 0.8, 800, 700, 1608336000.25, 1608336001.5, "
    "0,0,0,0,0,0,0,0,0,0, 1500.5, 1400.25, 0.35, 0.45\r\n"
    "0\r\nDateTime\r\n"
    "1608336000.00, 1, 0.5, 1, 10, 1, 0.5, 1, 10\r\n"
    "1608336000.01, 1, 0.2, 1, 10, 1, 0.2, 1, 10\r\n";

TEST_F(MainFormTest, TwoRunsAccumulateInTheTextBox) {
  WriteFile(dir / "a.csv", kSource);
  WriteFile(dir / "b.csv", kSecondSource);
  auto form = MakeForm();

  OpenThroughMenu(*form, dir / "a.csv");
  OpenThroughMenu(*form, dir / "b.csv");

  std::vector<std::string> expected = kEchoLines;
  for (const char* line : {"Key Number,2", "Second", "three", "four", kEcho1,
                           "1608336000.00, 1, 0.5, 1, 10, 1, 0.5, 1, 10",
                           "1608336000.01, 1, 0.2, 1, 10, 1, 0.2, 1, 10", "Done"}) {
    expected.push_back(line);
  }
  EXPECT_EQ(Text(form->SummaryData), Joined(expected));
  EXPECT_EQ(Caption(form->NameLabel), "Current Source File = " + dir / "b.csv");
  EXPECT_EQ(Caption(form->RepLinesLabel), "Rep Lines Read = 1");
  EXPECT_EQ(Caption(form->DataLinesLabel), "Data Lines Read = 2");
  EXPECT_EQ(dir.Names(), (std::set<std::string>{"a.csv", "aFIXED.csv", "b.csv", "bFIXED.csv"}));
}

TEST_F(MainFormTest, CancellingTheDialogChangesNothing) {
  auto form = MakeForm();

  form->Open1->trigger();  // no choice queued: the user cancels

  EXPECT_EQ(dialogs.chooserShown, 1);
  EXPECT_TRUE(form->SummaryData->toPlainText().isEmpty());
  EXPECT_EQ(Caption(form->NameLabel), "File Name");
  EXPECT_EQ(Caption(form->RepLinesLabel), "Rep Lines = 0");
  EXPECT_EQ(Caption(form->DataLinesLabel), "Data Lines = 0");
  EXPECT_TRUE(dialogs.warnings.empty());
  EXPECT_TRUE(dir.Names().empty());
}

TEST_F(MainFormTest, RefusalsShowTheirWarning) {
  WriteFile(dir / "runFIXED.csv", kSource);
  WriteFile(dir / "plain.csv", "Key number\r\n");
  WriteFile(dir / "translated.csv", "Translated Key Number\r\n");
  const struct {
    std::string path;
    std::string warning;
  } cases[] = {
      {dir / "runFIXED.csv", "Can not process an already processed file, " + dir / "runFIXED.csv"},
      {dir / "none.csv", "Cannot open " + dir / "none.csv" + ", IOResult = 2"},
      {dir / "plain.csv", "File format not recognized"},
      {dir / "translated.csv", "Can not display a translated file"},
  };
  auto form = MakeForm();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    dialogs.warnings.clear();

    OpenThroughMenu(*form, c.path);

    EXPECT_THAT(dialogs.warnings, ElementsAre(c.warning));
    EXPECT_EQ(form->LastResult().Outcome, RunOutcome::Refused);
  }
  EXPECT_TRUE(form->SummaryData->toPlainText().isEmpty());
  EXPECT_EQ(dir.Names(), (std::set<std::string>{"runFIXED.csv", "plain.csv", "translated.csv"}));
}

TEST_F(MainFormTest, SemicolonListSeparatorOnScreenOnly) {
  env.Set("LC_ALL", "de_DE.UTF-8");
  if (!testing::LocaleInstalled("de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
  WriteFile(dir / "run.csv", kSource);
  auto form = MakeForm();

  OpenThroughMenu(*form, dir / "run.csv");

  const QStringList lines = form->SummaryData->toPlainText().split('\n');
  ASSERT_EQ(lines.size(), static_cast<qsizetype>(kEchoLines.size()));
  // Decimal commas and the locale's short date; the timestamp's fraction
  // follows the system decimal separator the time module was given.
  EXPECT_EQ(lines[4].toStdString(),
            "1; 500,0; 120,5; 0,5000; 0,2500; 1,200; 0,800; 800,00; 700,00; 19.12.2020 "
            "0:00:00.250; 19.12.2020 0:00:01.500; 1500,5; 1400,3; 0,35; 0,45");
  EXPECT_EQ(ReadFile(dir / "runFIXED.csv"), kExpectedCorrected);
}

TEST_F(MainFormTest, LocaleChangeRereadsScreenSettingsButKeepsTheListSeparator) {
  env.Set("LC_ALL", "de_DE.UTF-8");
  if (!testing::LocaleInstalled("de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
  WriteFile(dir / "run.csv", kSource);
  auto form = MakeForm();

  env.Set("LC_ALL", "C");
  QEvent change(QEvent::LocaleChange);
  QApplication::sendEvent(form.get(), &change);
  OpenThroughMenu(*form, dir / "run.csv");

  const QStringList lines = form->SummaryData->toPlainText().split('\n');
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
  EXPECT_FALSE(DragAccepted(*form, DroppedFiles({dir.str()}).get()));  // a folder
  const auto mime = DroppedFiles({dir / "a.csv", dir / "notes.txt", dir / "b.CSV"});
  ASSERT_TRUE(DragAccepted(*form, mime.get()));
  QDropEvent drop(QPointF(100, 150), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(form.get(), &drop);
  EXPECT_TRUE(drop.isAccepted());

  ASSERT_TRUE(ProcessEventsUntil([&] { return dir.Names().count("bFIXED.csv") == 1; }));
  EXPECT_EQ(ReadFile(dir / "aFIXED.csv"), kExpectedCorrected);
  const QStringList lines = form->SummaryData->toPlainText().split('\n');
  ASSERT_EQ(lines.size(), static_cast<qsizetype>(kEchoLines.size() + 8));
  EXPECT_EQ(lines[kEchoLines.size()], "Key Number,2");
  EXPECT_EQ(lines.back(), "Done");
  EXPECT_EQ(Caption(form->NameLabel), "Current Source File = " + dir / "b.CSV");
  EXPECT_EQ(dialogs.chooserShown, 0);
  EXPECT_FALSE(dir.Names().count("notesFIXED.txt"));
}

// Opens every source through the given file, with reads of 16 bytes.
class StringSourceEnv : public EnvWrapper {
 public:
  StringSourceEnv(std::function<std::unique_ptr<SequentialFile>()> open)
      : EnvWrapper(Env::Default()), open_(std::move(open)) {}
  IoStatus OpenForReading(const std::string&, std::unique_ptr<SequentialFile>* file) override {
    *file = open_();
    return {};
  }

 private:
  std::function<std::unique_ptr<SequentialFile>()> open_;
};

TEST_F(MainFormTest, HeaderReadFailureGoesToTheErrorReport) {
  WriteFile(dir / "run.csv", kSource);
  // Line 1 takes two reads of 16 bytes; the third read, into line 2, fails.
  StringSourceEnv fileEnv(
      [] { return std::make_unique<testing::StringSequentialFile>(kSource, 16, 3, 5); });
  auto form = MakeForm(&fileEnv);

  OpenThroughMenu(*form, dir / "run.csv");

  EXPECT_THAT(dialogs.errors, ElementsAre("File access denied."));
  EXPECT_TRUE(dialogs.warnings.empty());
  EXPECT_EQ(Text(form->SummaryData), "Key Number,77,Test");
  EXPECT_EQ(dir.Names(), (std::set<std::string>{"run.csv"}));
  EXPECT_FALSE(form->Running());
}

TEST_F(MainFormTest, AnExceptionFromTheRunIsReportedAndTheWindowCarriesOn) {
  WriteFile(dir / "run.csv", kSource);
  StringSourceEnv fileEnv([]() -> std::unique_ptr<SequentialFile> { throw std::bad_alloc(); });
  auto form = MakeForm(&fileEnv);

  OpenThroughMenu(*form, dir / "run.csv");

  EXPECT_THAT(dialogs.errors, ElementsAre("Out of memory."));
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
    EXPECT_FALSE(form->Exit1->isEnabled());
    form->ProcessFile(QString::fromStdString(dir / "other.csv"));
    QCloseEvent close;
    QApplication::sendEvent(form.get(), &close);
    EXPECT_FALSE(close.isAccepted());
    EXPECT_FALSE(DragAccepted(*form, DroppedFiles({dir / "other.csv"}).get()));
  };

  OpenThroughMenu(*form, dir / "runFIXED.csv");

  EXPECT_TRUE(checked);
  EXPECT_EQ(dialogs.warnings.size(), 1u);
  EXPECT_FALSE(dir.Names().count("otherFIXED.csv"));
  EXPECT_TRUE(form->Open1->isEnabled());
  EXPECT_TRUE(form->isVisible());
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
  EXPECT_EQ(dialog->windowTitle(), "Select a data file with Right Corruption to fix");
  EXPECT_EQ(dialog->nameFilters(), QStringList{"T310 Data Files (*.csv)"});
  EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
  EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
  EXPECT_TRUE(dialog->filter() & QDir::Hidden);
  EXPECT_TRUE(dialog->isSizeGripEnabled());
  EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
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
      {"warning", MakeWarningBox(nullptr, message), QMessageBox::Warning, "Warning"},
      {"error", MakeErrorBox(nullptr, message), QMessageBox::Critical, "T310 Correx"},
      {"about", MakeAboutBox(nullptr, "About T310 Correx", message), QMessageBox::NoIcon,
       "About T310 Correx"},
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
  const QMessageBox& warning = *cases[0].box;
  const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
  EXPECT_LE((warning.frameGeometry().center() - centre).manhattanLength(), 2);
}

}  // namespace
}  // namespace t310
