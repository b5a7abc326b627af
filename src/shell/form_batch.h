// A batch of the main window: more than one file given at once (by one drop,
// one Open or Check, or the command line), run one after another. Each file
// that ends takes a row of the batch's table (batch_table.h). While the batch
// runs, what a refused or failed file would show in its boxes is kept in its
// row instead; at its end the text box gets the lines of BatchEndLines() and,
// when a file was refused or failed, one box shows BatchBoxText(). What the
// progress display shows meanwhile is BatchStatusOf().
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "batch_summary.h"
#include "batch_table.h"
#include "data_files.h"
#include "repair_run.h"

namespace t310 {

// A box lists at most this many files; the rest are in the text box.
inline constexpr int kBatchBoxFiles = 10;

// A file a batch is to run (or a folder under a given one that could not be
// read), with where its path's part below the given folder starts (0 for a
// file given by its name).
struct BatchFile {
  BatchItem Item;
  std::size_t ShownFrom = 0;
};

// What paths given together stand for.
struct GivenFiles {
  std::vector<BatchFile> Files;
  // Corrected files named among several, left out as a folder's are.
  int LeftOut = 0;
};

// The files paths stand for, in their order: each path as CollectDataFiles()
// takes it (named: how a named file counts), a folder's files with the part
// below it to be shown. With more than one path, a named file that a folder
// would leave out as corrected ("FIXED" in its name) is left out and
// counted; a single one is kept, and its run refuses it with a word. keep
// (when set) says which named files to keep at all: a drop leaves out what
// is not a regular file. env nullptr: the real file system.
GivenFiles CollectGivenFiles(const std::vector<std::string>& paths, NamedFiles named,
                             Env* env = nullptr,
                             const std::function<bool(const std::string&)>& keep = nullptr);

struct FormBatch {
  std::deque<BatchFile> Waiting;   // not started yet
  std::vector<BatchFile> Dropped;  // by Stop, not yet in the table
  // More than one file was given, or files to check: a batch, not a single
  // file run as before.
  bool IsBatch = false;
  BatchKind Kind = BatchKind::Repair;
  int Total = 0;       // files given so far, the waiting ones too
  int Position = 0;    // the file in hand, 1 up; 0 before the first
  std::string InHand;  // its path as the table shows it
  int NotRun = 0;      // files dropped by Stop
  int LeftOut = 0;     // corrected files given with the others
  bool Stopped = false;
  BatchCounts Counts;
  // Made as the batch starts; the window shows it until the next batch.
  std::shared_ptr<BatchTable> Table;
  std::chrono::steady_clock::time_point StartedAt{};

  bool Started() const { return Position > 0; }
};

// The texts of a refused or failed file's boxes as one message, joined by
// "; " ("" for a failure that said nothing).
std::string JoinedReasons(const std::vector<std::string>& reasons);

// "Refused: {path}: {message}" or "Failed: ...", the path left out when the
// message names it already, so that the line says it once; without a
// message "Failed: {path}".
std::string ProblemLine(FileOutcome outcome, std::string_view path, std::string_view message);

// Counts a run's result and adds its row: a Done run whose rep tables
// needed no change is already correct (agrees, in a check), any other Done
// run repaired (would change). A refused or failed one keeps its reasons
// (the texts of the boxes it would have shown). Returns the row's place
// among those the table shows (BatchTable::Add()).
std::size_t CountRun(FormBatch& batch, const BatchFile& file, const RunResult& result,
                     const std::vector<std::string>& reasons);

// A folder that could not be listed counts as a failed file.
std::size_t CountUnreadFolder(FormBatch& batch, const BatchFile& file);

// File > Stop after this file: the files not started yet are dropped. Once
// the file in hand has ended, EndRows() gives each a row "not run".
void StopWaiting(FormBatch& batch);
void EndRows(FormBatch& batch);

// "Stopped: 1 file not run" / "Stopped: K files not run".
std::string BatchStoppedText(int notRun);
// "1 corrected file left out" / "K corrected files left out".
std::string LeftOutText(int leftOut);

// The summary line, then the stopped line when the batch was stopped and
// the left-out line when corrected files were left out.
std::vector<std::string> BatchSummaryLines(const FormBatch& batch);

// What the text box gets at the end: every problem line, then
// BatchSummaryLines().
std::vector<std::string> BatchEndLines(const FormBatch& batch);

// The box at the end of a batch with problems: BatchSummaryLines(), an
// empty line and the first kBatchBoxFiles problem lines, then "and K more,
// listed in the text box" for the rest.
std::string BatchBoxText(const FormBatch& batch);

// What a window's taskbar button shows of a batch: nothing, its progress,
// its progress held (a box waits for the user), or its progress in the
// colour of trouble (a file was refused or failed).
enum class TaskbarState { None, Normal, Paused, Error };

// What the progress display shows of a batch.
struct BatchStatus {
  // The batch runs: the bars, the file line and the time left are shown;
  // once it has ended only the summary.
  bool Running = false;
  int Ended = 0;  // files ended
  int Total = 0;
  double FilePart = 0;               // of the file in hand, by bytes read: 0 to 1
  std::string FileLine;              // "File 37 of 300: 2024/03/run.csv"
  std::string TimeLeft;              // "" until it can be estimated
  std::vector<std::string> Summary;  // the counts so far, or at the end
  TaskbarState Taskbar = TaskbarState::None;
  // (Ended + FilePart) / Total, in parts of kTaskbarScale.
  unsigned long long TaskbarDone = 0;
  unsigned long long TaskbarTotal = 0;
};
inline constexpr unsigned long long kTaskbarScale = 1000;

// The status of a batch that is under way (running) or ended, with
// filePart of the file in hand read, at now; boxOpen: a box of the program
// waits for the user.
BatchStatus BatchStatusOf(const FormBatch& batch, bool running, double filePart,
                          std::chrono::steady_clock::time_point now, bool boxOpen);

}  // namespace t310
