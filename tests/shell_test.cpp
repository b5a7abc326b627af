// The window behaviour that is not pixels: batched progress, run control,
// screen text, layout arithmetic and menu texts. These run with every
// toolkit's build, on Linux and under Wine.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <new>
#include <optional>
#include <stdexcept>

#include "batched_progress.h"
#include "caption_shortening.h"
#include "fake_form_dialogs.h"
#include "form_batch.h"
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

// Timestamps shown as UTC, with "." before the milliseconds.
const TimeSettings kUtc{0, "."};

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
  void CommandsChanged() override {
    if (controller == nullptr) return;
    stopEnabled.push_back(controller->CommandEnabled(FormCommand::Stop));
    openEnabled = controller->CommandEnabled(FormCommand::Open);
  }
  void ShowTitle(std::string_view shown) override { titles.emplace_back(shown); }
  void BetweenFiles() override {
    ++betweenFiles;
    if (onBetweenFiles) onBetweenFiles();
  }
  void BatchShown() override {
    ++batches;
    if (onBatch) onBatch();
  }
  void ShowBatchStatus(const BatchStatus& status) override {
    statuses.push_back(status);
    if (onStatus) onStatus();
  }

  // The runs' starts and ends, and closes, in order.
  std::vector<std::string> RunEvents() const {
    std::vector<std::string> runs;
    for (const std::string& e : events) {
      if (e == "starting" || e == "ended" || e == "close") runs.push_back(e);
    }
    return runs;
  }

  std::string text;  // every line shown, joined by '\n'
  int batches = 0;
  std::function<void()> onBatch;  // runs after each batch, as the run goes on
  bool appended = false;
  std::string captions[3];
  std::vector<std::string> events;
  // Set to record what CommandsChanged() finds.
  const FormController* controller = nullptr;
  std::vector<bool> stopEnabled;  // at each CommandsChanged()
  bool openEnabled = true;
  std::vector<std::string> titles;  // every title shown, in order
  int betweenFiles = 0;
  std::function<void()> onBetweenFiles;
  std::vector<BatchStatus> statuses;  // every status shown, in order
  std::function<void()> onStatus;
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
  // The window may answer its events after every batch, and only then.
  for (const Batched* b : {&perCall, &batched, &stillClock}) {
    EXPECT_EQ(b->view.batches, b->flushes);
  }
}

// A count's caption is shown with the last count given before the paint, and
// a label's last call decides whether it shows a count or a plain caption.
TEST(BatchedProgressTest, ALabelShowsItsLastCaptionOrCount) {
  RecordingView view;
  FakeFormDialogs dialogs;
  auto now = std::chrono::steady_clock::time_point{};
  BatchedProgress progress(view, dialogs, 16ms, [&] { return now; });
  for (int i = 1; i <= 1000; ++i) progress.SetCount(ProgressLabel::DataLinesLabel, "Lines ", i);
  progress.SetCount(ProgressLabel::RepLinesLabel, "Reps ", 7);
  progress.SetLabel(ProgressLabel::RepLinesLabel, "Reps: none");
  progress.SetLabel(ProgressLabel::NameLabel, "Name");
  progress.SetCount(ProgressLabel::NameLabel, "Files ", -2);
  EXPECT_THAT(view.events, ElementsAre()) << "nothing is due before the interval";
  progress.Flush();
  progress.SetCount(ProgressLabel::DataLinesLabel, "Data ", 0);
  progress.Flush();
  EXPECT_THAT(view.events, ElementsAre("caption Files -2", "caption Reps: none",
                                       "caption Lines 1000", "caption Data 0"));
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
  test::ScopedUserSettings settings{test::kCLikeSettings};
  RecordingView view;
  FakeFormDialogs dialogs;
  test::TempDir dir;
};

TEST_F(FormControllerTest, OpenRunsTheChosenFileBetweenStartAndEnd) {
  test::WriteFile(dir / "run.csv", test::kSource);
  FormController controller(view, dialogs, kUtc);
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
  FormController controller(view, dialogs, kUtc);
  bool checked = false;
  dialogs.onBox = [&] {
    // The refusal's box of the first run is open.
    checked = true;
    EXPECT_TRUE(controller.Running());
    EXPECT_FALSE(controller.ProcessFile(dir / "other.csv"));
    dialogs.choices.push_back(dir / "other.csv");
    controller.Open();  // the menu is disabled; a stray command does nothing
    // A file queued now is left to the queue's run: the window has nothing
    // to schedule, and a call of its finds the run going.
    EXPECT_FALSE(controller.QueueFiles({dir / "other.csv"}));
    EXPECT_FALSE(controller.RunQueuedFiles());
    EXPECT_FALSE(controller.CloseRequested());
  };

  EXPECT_TRUE(controller.QueueFiles({dir / "runFIXED.csv"}));
  EXPECT_TRUE(controller.RunQueuedFiles());

  EXPECT_TRUE(checked);
  EXPECT_EQ(dialogs.chooserShown, 0);
  EXPECT_EQ(dialogs.warnings.size(), 1u);
  // The run ended, its refusal recorded in the text box, then the window
  // was closed; the file queued during the run was dropped with it.
  EXPECT_THAT(view.events, ElementsAre("starting", "lines", "ended", "close"));
  EXPECT_FALSE(controller.HasQueuedFiles());
  EXPECT_FALSE(dir.Names().count("otherFIXED.csv"));
  EXPECT_TRUE(controller.CloseRequested());
}

