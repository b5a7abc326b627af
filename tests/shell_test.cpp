// The window behaviour that is not pixels: batched progress, run control,
// screen text, layout arithmetic and menu texts. These run with every
// toolkit's build, on Linux and under Wine.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <new>
#include <stdexcept>

#include "batched_progress.h"
#include "fake_form_dialogs.h"
#include "form_controller.h"
#include "form_expectations.h"
#include "form_layout.h"
#include "form_texts.h"
#include "screen_text.h"
#include "test_files.h"
#include "unix_time.h"
#include "user_settings.h"
#include "version.h"

namespace t310 {
namespace {

using namespace std::chrono_literals;
using test::FakeFormDialogs;
using ::testing::ElementsAre;

// A window that records what it was told to show.
class RecordingView : public FormView {
 public:
  void ShowCaption(ProgressLabel label, std::string_view caption) override {
    captions[static_cast<int>(label)] = std::string(caption);
    events.push_back("caption " + std::string(caption));
  }
  void AppendLines(std::string_view lines) override {
    if (appended) text += '\n';
    text += lines;
    appended = true;
    events.push_back("lines");
  }
  void RunStarting() override { events.push_back("starting"); }
  void RunEnded() override { events.push_back("ended"); }
  void CloseNow() override { events.push_back("close"); }

