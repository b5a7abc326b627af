#include "sample_rows.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "corrected_file.h"
#include "datadefs.h"
#include "output_file.h"
#include "source_format.h"

namespace t310 {
namespace {

using Threads = SampleRowFormatter::Threads;

// A row that names its slot, so that order, gaps and repeats show.
void NumberRow(std::string& out, const TSample& sample, const TFormatSettings&) {
  out += std::to_string(static_cast<long>(sample.LeftForce));
}

// Fails at the row of slot 1500 as an allocation would.
void RowFailingAt1500(std::string& out, const TSample& sample, const TFormatSettings& format) {
  if (sample.LeftForce == 1500) throw std::bad_alloc();
  NumberRow(out, sample, format);
}

// Every seventh row far longer than the room a row is given.
void LongRows(std::string& out, const TSample& sample, const TFormatSettings& format) {
  NumberRow(out, sample, format);
  if (static_cast<long>(sample.LeftForce) % 7 == 0) out.append(5000, 'x');
}

std::string Expected(std::size_t count, bool longRows = false) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    text += std::to_string(i);
    if (longRows && i % 7 == 0) text += std::string(5000, 'x');
    text += "\r\n";
  }
  return text;
}

// Fills the table as a run does: each slot is written just before it is
// published, while the formatter may be reading the slots before it, unless
// the formatter takes its line ("<i>.5, <i>", every fifth padded past what it
// takes) to read itself. Once finished, every slot holds its value.
std::string FormatAsARunDoes(Threads threads, std::size_t count,
                             SampleRowFormatter::RowFunction row, std::vector<TSample>& table,
                             std::size_t* taken = nullptr, SampleRowBlocks* spare = nullptr) {
  table.assign(count + 1, ZeroSample);
  SampleRowFormatter rows(table.data(), table.size(), CorrectedFileFormat(), threads, row);
  rows.ReuseBlocks(spare);
  std::size_t took = 0;
  for (std::size_t i = 0; i < count; ++i) {
    std::string line = std::to_string(i) + ".5, " + std::to_string(i);
    if (i % 5 == 0) line.append(300, ' ');
    if (rows.Take(i, line)) {
      ++took;
    } else {
      table[i].DateTime = static_cast<double>(i) + 0.5;
      table[i].LeftForce = static_cast<double>(i);
    }
    rows.Publish(i + 1);
  }
  std::string text(rows.Finish(count));
  for (std::size_t i = 0; i < count; ++i) {
    EXPECT_EQ(table[i].DateTime, static_cast<double>(i) + 0.5) << "slot " << i;
    EXPECT_EQ(table[i].LeftForce, static_cast<double>(i)) << "slot " << i;
  }
  if (taken != nullptr) *taken = took;
  return text;
}

TEST(SampleRowFormatter, EveryRowOnceAndInOrderWithOneOrTwoThreads) {
  constexpr std::size_t kFrom = SampleRowFormatter::kThreadFrom;
  const std::size_t counts[] = {0, 1, kFrom - 1, kFrom, kFrom + 1, 5000, MaxSamples};
  for (Threads threads : {Threads::One, Threads::Two}) {
    for (std::size_t count : counts) {
      SCOPED_TRACE((threads == Threads::Two ? "two threads, " : "one thread, ") +
                   std::to_string(count) + " slots");
      std::vector<TSample> table;
      std::size_t taken = 0;
      EXPECT_EQ(FormatAsARunDoes(threads, count, &NumberRow, table, &taken), Expected(count));
      // Lines are taken only from a running thread, and then about three
      // in eight of the short ones.
      if (threads == Threads::One || count <= kFrom) {
        EXPECT_EQ(taken, 0u);
      } else if (count >= 5000) {
        EXPECT_GT(taken, (count - kFrom) / 4);
        EXPECT_LT(taken, (count - kFrom) / 2);
      }
    }
  }
}

// The text is given room for ordinary rows; longer ones move it to a larger
// block, wherever they come.
TEST(SampleRowFormatter, RowsLongerThanTheirRoomKeepEveryByte) {
  for (Threads threads : {Threads::One, Threads::Two}) {
    SCOPED_TRACE(threads == Threads::Two ? "two threads" : "one thread");
    std::vector<TSample> table;
    EXPECT_EQ(FormatAsARunDoes(threads, 3000, &LongRows, table), Expected(3000, true));
  }
}

// Formatters one after another on the blocks the one before left: a block
// that held longer rows, or more of them, gives none of its old text to
// the next table.
TEST(SampleRowFormatter, BlocksLeftByTheFormatterBeforeGiveTheSameText) {
  SampleRowBlocks spare;
  const struct {
    Threads threads;
    std::size_t count;
    bool longRows;
  } runs[] = {
      {Threads::Two, 5000, false}, {Threads::One, 10, false}, {Threads::One, 3000, true},
      {Threads::Two, 2000, false}, {Threads::One, 0, false},  {Threads::One, 1, false},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(std::to_string(run.count) + " slots");
    std::vector<TSample> table;
    const std::string text = FormatAsARunDoes(
        run.threads, run.count, run.longRows ? &LongRows : &NumberRow, table, nullptr, &spare);
    EXPECT_EQ(text, Expected(run.count, run.longRows));
    EXPECT_GT(spare.Text.size(), 0u);
  }
  EXPECT_GT(spare.Lines.size(), 0u);
}

// An allocation that fails on the formatter's thread reaches the run's
// thread at Finish(), as one that fails on the run's own thread does.
TEST(SampleRowFormatter, AFailedRowIsThrownByFinish) {
  for (Threads threads : {Threads::One, Threads::Two}) {
    SCOPED_TRACE(threads == Threads::Two ? "two threads" : "one thread");
    std::vector<TSample> table;
    EXPECT_THROW(FormatAsARunDoes(threads, 5000, &RowFailingAt1500, table), std::bad_alloc);
  }
}

// A run that ends early never calls Finish(): the thread must stop and be
// waited for, whatever it was doing.
TEST(SampleRowFormatter, ARunThatEndsEarlyStopsTheThread) {
  for (std::size_t published : {SampleRowFormatter::kThreadFrom, std::size_t{3000}}) {
    std::vector<TSample> table(published, ZeroSample);
    {
      SampleRowFormatter rows(table.data(), table.size(), CorrectedFileFormat(), Threads::Two,
                              &NumberRow);
      for (std::size_t i = 1; i <= published; ++i) rows.Publish(i);
    }
    SUCCEED() << "the destructor returned";
  }
}

}  // namespace
}  // namespace t310
