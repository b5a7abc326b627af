#include "window_progress.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QWindow>

#include "batched_progress.h"
#include "caption_label.h"
#include "fake_dialogs.h"
#include "form_expectations.h"
#include "main_form.h"
#include "scoped_env.h"

namespace t310 {
namespace {

using namespace std::chrono_literals;
using test::FakeDialogs;

TEST(ScreenTextTest, KeepsEveryByte) {
  const struct {
    std::string bytes;
    QString text;
  } cases[] = {
      {"Key Number,77", QStringLiteral("Key Number,77")},
      {"M\xc3\xbcller", QString::fromUtf8("M\xc3\xbcller")},  // UTF-8
      {"M\xfcller", QString::fromUtf8("M\xc3\xbcller")},      // not UTF-8: one byte each
      {std::string("a\0b", 3), QString(QStringLiteral("a")) + QChar(0) + 'b'},
      {"", QString()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(ScreenText(c.bytes), c.text);
  }
}

// Records the caption a label shows each time it paints.
class PaintedCaptions : public QObject {
 public:
  explicit PaintedCaptions(QLabel* label) : label_(label) { label->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) captions.push_back(label_->text().toStdString());
    return false;
  }
  std::vector<std::string> captions;

 private:
  QLabel* label_;
};

struct Shown {
  std::string text;
  std::string captions[3];
  EchoPosition top;
  bool newestInView;
  int linesAtWarning;
  int flushes;
  std::vector<std::string> paintedDataCaptions;
};

constexpr int kDataLines = test::kBatchDataLines;

// Drives a window's display through what a long run tells it, with a warning
// in the middle, and returns what the window shows afterwards.
Shown Drive(std::chrono::milliseconds interval, std::chrono::milliseconds tick) {
  test::ScopedEnv env;
  env.Set("LC_ALL", "C");
  FakeDialogs dialogs;
  TMainForm form(&dialogs);
  form.show();
  // Paints only reach a window the platform has exposed.
  for (int i = 0; i < 100 && !form.windowHandle()->isExposed(); ++i) {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  PaintedCaptions painted(form.DataLinesLabel);
  Shown shown{};
  dialogs.onBox = [&] { shown.linesAtWarning = static_cast<int>(form.SummaryData->LineCount()); };

  auto now = std::chrono::steady_clock::time_point{};
  {
    BatchedProgress progress(form, dialogs, interval, [&] { return now += tick; });
    test::DriveBatchRun(progress);
    shown.flushes = progress.Flushes();
  }

  shown.text = form.SummaryData->Text().toStdString();
  shown.captions[0] = form.NameLabel->text().toStdString();
  shown.captions[1] = form.RepLinesLabel->text().toStdString();
  shown.captions[2] = form.DataLinesLabel->text().toStdString();
  shown.top = form.SummaryData->Model().Top();
  shown.newestInView =
      form.SummaryData->NewestInView() && form.SummaryData->Model().Top() != EchoPosition{};
  shown.paintedDataCaptions = painted.captions;
  return shown;
}

TEST(BatchedDisplayTest, BatchingShowsExactlyWhatUpdatingEveryLineShows) {
  const Shown perLine = Drive(0ms, 1ms);
  const Shown batched = Drive(16ms, 1ms);   // one paint per 16 calls
  const Shown atTheEnd = Drive(16ms, 0ms);  // the clock stands still

  EXPECT_EQ(perLine.captions[0], test::kBatchNameCaption);
  EXPECT_EQ(perLine.captions[2], test::kBatchLastDataCaption);
  EXPECT_EQ(perLine.text.substr(0, 14), "\nKey Number,1\n");
  EXPECT_EQ(perLine.text.substr(perLine.text.size() - 5), "\nDone");
  EXPECT_TRUE(perLine.newestInView);
  EXPECT_EQ(perLine.linesAtWarning, test::kBatchLinesAtWarning);

  for (const Shown* other : {&batched, &atTheEnd}) {
    EXPECT_EQ(other->text, perLine.text);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(other->captions[i], perLine.captions[i]);
    EXPECT_EQ(other->top, perLine.top);
    EXPECT_TRUE(other->newestInView);
    // Everything before a warning is shown before its box.
    EXPECT_EQ(other->linesAtWarning, perLine.linesAtWarning);
  }
}

TEST(BatchedDisplayTest, CaptionsVisiblyAdvanceDuringALongRun) {
  const Shown batched = Drive(16ms, 1ms);

  // About two calls per data line, one paint per 16 calls.
  EXPECT_GT(batched.flushes, 2 * kDataLines / 16 - 10);
  EXPECT_LT(batched.flushes, 2 * kDataLines / 16 + 10);
  const std::vector<std::string>& painted = batched.paintedDataCaptions;
  ASSERT_FALSE(painted.empty());
  EXPECT_EQ(painted.back(), "Data Lines Read = 3000");
  // Every call takes 1 ms and a data line two calls, so a paint is due at
  // least every 8 data lines: the painted count never lags the run by more,
  // and never goes back.
  constexpr int kLinesPerInterval = 16 / 2;
  const std::string prefix = "Data Lines Read = ";
  std::vector<int> counts;
  for (const std::string& caption : painted) {
    if (caption.rfind(prefix, 0) == 0) counts.push_back(std::stoi(caption.substr(prefix.size())));
  }
  ASSERT_FALSE(counts.empty());
  EXPECT_LE(counts.front(), kLinesPerInterval);
  for (std::size_t i = 1; i < counts.size(); ++i) {
    EXPECT_GE(counts[i], counts[i - 1]);
    EXPECT_LE(counts[i] - counts[i - 1], kLinesPerInterval) << "after " << counts[i - 1];
  }
}

}  // namespace
}  // namespace t310