TEST_F(FormControllerTest, QueuedFilesRunOneAfterAnotherInOrder) {
  test::WriteFile(dir / "a.csv", test::kSource);
  test::WriteFile(dir / "b.csv", test::kSecondSource);
  FormController controller(view, dialogs, kUtc);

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

// Files dropped while a run is in progress run when it has ended, in the
// order they came, whether the run came from Open or from the queue; the
// drop returns at once and the window has nothing to schedule for them.
TEST_F(FormControllerTest, FilesQueuedDuringARunRunNextInOrder) {
  for (const bool fromTheQueue : {false, true}) {
    SCOPED_TRACE(fromTheQueue ? "a queued run" : "a run from Open");
    test::TempDir folder;
    test::WriteFile(folder / "a.csv", test::kSource);
    test::WriteFile(folder / "b.csv", test::kSecondSource);
    test::WriteFile(folder / "c.csv", test::kSource);
    RecordingView shown;
    FakeFormDialogs boxes;
    FormController controller(shown, boxes, kUtc);
    controller.SetUpdateInterval(0ms);
    std::vector<bool> scheduled;
    std::vector<std::string> runEventsAtDrop;
    shown.onBatch = [&] {
      if (shown.batches != 1) return;
      runEventsAtDrop = shown.RunEvents();
      scheduled.push_back(controller.QueueFiles({folder / "b.csv"}));
      scheduled.push_back(controller.QueueFiles({folder / "c.csv"}));
      // A stray call from the window's event loop leaves them to the run.
      EXPECT_FALSE(controller.RunQueuedFiles());
    };

    if (fromTheQueue) {
      EXPECT_TRUE(controller.QueueFiles({folder / "a.csv"}));
      EXPECT_TRUE(controller.RunQueuedFiles());
    } else {
      boxes.choices.push_back(folder / "a.csv");
      controller.Open();
    }

    EXPECT_THAT(runEventsAtDrop, ElementsAre("starting"));
    EXPECT_THAT(scheduled, ElementsAre(false, false));
    EXPECT_EQ(shown.text,
              test::JoinedLines(test::Concatenated(
                  test::Concatenated(test::kEchoLines, test::kSecondEchoLines), test::kEchoLines)));
    EXPECT_EQ(shown.captions[0], "Current Source File = " + folder / "c.csv");
    EXPECT_THAT(shown.RunEvents(),
                ElementsAre("starting", "ended", "starting", "ended", "starting", "ended"));
    EXPECT_FALSE(controller.HasQueuedFiles());
    EXPECT_EQ(test::ReadFile(folder / "cFIXED.csv"), test::kExpectedCorrected);
    EXPECT_EQ(folder.Names().size(), 6u);
    // Idle again: the next file is the window's to schedule.
    EXPECT_TRUE(controller.QueueFiles({folder / "a.csv"}));
  }
}

// A close asked for during a run ends the window once the run has ended;
// files dropped during the run are dropped with it.
TEST_F(FormControllerTest, ACloseDuringARunDropsWhatWasQueuedMeanwhile) {
  test::WriteFile(dir / "a.csv", test::kSource);
  test::WriteFile(dir / "b.csv", test::kSecondSource);
  FormController controller(view, dialogs, kUtc);
  controller.SetUpdateInterval(0ms);
  view.onBatch = [&] {
    if (view.batches != 1) return;
    controller.QueueFiles({dir / "b.csv"});
    EXPECT_FALSE(controller.CloseRequested());
  };

  dialogs.choices.push_back(dir / "a.csv");
  controller.Open();

  EXPECT_THAT(view.RunEvents(), ElementsAre("starting", "ended", "close"));
  EXPECT_EQ(test::ReadFile(dir / "aFIXED.csv"), test::kExpectedCorrected);
  EXPECT_FALSE(dir.Names().count("bFIXED.csv"));
  EXPECT_FALSE(controller.HasQueuedFiles());
}

TEST_F(FormControllerTest, AnExceptionFromTheRunIsReportedAndTheWindowCarriesOn) {
  const struct {
    const char* name;
    std::function<void(test::CountingEnv&)> fault;
    const char* report;
    std::optional<RunReason> reason;  // none for a failure the engine does not know
  } cases[] = {
      {"out of memory", test::ThrowOnceOpen(std::bad_alloc()), test::kOutOfMemoryReport,
       RunReason::NotEnoughMemory},
      {"other", test::ThrowOnceOpen(std::runtime_error("broken")), "broken", std::nullopt},
      {"header read", test::FailTheHeaderRead, test::kHeaderFailureReport, RunReason::CannotRead},
  };
  test::WriteFile(dir / "run.csv", test::kSource);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::FailingRunEnv files(dir / "run.csv", c.fault);
    FakeFormDialogs boxes;
    RecordingView shown;
    FormController controller(shown, boxes, kUtc, files.env());

    EXPECT_TRUE(controller.ProcessFile(dir / "run.csv"));

    EXPECT_THAT(boxes.errors, ElementsAre(c.report));
    EXPECT_EQ(controller.LastResult().Outcome, RunOutcome::Failed);
    EXPECT_EQ(controller.LastResult().Reason, c.reason);
    EXPECT_EQ(controller.LastRepair(), nullptr);
    EXPECT_FALSE(controller.Running());
    EXPECT_EQ(shown.events.back(), "ended");
    EXPECT_EQ(dir.Names(), (std::set<std::string>{"run.csv"}));
    EXPECT_EQ(files.NamesBeside(dir / "run.csv"), (std::set<std::string>{"run.csv"}));
  }
}