  std::string text;  // every line shown, joined by '\n'
  bool appended = false;
  std::string captions[3];
  std::vector<std::string> events;
};

struct Batched {
  RecordingView view;
  FakeFormDialogs dialogs;
  int flushes = 0;
  std::string textAtWarning;
};

void DriveBatched(Batched& b, std::chrono::milliseconds interval, std::chrono::milliseconds tick) {
  b.dialogs.onBox = [&] { b.textAtWarning = b.view.text; };
  auto now = std::chrono::steady_clock::time_point{};
  BatchedProgress progress(b.view, b.dialogs, interval, [&] { return now += tick; });
  test::DriveBatchRun(progress);
  progress.Flush();  // as at the run's end
  b.flushes = progress.Flushes();
}

TEST(BatchedProgressTest, ShowsWhatEveryCallShowsInFewerPaints) {
  Batched perCall, batched, stillClock;
  DriveBatched(perCall, 0ms, 1ms);
  DriveBatched(batched, 16ms, 1ms);
  DriveBatched(stillClock, 16ms, 0ms);

  // Worked out from the scenario: an empty line, "Key Number,1", the data
  // lines and "Done".
  std::string expected = "\nKey Number,1";
  for (int i = 1; i <= test::kBatchDataLines; ++i)
    expected.append("\n").append(test::BatchDataLine(i));
  expected += "\nDone";
  std::string atWarning = "\nKey Number,1";
  for (int i = 1; i <= test::kBatchWarnAfter; ++i)
    atWarning.append("\n").append(test::BatchDataLine(i));

  for (const Batched* b : {&perCall, &batched, &stillClock}) {
    EXPECT_EQ(b->view.text, expected);
    // The name's bytes go to the display as they are; the window turns them
    // into screen text.
    EXPECT_EQ(b->view.captions[0], "Current Source File = /data/M\xfcller.csv");
    EXPECT_EQ(b->view.captions[1], "Rep Lines Read = 1");
    EXPECT_EQ(b->view.captions[2], test::kBatchLastDataCaption);
    EXPECT_EQ(b->textAtWarning, atWarning);
    EXPECT_THAT(b->dialogs.warnings, ElementsAre("Something to say"));
  }
  // Every call shows at once; one paint per 16 calls (two per data line);
  // with the clock standing still, once before the box and once at the end.
  EXPECT_EQ(perCall.flushes, 4 + 2 * test::kBatchDataLines + 1);
  EXPECT_NEAR(batched.flushes, 2 * test::kBatchDataLines / 16, 5);
  EXPECT_EQ(stillClock.flushes, 2);
}

TEST(BatchedProgressTest, AnIoErrorIsReportedWithTheSystemsTextAfterWhatCameBefore) {
  RecordingView view;
  FakeFormDialogs dialogs;
  std::string textAtError;
  dialogs.onBox = [&] { textAtError = view.text; };
  auto now = std::chrono::steady_clock::time_point{};
  BatchedProgress progress(view, dialogs, 16ms, [&] { return now; });
  progress.AppendLine("Key Number,77,Test");
  progress.ReportIoError(5);
  progress.ReportIoError(100);
  progress.ReportIoError(4242);
  EXPECT_EQ(textAtError, "Key Number,77,Test");
  EXPECT_THAT(dialogs.errors,
              ElementsAre("File access denied.", "Read beyond end of file.", "I/O error 4242."));
}

class FormControllerTest : public ::testing::Test {
 protected:
  FormControllerTest() { InitializeTimeModule(TimeModuleState{0, "."}); }
  test::ScopedUserSettings settings{test::kCLikeSettings};
  RecordingView view;
  FakeFormDialogs dialogs;
  test::TempDir dir;
};

TEST_F(FormControllerTest, OpenRunsTheChosenFileBetweenStartAndEnd) {
  test::WriteFile(dir / "run.csv", test::kSource);
  FormController controller(view, dialogs);
  controller.SetUpdateInterval(0ms);

  controller.Open();  // cancelled
  EXPECT_TRUE(view.events.empty());
  dialogs.choices.push_back(dir / "run.csv");
  controller.Open();

  EXPECT_EQ(dialogs.chooserShown, 2);
  EXPECT_EQ(view.events.front(), "starting");
  EXPECT_EQ(view.events.back(), "ended");
  EXPECT_EQ(controller.LastResult().Outcome, RunOutcome::Done);
  ASSERT_NE(controller.LastRepair(), nullptr);
  EXPECT_EQ(controller.LastRepair()->SourcePath, dir / "run.csv");
  EXPECT_EQ(test::ReadFile(dir / "runFIXED.csv"), test::kExpectedCorrected);
  EXPECT_FALSE(controller.Running());
  // The corrected file's settings, whatever the user's.
  EXPECT_EQ(controller.OutputFormat().DecimalSeparator, ".");
  EXPECT_EQ(controller.OutputFormat().ListSeparator, ",");
}

TEST_F(FormControllerTest, OneRunAtATimeAndACloseWaitsForTheRunsEnd) {
  test::WriteFile(dir / "runFIXED.csv", test::kSource);
  test::WriteFile(dir / "other.csv", test::kSource);
  FormController controller(view, dialogs);
  bool checked = false;
  dialogs.onBox = [&] {
    // The refusal's box of the first run is open.
    checked = true;
    EXPECT_TRUE(controller.Running());
    EXPECT_FALSE(controller.ProcessFile(dir / "other.csv"));
    dialogs.choices.push_back(dir / "other.csv");
    controller.Open();  // the menu is disabled; a stray command does nothing
    // A file queued now waits: the window's call finds the run going and
    // tries again later.
    EXPECT_TRUE(controller.QueueFiles({dir / "other.csv"}));
    EXPECT_FALSE(controller.RunQueuedFiles());
    EXPECT_FALSE(controller.CloseRequested());
  };

  EXPECT_TRUE(controller.QueueFiles({dir / "runFIXED.csv"}));
  EXPECT_TRUE(controller.RunQueuedFiles());

  EXPECT_TRUE(checked);
  EXPECT_EQ(dialogs.chooserShown, 0);
  EXPECT_EQ(dialogs.warnings.size(), 1u);
  // The run ended, then the window was closed; the file queued during the
  // run was dropped with it.
  EXPECT_THAT(view.events, ElementsAre("starting", "ended", "close"));
  EXPECT_FALSE(controller.HasQueuedFiles());
  EXPECT_FALSE(dir.Names().count("otherFIXED.csv"));
  EXPECT_TRUE(controller.CloseRequested());
}

TEST_F(FormControllerTest, QueuedFilesRunOneAfterAnotherInOrder) {
  test::WriteFile(dir / "a.csv", test::kSource);
  test::WriteFile(dir / "b.csv", test::kSecondSource);
  FormController controller(view, dialogs);

  EXPECT_TRUE(controller.QueueFiles({dir / "a.csv"}));
  EXPECT_FALSE(controller.QueueFiles({dir / "b.csv"}));  // already scheduled
  EXPECT_FALSE(controller.QueueFiles({}));
  EXPECT_TRUE(view.events.empty());  // nothing runs inside the drop
  EXPECT_TRUE(controller.RunQueuedFiles());

  EXPECT_EQ(view.text,
            test::JoinedLines(test::Concatenated(test::kEchoLines, test::kSecondEchoLines)));
  EXPECT_EQ(view.captions[0], "Current Source File = " + dir / "b.csv");
  EXPECT_EQ(dir.Names(), (std::set<std::string>{"a.csv", "aFIXED.csv", "b.csv", "bFIXED.csv"}));
  EXPECT_TRUE(controller.CloseRequested());
}

TEST_F(FormControllerTest, AnExceptionFromTheRunIsReportedAndTheWindowCarriesOn) {
  const struct {
    const char* name;
    std::function<std::unique_ptr<SequentialFile>()> open;
    const char* report;
  } cases[] = {
      {"out of memory", []() -> std::unique_ptr<SequentialFile> { throw std::bad_alloc(); },
       test::kOutOfMemoryReport},
      {"other", []() -> std::unique_ptr<SequentialFile> { throw std::runtime_error("broken"); },
       "broken"},
      {"header read", test::HeaderFailingSource, test::kHeaderFailureReport},
  };
  test::WriteFile(dir / "run.csv", test::kSource);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::StringSourceEnv env(c.open);
    FakeFormDialogs boxes;
    RecordingView shown;
    FormController controller(shown, boxes, &env);

    EXPECT_TRUE(controller.ProcessFile(dir / "run.csv"));

    EXPECT_THAT(boxes.errors, ElementsAre(c.report));
    EXPECT_EQ(controller.LastResult().Outcome, RunOutcome::Failed);
    EXPECT_EQ(controller.LastRepair(), nullptr);
    EXPECT_FALSE(controller.Running());
    EXPECT_EQ(shown.events.back(), "ended");
    EXPECT_EQ(dir.Names(), (std::set<std::string>{"run.csv"}));
  }
}

TEST_F(FormControllerTest, NewSettingsShowFromTheNextRunButTheListSeparatorStays) {
  settings.Set(test::kGermanSettings);
  if (!settings.Available()) GTEST_SKIP() << "no German locale";
  test::WriteFile(dir / "run.csv", test::kSource);
  FormController controller(view, dialogs);
  EXPECT_EQ(controller.ListSeparator(), ";");
  EXPECT_EQ(controller.ScreenSettings().DecimalSeparator, ",");

  controller.ProcessFile(dir / "run.csv");
  settings.Set(test::kCLikeSettings);
  controller.SettingsChanged();
  controller.ProcessFile(dir / "run.csv");

  // The rep echo's first line of each run: German numbers and dates, then
  // the C locale's, with ';' between the values both times.
  std::string cLikeWithSemicolons = test::kEcho1;
  for (std::size_t at = cLikeWithSemicolons.find(", "); at != std::string::npos;
       at = cLikeWithSemicolons.find(", ", at + 2)) {
    cLikeWithSemicolons[at] = ';';
  }
  const std::size_t lines = test::kEchoLines.size();
  std::vector<std::string> shown;
  std::size_t start = 0;
  for (std::size_t end = view.text.find('\n'); end != std::string::npos;
       start = end + 1, end = view.text.find('\n', start)) {
    shown.push_back(view.text.substr(start, end - start));
  }
  shown.push_back(view.text.substr(start));
  ASSERT_EQ(shown.size(), 2 * lines);
  EXPECT_EQ(shown[4], test::kSemicolonEcho1);
  EXPECT_EQ(shown[lines + 4], cLikeWithSemicolons);
  EXPECT_EQ(controller.ListSeparator(), ";");
  EXPECT_EQ(test::ReadFile(dir / "runFIXED.csv"), test::kExpectedCorrected);
}

TEST(DroppedFilesTest, OnlyDataFilesThatAreFiles) {
  const std::vector<std::string> dropped = {"/d/a.csv",      "/d/notes.txt", "/d/B.CSV",
                                            "/d/folder.csv", "/d/x.csv.bak", "/d/.csv",
                                            "csv",           "/d/c.Csv"};
  const auto isFile = [](const std::string& path) { return path != "/d/folder.csv"; };
  EXPECT_THAT(DataFilesAmong(dropped, isFile),
              ElementsAre("/d/a.csv", "/d/B.CSV", "/d/.csv", "/d/c.Csv"));
}

TEST(ScreenTextTest, ValidUtf8StaysOtherBytesAreLatin1) {
  const struct {
    std::string bytes;
    bool valid;
    std::string shown;
  } cases[] = {
      {"Key Number,77", true, "Key Number,77"},
      {std::string("a\0b", 3), true, std::string("a\0b", 3)},
      {"M\xc3\xbcller", true, "M\xc3\xbcller"},
      {"\xe2\x80\xa6 \xf0\x9f\x98\x80", true, "\xe2\x80\xa6 \xf0\x9f\x98\x80"},
      {"\xf4\x8f\xbf\xbf", true, "\xf4\x8f\xbf\xbf"},  // U+10FFFF
      {"M\xfcller", false, "M\xc3\xbcller"},
      {"\xc0\xaf", false, "\xc3\x80\xc2\xaf"},                          // overlong '/'
      {"\xe0\x80\xaf", false, "\xc3\xa0\xc2\x80\xc2\xaf"},              // overlong
      {"\xed\xa0\x80", false, "\xc3\xad\xc2\xa0\xc2\x80"},              // a surrogate
      {"\xf4\x90\x80\x80", false, "\xc3\xb4\xc2\x90\xc2\x80\xc2\x80"},  // past U+10FFFF
      {"ab\xc3", false, "ab\xc3\x83"},                                  // cut short
      {"\x80", false, "\xc2\x80"},
      {"\xff", false, "\xc3\xbf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(IsValidUtf8(c.bytes), c.valid);
    EXPECT_EQ(ScreenUtf8(c.bytes), c.shown);
  }
}

TEST(FormLayoutTest, TheTextBoxFollowsTheClientArea) {
  const struct {
    int width, height;
    PixelRect box;
  } cases[] = {
      {911, 229, {0, 92, 909, 133}}, {1200, 600, {0, 92, 1198, 504}}, {320, 160, {0, 92, 318, 64}},
      {10, 10, {0, 92, 8, 1}},       {1, 1, {0, 92, 1, 1}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SummaryDataPlaceIn(c.width, c.height), c.box) << c.width << " x " << c.height;
  }
}

TEST(FormLayoutTest, PixelsScaleWithTheScreensDensity) {
  const struct {
    int pixels, dpi, scaled;
  } cases[] = {
      {911, 96, 911},  {911, 144, 1367},  // 1366.5 rounds up
      {229, 192, 458}, {11, 120, 14},     // 13.75
      {16, 144, 24},   {-11, 144, -17},   // a font height: -16.5 away from zero
      {0, 192, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ScaledPixels(c.pixels, c.dpi), c.scaled) << c.pixels << " at " << c.dpi;
  }
}

TEST(FormTextsTest, MenusAndCaptions) {
  std::vector<std::string> shown;
  for (const MenuText& menu : FormMenus(false)) {
    for (const MenuItemText& item : menu.items) {
      shown.push_back(PlainCaption(menu.caption) + " > " + PlainCaption(item.caption) + " " +
                      item.shortcut);
    }
  }
  EXPECT_THAT(shown,
              ElementsAre("File > Open Ctrl+O", "File > Exit Ctrl+Q", "Help > About T310 Correx "));
  EXPECT_EQ(FormMenus(true).size(), 3u);
  EXPECT_EQ(PlainCaption("Fish && &Chips"), "Fish & Chips");
  EXPECT_THAT(AboutText(), ::testing::StartsWith(std::string("T310 Correx ") + kVersion + "\n"));
}

}  // namespace
}  // namespace t310
