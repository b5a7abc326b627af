// The batch table: one row per file of a batch, filled as each file ends,
// that both windows show. A row holds the file's path (and how much of it is
// the folder that was given, which the table leaves out), how the file ended,
// the reps its repair changes and, for a refused or failed file, its message;
// not the file's details, which are made again from the source when the user
// opens a row (so a row costs kRowBytes and its texts).
//
// The rows are shown in the order they were added (the batch's order) until
// the user sorts them by a column; ties always keep the batch's order. They
// can be limited to the files that changed or had a problem. A window asks
// for the rows by their place among those shown; the texts it is given are
// what it shows, copies and saves, the same in every window.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "batch_summary.h"

namespace t310 {

// How a file of a batch ended, as the table says it. A repair's files are
// repaired or already correct, a check's would change or agree; files of
// either may be refused or fail, and a stopped batch's files not started are
// not run. The order is the Outcome column's sort order.
enum class FileOutcome : std::uint8_t {
  Repaired,
  AlreadyCorrect,
  WouldChange,
  Agrees,
  Refused,
  Failed,
  NotRun,
};

// "repaired", "already correct", "would change", "agrees", "refused",
// "failed", "not run".
std::string_view FileOutcomeText(FileOutcome outcome);
FileOutcome FileOutcomeOf(BatchKind kind, BatchOutcome outcome);
// Whether the file changed (or would) or had a problem: what the table shows
// when limited.
bool ChangedOrProblem(FileOutcome outcome);
// Whether a row of this outcome opens its file's repetitions window: the
// file was read to its end.
bool OpensDetails(FileOutcome outcome);

enum class BatchColumn { File, Outcome, Reps, Message };
inline constexpr int kBatchColumnCount = 4;
// "File", "Outcome", "Changed reps", "Message".
std::string_view BatchColumnTitle(BatchColumn column);

// A row as it is added.
struct BatchRowData {
  std::string_view Path = {};  // the file as the batch ran it
  std::size_t ShownFrom = 0;   // where the part below the given folder starts
  FileOutcome Outcome = FileOutcome::NotRun;
  std::array<std::vector<int>, 2> ChangedReps{};  // by Side
  std::string_view Message = {};                  // refused or failed: why
};

class BatchTable {
 public:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  // What a row takes besides its texts (the path, the rep list and the
  // message), its place in the shown order included.
  static constexpr std::size_t kRowBytes = 24 + sizeof(std::uint32_t);

  // Adds a row after the others; among the rows shown it takes the place
  // the sort gives it. Returns that place, or npos when it is not shown.
  std::size_t Add(const BatchRowData& data);

  // The rows in all, and those shown.
  std::size_t Size() const { return rows_.size(); }
  std::size_t ShownCount() const { return shown_.size(); }
  // The row (its index in the order added) at a place among those shown.
  std::size_t RowAt(std::size_t place) const { return shown_[place]; }
  // The place a row is shown at, or npos when it is not shown.
  std::size_t PlaceOf(std::size_t row) const;

  std::string_view Path(std::size_t row) const;
  // The path below the folder that was given, or the path as given.
  std::string_view ShownPath(std::size_t row) const;
  FileOutcome Outcome(std::size_t row) const {
    return static_cast<FileOutcome>(rows_[row].outcome);
  }
  std::string_view Reps(std::size_t row) const;
  std::string_view Message(std::size_t row) const;
  // What the cell shows, copies and saves: valid UTF-8 (a path that is not
  // is shown one character per byte), control characters escaped as
  // t310fix escapes them.
  std::string Cell(std::size_t row, BatchColumn column) const;

  // Sorts the rows shown by a column, rising or falling; ties keep the
  // order added. File and Message compare as people read names (letters in
  // either case alike, a run of digits by its number), Reps by how many
  // reps change, then as text.
  void SortBy(BatchColumn column, bool ascending);
  bool Sorted() const { return sorted_; }
  BatchColumn SortColumn() const { return sortColumn_; }
  bool SortAscending() const { return ascending_; }
  // Shows only the rows that ChangedOrProblem(), or every row again.
  void ShowOnlyChangesAndProblems(bool only);
  bool OnlyChangesAndProblems() const { return only_; }

  // Rows shown, by their places (rising), as tab-separated lines under a
  // heading line, each ended by '\n': what Copy puts on the clipboard. A tab
  // or line break in a cell is escaped, so that each row stays one line.
  std::string CopyText(const std::vector<std::size_t>& places) const;
  // Every row shown, in the order shown, as CSV: comma-separated, a field
  // with a comma, a quote or a line break quoted (its quotes doubled), a
  // heading line, lines ended by CR LF, UTF-8.
  std::string CsvText() const;

  // The memory the table holds: its rows, their texts and the order shown.
  std::size_t MemoryBytes() const;

 private:
  struct Row {
    std::size_t textAt;  // the path, the rep list and the message, in texts_
    std::uint32_t pathSize;
    std::uint32_t shownFrom;
    std::uint32_t messageSize;
    std::uint16_t repsSize;
    std::uint8_t outcome;
    std::uint8_t changedCount;  // reps changed, both sides
  };
  static_assert(sizeof(Row) + sizeof(std::uint32_t) == kRowBytes);

  bool Shows(std::size_t row) const;
  // Whether row a comes before row b in the order shown.
  bool Before(std::size_t a, std::size_t b) const;
  void Reorder();

  std::vector<Row> rows_;
  std::string texts_;
  std::vector<std::uint32_t> shown_;  // rows by their place
  bool sorted_ = false;
  BatchColumn sortColumn_ = BatchColumn::File;
  bool ascending_ = true;
  bool only_ = false;
};

// a and b compared as people read file names: ASCII letters in either case
// alike, a run of digits by its value (fewer leading zeros first among equal
// values), other bytes by their value; texts that still tie by their bytes.
// Negative, zero or positive.
int NaturalCompare(std::string_view a, std::string_view b);

}  // namespace t310