TEST_F(FormControllerTest, NewSettingsShowFromTheNextRunButTheListSeparatorStays) {
  settings.Set(test::kGermanSettings);
  if (!settings.Available()) GTEST_SKIP() << "no German locale";
  test::WriteFile(dir / "run.csv", test::kSource);
  FormController controller(view, dialogs, kUtc);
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

using test::FailingReason;
using test::kFailingSource;
using test::kRefusedReason;
using test::kRefusedSource;

class FormBatchTest : public FormControllerTest {
 protected:
  void SetUp() override {
    test::WriteFile(dir / "a.csv", test::kSource);
    test::WriteFile(dir / "b.csv", test::kSource);
    test::WriteFile(dir / "c.csv", test::kSource);
    test::WriteFile(dir / "plain.csv", kRefusedSource);
    test::WriteFile(dir / "big.csv", kFailingSource);
    controller.SetUpdateInterval(0ms);
    view.controller = &controller;
  }
  std::vector<std::string> Paths(std::initializer_list<const char*> names) {
    std::vector<std::string> paths;
    for (const char* name : names) paths.push_back(dir / name);
    return paths;
  }
  std::string Title(int position, int total) { return test::ExpectedBatchTitle(position, total); }
  bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
  }

  FormController controller{view, dialogs, kUtc};
};

