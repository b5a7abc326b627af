// The sample table's rows of a corrected file, formatted while the source is
// still being read.
//
// A run fills the sample table slot by slot and tells the formatter how many
// slots are final (Publish()). Once the table is large enough for it to pay,
// rows are formatted from the final slots on a thread of the formatter's own,
// so that by the end of the reading most of the table's text is ready; a
// small table, a formatter told to use one thread, or a thread that cannot be
// started leaves all the work to Finish(). Either way the text is the same:
// one row per slot, in slot order, each ended by OutputFile's line break. It
// is kept in one PageBlock, sized for the whole table once a thread formats
// alongside, or for the rows there are when Finish() does it all.
//
// Reading a sample line costs more than formatting its row, so once the
// thread runs the run hands it some of the sample lines (Take()), about
// three in eight, which the thread reads into their slots before it formats
// them: both threads then have about as much to do. Slots whose lines were
// handed over are final only once Finish() has returned.
//
// The formatter only reads slots it has been told are final and the run only
// writes slots past them, so neither waits for the other. Finish() formats
// what is left, waits for the thread and hands the text over; an exception
// the thread met (out of memory) is thrown there, on the run's thread, so a
// run reports it like any other. The destructor stops the thread and waits
// for it, whatever state the run ended in.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "corrected_file.h"
#include "datadefs.h"
#include "page_block.h"

namespace t310 {

// Blocks a formatter leaves behind for the next one: a batch's runs then
// reuse memory whose pages are already there instead of taking fresh ones
// from the system for every file, which on a virtual machine costs as much
// as formatting a small file's rows. They hold the largest blocks seen.
struct SampleRowBlocks {
  PageBlock Text;
  PageBlock Lines;
};

class SampleRowFormatter {
 public:
  enum class Threads { One, Two };
  // How one row is made (AppendSampleRow(); tests put in one that fails).
  using RowFunction = void (*)(std::string& out, const TSample& sample,
                               const TFormatSettings& format);

  // From this many final slots on, a second thread formats alongside.
  static constexpr std::size_t kThreadFrom = 1024;

  // samples (a table of slots slots) and format must outlive the formatter.
  SampleRowFormatter(TSample* samples, std::size_t slots, const TFormatSettings& format,
                     Threads threads, RowFunction row = &AppendSampleRow);
  ~SampleRowFormatter();
  SampleRowFormatter(const SampleRowFormatter&) = delete;
  SampleRowFormatter& operator=(const SampleRowFormatter&) = delete;

  // Slots [0, count) hold their final values or have been taken; count
  // never decreases.
  void Publish(std::size_t count);

  // Offers the sample line of slot, the next one to be published, whose slot
  // still holds the zero record. Returns true when the formatter takes it: it
  // keeps a copy and reads it into the slot itself; false leaves the reading
  // to the run.
  bool Take(std::size_t slot, std::string_view line);

  // The rows of slots [0, count) (all published). Call once; the text lives
  // as long as the formatter.
  std::string_view Finish(std::size_t count);

  // Takes its blocks from spare where they are large enough, and leaves
  // them there when it goes. Call before the first Publish(); spare must
  // outlive the formatter and serve one formatter at a time.
  void ReuseBlocks(SampleRowBlocks* spare) { spare_ = spare; }

 private:
  // A block of at least bytes: the spare one when it is large enough.
  PageBlock Block(PageBlock SampleRowBlocks::*which, std::size_t bytes);
  void StartThread();
  void FormatOnThread();
  // Formats slots [from, to) into the text, which has room for rows rows
  // when it is first made; first reads the taken lines among them, of those
  // in the first taken bytes of lines_, into their slots.
  void FormatRows(std::size_t from, std::size_t to, std::size_t rows, std::size_t taken);

  // What comes before each line taken in lines_ (the line then follows,
  // padded to a multiple of 8 bytes).
  struct TakenLine {
    std::uint32_t slot;
    std::uint32_t length;
  };

  TSample* samples_;
  const std::size_t slots_;
  const TFormatSettings& format_;
  const bool twoThreads_;
  const RowFunction makeRow_;
  PageBlock text_;
  std::size_t textSize_ = 0;
  std::string row_;            // the row being made
  std::size_t formatted_ = 0;  // slots whose rows are in text_
  // The lines taken, in slot order, in a block made once, so that the thread
  // can read what is published while the run adds more.
  PageBlock lines_;
  std::size_t linesSize_ = 0;  // the run's side
  std::size_t nextTaken_ = 0;  // where the first line not yet read into its slot is

  std::thread thread_;
  bool tried_ = false;    // a thread was asked for
  std::size_t told_ = 0;  // the count last handed to the thread
  std::mutex mutex_;
  std::condition_variable wake_;
  // Under mutex_:
  std::size_t published_ = 0;
  std::size_t takenPublished_ = 0;  // the bytes of lines_ whose slots are published
  bool finishing_ = false;          // no slot will be published any more
  bool stopping_ = false;           // the rows are not wanted any more
  std::exception_ptr error_;
  SampleRowBlocks* spare_ = nullptr;
};

}  // namespace t310
