#include "sample_rows.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "corrected_file.h"
#include "datadefs.h"
#include "output_file.h"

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
// published, while the formatter may be reading the slots before it.
std::string FormatAsARunDoes(Threads threads, std::size_t count,
                             SampleRowFormatter::RowFunction row, std::vector<TSample>& table) {
  table.assign(count + 1, ZeroSample);
  SampleRowFormatter rows(table.data(), table.size(), CorrectedFileFormat(), threads, row);
  for (std::size_t i = 0; i < count; ++i) {
    table[i].LeftForce = static_cast<double>(i);
    rows.Publish(i + 1);
  }
  return std::string(rows.Finish(count));
}

TEST(SampleRowFormatter, EveryRowOnceAndInOrderWithOneOrTwoThreads) {
  constexpr std::size_t kFrom = SampleRowFormatter::kThreadFrom;
  const std::size_t counts[] = {0, 1, kFrom - 1, kFrom, kFrom + 1, 5000, MaxSamples};
  for (Threads threads : {Threads::One, Threads::Two}) {
    for (std::size_t count : counts) {
      SCOPED_TRACE((threads == Threads::Two ? "two threads, " : "one thread, ") +
                   std::to_string(count) + " slots");
      std::vector<TSample> table;
      EXPECT_EQ(FormatAsARunDoes(threads, count, &NumberRow, table), Expected(count));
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