// A batch shows no box per file: the refused and the failed file are listed
// in one box at the end, after the summary line, and in the text box.
TEST_F(FormBatchTest, ABatchListsItsProblemsInOneBoxAndEndsWithTheSummary) {
  const struct {
    const char* name;
    bool throughOpen;
  } cases[] = {{"dropped", false}, {"chosen together in Open", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingView shown;
    FakeFormDialogs boxes;
    FormController batch(shown, boxes, kUtc);
    batch.SetUpdateInterval(0ms);
    std::vector<std::string> textAtBox;
    boxes.onBox = [&] { textAtBox.push_back(shown.text); };
    const std::vector<std::string> files = Paths({"a.csv", "plain.csv", "big.csv", "c.csv"});
    if (c.throughOpen) {
      boxes.choiceLists.push_back(files);
      batch.Open();
    } else {
      EXPECT_TRUE(batch.QueueFiles(files));
      EXPECT_TRUE(batch.RunQueuedFiles());
    }

    // Each file's echo begins with a line naming it, and a refused or
    // failed file's ends with one saying why, its path said once.
    const std::string refused = "Refused: " + dir / "plain.csv" + ": " + kRefusedReason;
    const std::string failed = "Failed: " + FailingReason(dir / "big.csv");
    const std::string summary = "4 files: 2 repaired, 0 already correct, 1 refused, 1 failed";
    std::vector<std::string> echo = {"File 1 of 4: " + dir / "a.csv"};
    echo = test::Concatenated(echo, test::kEchoLines);
    echo = test::Concatenated(
        echo, {"File 2 of 4: " + dir / "plain.csv", refused, "File 3 of 4: " + dir / "big.csv",
               "Key Number,1", "h2", "h3", "h4", failed, "File 4 of 4: " + dir / "c.csv"});
    echo = test::Concatenated(echo, test::kEchoLines);
    echo = test::Concatenated(echo, {refused, failed, summary});
    EXPECT_EQ(shown.text, test::JoinedLines(echo));
    EXPECT_THAT(boxes.warnings, ElementsAre(summary + "\n\n" + refused + "\n" + failed));
    EXPECT_TRUE(boxes.errors.empty());
    // The box opens once the text box has its lines.
    ASSERT_EQ(textAtBox.size(), 1u);
    EXPECT_EQ(textAtBox[0], shown.text);
    EXPECT_THAT(shown.titles, ElementsAre(Title(1, 4), Title(2, 4), Title(3, 4), Title(4, 4),
                                          test::kExpectedFormCaption));
    EXPECT_EQ(dir.Names().count("aFIXED.csv") + dir.Names().count("cFIXED.csv"), 2u);
    EXPECT_FALSE(dir.Names().count("bigFIXED.csv"));
    EXPECT_EQ(test::ReadFile(dir / "cFIXED.csv"), test::kExpectedCorrected);
    EXPECT_FALSE(batch.Busy());
    EXPECT_EQ(batch.RunningBatch(), nullptr);
  }
}

// One file, dropped or opened, shows its own box as it always has, and no
// summary; a refused or failed one leaves the box's text, with its path, in
// the text box.
TEST_F(FormBatchTest, ASingleFileShowsItsBoxAndNoSummary) {
  const std::string plain = dir / "plain.csv";
  const std::string big = dir / "big.csv";
  const std::vector<std::string> bigEcho = {"Key Number,1", "h2", "h3", "h4",
                                            "Failed: " + FailingReason(big)};
  const struct {
    std::string path;
    std::vector<std::string> warnings;
    std::vector<std::string> echo;  // of one run
  } cases[] = {
      {plain, {kRefusedReason}, {"Refused: " + plain + ": " + kRefusedReason}},
      {big, {FailingReason(big)}, bigEcho},
      {dir / "a.csv", {}, test::kEchoLines},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    RecordingView shown;
    FakeFormDialogs boxes;
    FormController single(shown, boxes, kUtc);
    EXPECT_TRUE(single.QueueFiles({c.path}));
    single.RunQueuedFiles();
    boxes.choices.push_back(c.path);
    single.Open();
    EXPECT_EQ(boxes.warnings, test::Concatenated(c.warnings, c.warnings));
    EXPECT_EQ(shown.text, test::JoinedLines(test::Concatenated(c.echo, c.echo)));
    EXPECT_TRUE(shown.titles.empty());
    EXPECT_EQ(shown.betweenFiles, 0);
    EXPECT_EQ(single.Table(), nullptr);
  }
  // A single folder that could not be read: its error report, and its line.
  EXPECT_TRUE(controller.QueueGiven({{{{dir / "locked", 5}}}}));
  controller.RunQueuedFiles();
  EXPECT_THAT(dialogs.errors, ElementsAre(dir / "locked" + ": File access denied."));
  EXPECT_TRUE(dialogs.warnings.empty());
  EXPECT_EQ(view.text, "Failed: " + dir / "locked" + ": File access denied");
}

// Stop drops the files not started yet, during a file's run or between two
// files; the file in hand runs to its end, and the summary counts what ran.
TEST_F(FormBatchTest, StopBetweenFilesLetsTheFileInHandFinish) {
  for (const bool duringTheRun : {true, false}) {
    SCOPED_TRACE(duringTheRun ? "during the first run" : "between the files");
    test::TempDir folder;
    for (const char* name : {"a.csv", "b.csv", "c.csv"}) {
      test::WriteFile(folder / name, test::kSource);
    }
    RecordingView shown;
    FakeFormDialogs boxes;
    FormController batch(shown, boxes, kUtc);
    batch.SetUpdateInterval(0ms);
    shown.controller = &batch;
    std::vector<bool> stopAtStop;
    bool openAtStop = true;
    const auto stop = [&] {
      if (!stopAtStop.empty()) return;
      stopAtStop.push_back(batch.CommandEnabled(FormCommand::Stop));
      openAtStop = batch.CommandEnabled(FormCommand::Open);
      batch.StopBatch();
      stopAtStop.push_back(batch.CommandEnabled(FormCommand::Stop));
    };
    if (duringTheRun) {
      shown.onBatch = [&] {
        if (shown.batches == 2) stop();
      };
    } else {
      shown.onBetweenFiles = stop;
    }

    EXPECT_TRUE(batch.QueueFiles({folder / "a.csv", folder / "b.csv", folder / "c.csv"}));
    EXPECT_FALSE(batch.CommandEnabled(FormCommand::Stop));  // nothing runs yet
    batch.RunQueuedFiles();

    EXPECT_THAT(stopAtStop, ElementsAre(true, false));
    EXPECT_FALSE(openAtStop);
    EXPECT_EQ(folder.Names(), (std::set<std::string>{"a.csv", "aFIXED.csv", "b.csv", "c.csv"}));
    EXPECT_EQ(test::ReadFile(folder / "aFIXED.csv"), test::kExpectedCorrected);
    EXPECT_EQ(shown.text,
              test::JoinedLines(test::Concatenated(
                  test::Concatenated({"File 1 of 3: " + folder / "a.csv"}, test::kEchoLines),
                  {"1 file: 1 repaired, 0 already correct, 0 refused, 0 failed",
                   "Stopped: 2 files not run"})));
    // The table: the file that ran, then those that did not.
    ASSERT_NE(batch.Table(), nullptr);
    ASSERT_EQ(batch.Table()->Size(), 3u);
    EXPECT_EQ(batch.Table()->Outcome(0), FileOutcome::Repaired);
    EXPECT_EQ(batch.Table()->Outcome(1), FileOutcome::NotRun);
    EXPECT_EQ(batch.Table()->Path(2), folder / "c.csv");
    EXPECT_TRUE(boxes.warnings.empty());
    EXPECT_THAT(shown.titles, ElementsAre(Title(1, 3), test::kExpectedFormCaption));
    EXPECT_FALSE(batch.CommandEnabled(FormCommand::Stop));
    EXPECT_TRUE(batch.CommandEnabled(FormCommand::Open));
    // The window was told of every change: Stop was enabled while files
    // waited, and is not once the batch has ended.
    ASSERT_FALSE(shown.stopEnabled.empty());
    EXPECT_TRUE(std::count(shown.stopEnabled.begin(), shown.stopEnabled.end(), true) > 0);
    EXPECT_FALSE(shown.stopEnabled.back());
  }
}

// Files dropped during a batch join it: the count grows, they run in the
// order they came, and one summary counts them all. A stop with a problem
// shows both in the box.
TEST_F(FormBatchTest, FilesDroppedDuringABatchJoinIt) {
  std::vector<bool> scheduled;
  view.onBatch = [&] {
    if (view.batches != 1) return;
    scheduled.push_back(controller.QueueFiles({dir / "plain.csv"}));
    scheduled.push_back(controller.QueueFiles({dir / "c.csv", dir / "big.csv"}));
  };
  view.onBetweenFiles = [&] {
    if (view.betweenFiles == 4) controller.StopBatch();  // after c.csv
  };
  EXPECT_TRUE(controller.QueueFiles({dir / "a.csv", dir / "b.csv"}));
  controller.RunQueuedFiles();

  EXPECT_THAT(scheduled, ElementsAre(false, false));
  // Shown at each file's start, and as files joined during the first.
  EXPECT_THAT(view.titles, ElementsAre(Title(1, 2), Title(1, 3), Title(1, 5), Title(2, 5),
                                       Title(3, 5), Title(4, 5), test::kExpectedFormCaption));
  const std::string summary = "4 files: 3 repaired, 0 already correct, 1 refused, 0 failed";
  const std::string stopped = "Stopped: 1 file not run";
  const std::string refused = "Refused: " + dir / "plain.csv" + ": " + kRefusedReason;
  EXPECT_THAT(dialogs.warnings, ElementsAre(summary + "\n" + stopped + "\n\n" + refused));
  EXPECT_TRUE(EndsWith(view.text, "Done\n" + refused + "\n" + summary + "\n" + stopped));
  EXPECT_TRUE(dir.Names().count("cFIXED.csv"));
  EXPECT_FALSE(controller.HasQueuedFiles());
}

// A folder that could not be read counts as a failed file with the
// system's text for its error; a long list keeps the box short and the text
// box whole.
TEST_F(FormBatchTest, UnreadFoldersFailAndALongListIsCutInTheBox) {
  GivenFiles given{{{{dir / "a.csv"}}, {{dir / "locked", 5}}}};
  std::vector<std::string> lines;
  std::string last;
  for (int i = 1; i <= 12; ++i) {
    const std::string path = dir / (std::string("p").append(std::to_string(i)).append(".csv"));
    test::WriteFile(path, kRefusedSource);
    given.Files.push_back({{path}});
    lines.push_back("Refused: " + path + ": " + kRefusedReason);
    last = "File 14 of 14: " + path;
  }
  lines.insert(lines.begin(), "Failed: " + dir / "locked" + ": File access denied");
  EXPECT_TRUE(controller.QueueGiven(given));
  controller.RunQueuedFiles();

  const std::string summary = "14 files: 1 repaired, 0 already correct, 12 refused, 1 failed";
  std::string box = summary + "\n";
  for (int i = 0; i < 10; ++i) box += "\n" + lines[static_cast<std::size_t>(i)];
  box += "\nand 3 more, listed in the text box";
  EXPECT_THAT(dialogs.warnings, ElementsAre(box));
  EXPECT_TRUE(EndsWith(view.text, last + "\n" + lines.back() + "\n" +
                                      test::JoinedLines(test::Concatenated(lines, {summary}))));
  EXPECT_NE(view.text.find("File 2 of 14: " + dir / "locked\n" + lines.front() + "\n"),
            std::string::npos);
  EXPECT_EQ(view.titles.size(), 15u);
}

// The progress display as a batch goes: the file in hand, the files done,
// the part of the file read, the time left once 2 s have passed, the
// taskbar's state (held while a box waits, red after a problem), and at the
// end the summary alone, the taskbar red while the box waits and then clear.
TEST_F(FormBatchTest, TheProgressDisplayFollowsTheBatch) {
  auto now = std::chrono::steady_clock::time_point{};
  controller.SetClock([&] { return now; });
  int aboutAt = 0;
  int shownInFile = 0;
  view.onBetweenFiles = [&] {
    now += 1s;  // each file takes a second and a tenth
    shownInFile = 0;
    if (view.betweenFiles == 1) {
      aboutAt = static_cast<int>(view.statuses.size());
      controller.About();
    }
  };
  // Once the file's first lines are shown (its line, then the file read),
  // the status is due again.
  view.onBatch = [&] {
    if (++shownInFile == 2) now += 100ms;
  };
  EXPECT_TRUE(controller.QueueFiles(Paths({"a.csv", "b.csv", "c.csv", "plain.csv"})));
  controller.RunQueuedFiles();

  const std::vector<BatchStatus>& seen = view.statuses;
  ASSERT_GE(seen.size(), 10u);
  // The first file starts: nothing done, no estimate yet.
  EXPECT_TRUE(seen[0].Running);
  EXPECT_EQ(seen[0].Ended, 0);
  EXPECT_EQ(seen[0].Total, 4);
  EXPECT_EQ(seen[0].FilePart, 0.0);
  EXPECT_EQ(seen[0].FileLine, "File 1 of 4: " + dir / "a.csv");
  EXPECT_EQ(seen[0].TimeLeft, "");
  EXPECT_EQ(seen[0].Taskbar, TaskbarState::Normal);
  EXPECT_EQ(seen[0].TaskbarTotal, 4 * kTaskbarScale);
  // The About box between the first two files holds the taskbar.
  ASSERT_GT(aboutAt, 0);
  EXPECT_EQ(seen[static_cast<std::size_t>(aboutAt)].Taskbar, TaskbarState::Paused);
  EXPECT_EQ(seen[static_cast<std::size_t>(aboutAt) + 1].Taskbar, TaskbarState::Normal);
  EXPECT_EQ(dialogs.abouts.size(), 1u);
  // A file starts with nothing of it read; each is read to its end while
  // its lines are shown.
  int wholeFiles = 0;
  bool estimated = false;
  std::string fileLine;
  for (const BatchStatus& status : seen) {
    EXPECT_LE(status.TaskbarDone, status.TaskbarTotal);
    if (status.Running && status.FilePart == 1.0) ++wholeFiles;
    if (status.Running && status.FileLine != fileLine) {
      EXPECT_EQ(status.FilePart, 0.0) << status.FileLine;
      fileLine = status.FileLine;
    }
    if (status.Running && status.FileLine == "File 3 of 4: " + dir / "c.csv" && status.Ended == 2) {
      // 2 files in 2.2 s: 2.2 s for the other 2.
      EXPECT_EQ(status.TimeLeft, "About 5 seconds left");
      estimated = true;
    }
  }
  EXPECT_TRUE(estimated);
  EXPECT_GE(wholeFiles, 3);
  // plain.csv is refused: red from then on.
  const BatchStatus& last = seen.back();
  const BatchStatus& atBox = seen[seen.size() - 2];
  EXPECT_FALSE(atBox.Running);
  EXPECT_EQ(atBox.Taskbar, TaskbarState::Error);
  EXPECT_FALSE(last.Running);
  EXPECT_EQ(last.Taskbar, TaskbarState::None);
  EXPECT_THAT(last.Summary,
              ElementsAre("4 files: 3 repaired, 0 already correct, 1 refused, 0 failed"));
  EXPECT_EQ(last.Ended, 4);
  EXPECT_EQ(controller.Status().Taskbar, TaskbarState::None);
  EXPECT_EQ(dialogs.warnings.size(), 1u);
}

// A row of the table opens its file's details, made again from the source
// as a check makes them: nothing is written and nothing echoed; a row whose
// file was not read to its end opens nothing, nor does any row while a run
// is in progress.
TEST_F(FormBatchTest, ARowOpensItsFilesDetailsMadeAgain) {
  struct DetailsView : RecordingView {
    void ShowRepetitions(std::shared_ptr<const RepairDetails> details) override {
      shown.push_back(std::move(details));
    }
    std::vector<std::shared_ptr<const RepairDetails>> shown;
  } detailsView;
  FakeFormDialogs boxes;
  FormController batch(detailsView, boxes, kUtc);
  EXPECT_TRUE(batch.QueueFiles(Paths({"a.csv", "plain.csv"})));
  batch.RunQueuedFiles();
  ASSERT_NE(batch.Table(), nullptr);
  const std::string text = detailsView.text;
  std::filesystem::remove(test::PathOf(dir / "aFIXED.csv"));
  const std::set<std::string> names = dir.Names();

  EXPECT_FALSE(batch.OpenTableRow(1));  // refused
  EXPECT_FALSE(batch.OpenTableRow(7));  // no such row
  EXPECT_TRUE(batch.OpenTableRow(0));
  ASSERT_EQ(detailsView.shown.size(), 1u);
  const RepairDetails& details = *detailsView.shown[0];
  EXPECT_EQ(details.SourcePath, dir / "a.csv");
  EXPECT_EQ(details.CorrectedPath, dir / "aFIXED.csv");
  EXPECT_EQ(details.RowCount, 2);
  EXPECT_EQ(detailsView.text, text);
  EXPECT_EQ(dir.Names(), names);
  // The source gone since: its box says so, and nothing opens.
  std::filesystem::remove(test::PathOf(dir / "a.csv"));
  EXPECT_FALSE(batch.OpenTableRow(0));
  EXPECT_THAT(boxes.warnings.back(), ::testing::StartsWith("Cannot open " + dir / "a.csv"));
  EXPECT_EQ(detailsView.shown.size(), 1u);
}

// Save Table… writes the rows shown as CSV, as a corrected file is written;
// a failure is reported with the path and the system's text.
TEST_F(FormBatchTest, SaveTableWritesTheCsvOrSaysWhyNot) {
  EXPECT_TRUE(controller.QueueFiles(Paths({"a.csv", "plain.csv"})));
  controller.RunQueuedFiles();
  dialogs.tableFiles.push_back(std::nullopt);  // cancelled
  controller.SaveTable();
  dialogs.tableFiles.push_back(dir / "t.csv");
  controller.SaveTable();
  EXPECT_THAT(dialogs.suggestedTables, ElementsAre("batch-table.csv", "batch-table.csv"));
  EXPECT_EQ(test::ReadFile(dir / "t.csv"), "File,Outcome,Changed reps,Message\r\n" + dir / "a.csv" +
                                               ",repaired,left 1-2; right 1,\r\n" +
                                               dir / "plain.csv" +
                                               ",refused,,File format not recognized\r\n");
  EXPECT_TRUE(dialogs.errors.empty());
  const std::string missing = dir / "missing/t.csv";
  EXPECT_FALSE(controller.SaveTableTo(missing));
  ASSERT_EQ(dialogs.errors.size(), 1u);
  EXPECT_THAT(dialogs.errors[0], ::testing::StartsWith("Cannot save " + missing + ": "));
}

// A check of a folder with no data file, or corrected files only: the
// summary says so, and no table is made.
TEST_F(FormBatchTest, NothingToRunIsSaidSo) {
  test::TempDir empty;
  dialogs.checkFolders.push_back(empty.str());
  controller.CheckFolder();
  EXPECT_EQ(view.text, "0 files: 0 would change, 0 already correct, 0 refused, 0 failed");
  dialogs.choiceLists.push_back({dir / "aFIXED.csv", dir / "bFIXED.csv"});
  controller.Open();
  EXPECT_EQ(view.text,
            "0 files: 0 would change, 0 already correct, 0 refused, 0 failed\n"
            "0 files: 0 repaired, 0 already correct, 0 refused, 0 failed\n"
            "2 corrected files left out");
  EXPECT_EQ(controller.Table(), nullptr);
  dialogs.checkLists.push_back({});  // cancelled
  controller.Check();
  EXPECT_EQ(dialogs.checkChooserShown, 1);
}

// A close between two files of a batch ends the window there: the files
// waiting are dropped, and no summary or box comes.
TEST_F(FormBatchTest, ACloseBetweenFilesEndsTheBatchWithTheWindow) {
  view.onBetweenFiles = [&] {
    EXPECT_FALSE(controller.CloseRequested());
    EXPECT_FALSE(controller.ProcessFile(dir / "c.csv"));
    dialogs.choices.push_back(dir / "c.csv");
    controller.Open();
  };
  EXPECT_TRUE(controller.QueueFiles({dir / "a.csv", dir / "b.csv", dir / "c.csv"}));
  controller.RunQueuedFiles();

  EXPECT_THAT(view.RunEvents(), ElementsAre("starting", "ended", "close"));
  EXPECT_EQ(view.text, "File 1 of 3: " + dir / "a.csv\n" + test::JoinedLines(test::kEchoLines));
  EXPECT_TRUE(dialogs.warnings.empty());
  EXPECT_EQ(dialogs.chooserShown, 0);
  EXPECT_FALSE(dir.Names().count("bFIXED.csv"));
  EXPECT_FALSE(controller.HasQueuedFiles());
  EXPECT_TRUE(controller.CloseRequested());
}

// What a run counts as: a repair whose rep tables needed no change is
// already correct, a check's agrees; a problem keeps the texts of its boxes,
// and its line says its path once.
TEST(FormBatchCountTest, ARunCountsByItsOutcomeAndItsChangedReps) {
  RunResult unchanged;
  unchanged.Outcome = RunOutcome::Done;
  RunResult changedRight = unchanged;
  changedRight.ChangedReps[1] = {3};
  RunResult changedLeft = unchanged;
  changedLeft.ChangedReps[0] = {1, 2, 4};
  RunResult refused;
  refused.Outcome = RunOutcome::Refused;
  RunResult failed;
  failed.Outcome = RunOutcome::Failed;
  for (const BatchKind kind : {BatchKind::Repair, BatchKind::Check}) {
    FormBatch batch;
    batch.Kind = kind;
    CountRun(batch, {{"u"}}, unchanged, {});
    CountRun(batch, {{"/d/sub/r"}, 3}, changedRight, {});
    CountRun(batch, {{"l"}}, changedLeft, {});
    CountRun(batch, {{"x"}}, refused, {"Why"});
    CountRun(batch, {{"y"}}, failed, {"", "First", "Second"});
    CountRun(batch, {{"/d/z"}}, failed, {"Cannot open /d/z, IOResult = 5"});
    CountUnreadFolder(batch, {{"/d/locked", 5}});
    EXPECT_EQ(batch.Counts.Changed, 2);
    EXPECT_EQ(batch.Counts.Unchanged, 1);
    EXPECT_EQ(batch.Counts.Refused, 1);
    EXPECT_EQ(batch.Counts.Failed, 3);
    ASSERT_NE(batch.Table, nullptr);
    const BatchTable& table = *batch.Table;
    ASSERT_EQ(table.Size(), 7u);
    const bool check = kind == BatchKind::Check;
    EXPECT_EQ(table.Outcome(0), check ? FileOutcome::Agrees : FileOutcome::AlreadyCorrect);
    EXPECT_EQ(table.Outcome(1), check ? FileOutcome::WouldChange : FileOutcome::Repaired);
    EXPECT_EQ(table.ShownPath(1), "sub/r");
    EXPECT_EQ(table.Reps(1), "right 3");
    EXPECT_EQ(table.Reps(2), "left 1-2, 4");
    EXPECT_EQ(table.Message(4), "First; Second");
    EXPECT_THAT(
        BatchEndLines(batch),
        ElementsAre("Refused: x: Why", "Failed: y: First; Second",
                    "Failed: Cannot open /d/z, IOResult = 5",
                    "Failed: /d/locked: File access denied",
                    check ? "7 files: 2 would change, 1 already correct, 1 refused, 3 failed"
                          : "7 files: 2 repaired, 1 already correct, 1 refused, 3 failed"));
  }
  EXPECT_EQ(ProblemLine(FileOutcome::Failed, "p", ""), "Failed: p");
  EXPECT_EQ(BatchStoppedText(1), "Stopped: 1 file not run");
  EXPECT_EQ(BatchStoppedText(7), "Stopped: 7 files not run");
  EXPECT_EQ(LeftOutText(1), "1 corrected file left out");
  EXPECT_EQ(LeftOutText(285), "285 corrected files left out");
  EXPECT_EQ(FormTitle(0, 0), test::kExpectedFormCaption);
  EXPECT_EQ(FormTitle(37, 300), std::string(test::kExpectedFormCaption) + " - file 37 of 300");
}

// Dropped names: the data files that are files; with more than one, the
// corrected files among them are left out and counted, a single one is
// kept (its run refuses it with a word).
TEST(DroppedFilesTest, OnlyDataFilesThatAreFilesAndNoCorrectedOnesAmongSeveral) {
  const std::vector<std::string> dropped = {
      "/d/a.csv", "/d/notes.txt", "/d/B.CSV",      "/d/folder.csv", "/d/x.csv.bak", "/d/.csv",
      "csv",      "/d/c.Csv",     "/d/aFIXED.csv", "/FIXED/e.csv",  "/d/FIXEDf.CSV"};
  const auto isFile = [](const std::string& path) { return path != "/d/folder.csv"; };
  const GivenFiles given = DroppedFiles(dropped, isFile);
  std::vector<std::string> paths;
  for (const BatchFile& file : given.Files) {
    EXPECT_EQ(file.Item.ErrorCode, 0);
    EXPECT_EQ(file.ShownFrom, 0u);
    paths.push_back(file.Item.Path);
  }
  EXPECT_THAT(paths, ElementsAre("/d/a.csv", "/d/B.CSV", "/d/.csv", "/d/c.Csv", "/FIXED/e.csv"));
  EXPECT_EQ(given.LeftOut, 2);
  const GivenFiles one = DroppedFiles({"/d/aFIXED.csv"}, isFile);
  ASSERT_EQ(one.Files.size(), 1u);
  EXPECT_EQ(one.LeftOut, 0);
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

// Widths counted in characters: each takes one unit, "…" too.
int CharacterCount(std::string_view text) {
  int count = 0;
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

TEST(CaptionShorteningTest, WholeFoldersGoFromTheMiddleFirst) {
  const std::string realistic =
      "Current Source File = /tmp/archive_copy_for_review/2020/realistic.csv";
  const std::string deep = "X /a/bb/ccc/dddd/f";
  const std::string windows = "Current Source File = C:\\Users\\me\\run.csv";
  const std::string umlauts =
      "Name = /M\xc3\xbcller-L\xc3\xbc"
      "denscheid.csv";
  const struct {
    const std::string& caption;
    int width;
    std::string shown;
    char separator = '/';
  } cases[] = {
      // 22 characters of words, then "/tmp" 4, "/archive_copy_for_review" 24,
      // "/2020" 5 and "/realistic.csv" 14: 69 in all.
      {realistic, 69, realistic},
      {realistic, 68, "Current Source File = /tmp/\u2026/2020/realistic.csv"},  // 47
      {realistic, 47, "Current Source File = /tmp/\u2026/2020/realistic.csv"},
      {realistic, 46, "Current Source File = /tmp/\u2026/realistic.csv"},  // 42
      {realistic, 41, "Current Source File = /\u2026/realistic.csv"},      // 38
      {realistic, 38, "Current Source File = /\u2026/realistic.csv"},
      // Then the file name keeps as much of its end as fits.
      {realistic, 37, "Current Source File = /\u2026/\u2026alistic.csv"},
      {realistic, 27, "Current Source File = /\u2026/\u2026v"},
      // Then the caption keeps its start.
      {realistic, 26, "Current Source File = /tm\u2026"},
      {realistic, 5, "Curr\u2026"},
      {realistic, 1, "\u2026"},
      {realistic, 0, ""},
      // Four folders: 18 in all; the third goes first, then the second.
      {deep, 17, "X /a/bb/\u2026/dddd/f"},
      {deep, 15, "X /a/\u2026/dddd/f"},
      {deep, 12, "X /a/\u2026/f"},
      {deep, 7, "X /\u2026/f"},
      // A Windows path: the drive stays with the words. 41 in all.
      {windows, 40, "Current Source File = C:\\Users\\\u2026\\run.csv", '\\'},
      {windows, 39, "Current Source File = C:\\\u2026\\run.csv", '\\'},
      // A file in the root folder; a name is cut between characters only.
      {umlauts, 30, umlauts},
      {umlauts, 29,
       "Name = /\u2026ller-L\xc3\xbc"
       "denscheid.csv"},
      {umlauts, 23,
       "Name = /\u2026\xc3\xbc"
       "denscheid.csv"},
      {umlauts, 22,
       "Name = /\u2026"
       "denscheid.csv"},
      // No path: the end goes.
      {"Rep Lines Read = 2", 18, "Rep Lines Read = 2"},
      {"Rep Lines Read = 2", 10, "Rep Lines\u2026"},
      {"M\xc3\xbcller", 3, "M\xc3\xbc\u2026"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption + " in " + std::to_string(c.width));
    const std::string shown = ShortenedCaption(c.caption, c.width, CharacterCount, c.separator);
    EXPECT_EQ(shown, c.shown);
    EXPECT_LE(CharacterCount(shown), c.width);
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
  for (const MenuText& menu : FormMenus()) {
    for (const MenuItemText& item : menu.items) {
      shown.push_back(PlainCaption(menu.caption) + " > " + PlainCaption(item.caption) + " " +
                      item.shortcut);
    }
  }
  EXPECT_THAT(shown,
              ElementsAre("File > Open Ctrl+O", "File > Check… Ctrl+K",
                          "File > Check Folder… Ctrl+Shift+K", "File > Stop after this file ",
                          "File > Exit Ctrl+Q", "View > Repetitions… Ctrl+R",
                          "View > Batch Table… Ctrl+B", "Help > About T310 Correx "));
  EXPECT_EQ(PlainCaption("Fish && &Chips"), "Fish & Chips");
  EXPECT_THAT(AboutText(), ::testing::StartsWith(std::string("T310 Correx ") + kVersion + "\n"));
}

}  // namespace
}  // namespace t310
