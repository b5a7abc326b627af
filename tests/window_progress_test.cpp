#include "window_progress.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QWindow>

#include "caption_label.h"
#include "fake_dialogs.h"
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
  int scroll;
  bool newestInView;
  int linesAtWarning;
  int flushes;
  std::vector<std::string> paintedDataCaptions;
};

constexpr int kDataLines = 3000;
constexpr int kWarnAfter = 1500;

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
  dialogs.onBox = [&] { shown.linesAtWarning = form.SummaryData->blockCount(); };

  auto now = std::chrono::steady_clock::time_point{};
  {
    WindowProgress progress({&form, form.NameLabel, form.RepLinesLabel, form.DataLinesLabel,
                             form.SummaryData, &dialogs},
                            interval, [&] { return now += tick; });
    progress.SetLabel(ProgressLabel::NameLabel, "Current Source File = /data/M\xfcller.csv");
    progress.AppendLine("");  // an empty first line is a line of its own
    progress.AppendLine("Key Number,1");
    progress.SetLabel(ProgressLabel::RepLinesLabel, "Rep Lines Read = 1");
    for (int i = 1; i <= kDataLines; ++i) {
      progress.AppendLine("1608336000." + std::to_string(i) +
                          ", 100, 0.000, 0.00, 0.0, 100, 0.000, 0.00, 0.0, a long line that "
                          "wraps in the box because it goes on and on and on and on and on");
      progress.SetLabel(ProgressLabel::DataLinesLabel, "Data Lines Read = " + std::to_string(i));
      if (i == kWarnAfter) progress.Warn("Something to say");
    }
    progress.AppendLine("Done");
    shown.flushes = progress.Flushes();
  }

  shown.text = form.SummaryData->toPlainText().toStdString();
  shown.captions[0] = form.NameLabel->text().toStdString();
  shown.captions[1] = form.RepLinesLabel->text().toStdString();
  shown.captions[2] = form.DataLinesLabel->text().toStdString();
  QScrollBar* bar = form.SummaryData->verticalScrollBar();
  shown.scroll = bar->value();
  shown.newestInView = bar->value() == bar->maximum() && bar->maximum() > 0;
  shown.paintedDataCaptions = painted.captions;
  return shown;
}

TEST(WindowProgressTest, BatchingShowsExactlyWhatUpdatingEveryLineShows) {
  const Shown perLine = Drive(0ms, 1ms);
  const Shown batched = Drive(16ms, 1ms);   // one paint per 16 calls
  const Shown atTheEnd = Drive(16ms, 0ms);  // the clock stands still

  EXPECT_EQ(perLine.captions[0],
            "Current Source File = /data/M\xc3\xbc"
            "ller.csv");
  EXPECT_EQ(perLine.captions[2], "Data Lines Read = 3000");
  EXPECT_EQ(perLine.text.substr(0, 14), "\nKey Number,1\n");
  EXPECT_EQ(perLine.text.substr(perLine.text.size() - 5), "\nDone");
  EXPECT_TRUE(perLine.newestInView);
  // Lines 1 and 2, then the data lines up to the warning.
  EXPECT_EQ(perLine.linesAtWarning, 2 + kWarnAfter);

  for (const Shown* other : {&batched, &atTheEnd}) {
    EXPECT_EQ(other->text, perLine.text);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(other->captions[i], perLine.captions[i]);
    EXPECT_EQ(other->scroll, perLine.scroll);
    EXPECT_TRUE(other->newestInView);
    // Everything before a warning is shown before its box.
    EXPECT_EQ(other->linesAtWarning, perLine.linesAtWarning);
  }
}

TEST(WindowProgressTest, CaptionsVisiblyAdvanceDuringALongRun) {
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
