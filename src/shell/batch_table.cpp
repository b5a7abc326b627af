/*
 * Stores a batch's results compactly and presents them filtered, sorted and as text. Rows are
 * appended to rows_ and stay there in batch order, their texts packed end to end in texts_; shown_
 * lists the indexes of the visible rows in display order. Add puts a new row into shown_ by binary
 * search, while a change of sort or filter rebuilds it through Reorder, and both rely on Shows and
 * Before for the same filter and order. Copy and CSV output walk shown_ and take their texts from
 * Cell.
 */
#include "batch_table.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "escaped_text.h"
#include "screen_text.h"

namespace t310 {
namespace {

char Folded(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

int Sign(long long v) {
  return v < 0 ? -1 : v > 0 ? 1 : 0;
}

// A cell's text for one line of a copy: its tabs and line breaks are escaped
// already, as every control character is.
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    // A quote inside the field is written twice: a"b becomes "a""b".
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

// Calls field once per column from left to right. The cast needs BatchColumn's values to run from
// 0 to kBatchColumnCount - 1, so a new column has to change both.
template <class Field>
std::string Line(const std::string& separator, const Field& field) {
  std::string line;
  for (int c = 0; c < kBatchColumnCount; ++c) {
    if (c > 0) line += separator;
    line += field(static_cast<BatchColumn>(c));
  }
  return line;
}

}  // namespace

std::string_view FileOutcomeText(FileOutcome outcome) {
  switch (outcome) {
    case FileOutcome::Repaired:
      return "repaired";
    case FileOutcome::AlreadyCorrect:
      return "already correct";
    case FileOutcome::WouldChange:
      return "would change";
    case FileOutcome::Agrees:
      return "agrees";
    case FileOutcome::Refused:
      return "refused";
    case FileOutcome::Failed:
      return "failed";
    case FileOutcome::NotRun:
      return "not run";
  }
  return "";
}

FileOutcome FileOutcomeOf(BatchKind kind, BatchOutcome outcome) {
  const bool check = kind == BatchKind::Check;
  switch (outcome) {
    case BatchOutcome::Changed:
      return check ? FileOutcome::WouldChange : FileOutcome::Repaired;
    case BatchOutcome::Unchanged:
      return check ? FileOutcome::Agrees : FileOutcome::AlreadyCorrect;
    case BatchOutcome::Refused:
      return FileOutcome::Refused;
    case BatchOutcome::Failed:
      return FileOutcome::Failed;
  }
  // Reached only for a value that is none of the enumerators; it counts as a failure.
  return FileOutcome::Failed;
}

bool ChangedOrProblem(FileOutcome outcome) {
  return outcome == FileOutcome::Repaired || outcome == FileOutcome::WouldChange ||
         outcome == FileOutcome::Refused || outcome == FileOutcome::Failed;
}

bool OpensDetails(FileOutcome outcome) {
  return outcome == FileOutcome::Repaired || outcome == FileOutcome::AlreadyCorrect ||
         outcome == FileOutcome::WouldChange || outcome == FileOutcome::Agrees;
}

std::string_view BatchColumnTitle(BatchColumn column) {
  switch (column) {
    case BatchColumn::File:
      return "File";
    case BatchColumn::Outcome:
      return "Outcome";
    case BatchColumn::Reps:
      return "Changed reps";
    case BatchColumn::Message:
      return "Message";
  }
  return "";
}

// Walks both texts in step, taking a pair of digit runs as one unit and other bytes singly, and
// returns at the first difference. Zero comes back only for identical texts.
int NaturalCompare(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      // Two runs of digits: by their values, the run without its leading
      // zeros being as long as the value's digits.
      const std::size_t startA = i;
      const std::size_t startB = j;
      while (i < a.size() && a[i] == '0') ++i;
      while (j < b.size() && b[j] == '0') ++j;
      const std::size_t valueA = i;
      const std::size_t valueB = j;
      while (i < a.size() && IsDigit(a[i])) ++i;
      while (j < b.size() && IsDigit(b[j])) ++j;
      const std::size_t lengthA = i - valueA;
      const std::size_t lengthB = j - valueB;
      // Without leading zeros the longer run is the larger number, so "a2" comes before "a10".
      // Nothing is converted to an integer, so a run of any length compares without overflow.
      if (lengthA != lengthB) return lengthA < lengthB ? -1 : 1;
      if (int c = a.substr(valueA, lengthA).compare(b.substr(valueB, lengthB)); c != 0) {
        return Sign(c);
      }
      const std::size_t zerosA = valueA - startA;
      const std::size_t zerosB = valueB - startB;
      // Equal values are settled here, before the rest of the text is looked at: "7" comes before
      // "007".
      if (zerosA != zerosB) return zerosA < zerosB ? -1 : 1;
      continue;
    }
    // Compared as unsigned, so that bytes from 128 up sort after ASCII whether or not char is
    // signed.
    const auto ca = static_cast<unsigned char>(Folded(a[i]));
    const auto cb = static_cast<unsigned char>(Folded(b[j]));
    if (ca != cb) return ca < cb ? -1 : 1;
    ++i;
    ++j;
  }
  // One text is the start of the other, under these rules; the shorter one comes first.
  if (i < a.size() || j < b.size()) return i < a.size() ? 1 : -1;
  // Only letter case can still differ here: "File" comes before "file".
  return Sign(a.compare(b));
}

std::size_t BatchTable::Add(const BatchRowData& data) {
  const std::string reps = ChangedRepsText(data.ChangedReps);
  constexpr std::size_t kMax = std::numeric_limits<std::uint32_t>::max();
  // Checked before anything is stored, so a refused row leaves the table as it was. The limits are
  // those of the narrower fields in Row and of the 32-bit indexes in shown_.
  if (data.Path.size() > kMax || data.Message.size() > kMax || reps.size() > 0xFFFF ||
      rows_.size() >= kMax) {
    throw std::length_error("The batch table is full.");
  }
  Row row{};
  row.textAt = texts_.size();
  row.pathSize = static_cast<std::uint32_t>(data.Path.size());
  // Capped at the path's length, because ShownPath passes it to substr, which throws for a start
  // past the end.
  row.shownFrom = static_cast<std::uint32_t>(std::min(data.ShownFrom, data.Path.size()));
  row.messageSize = static_cast<std::uint32_t>(data.Message.size());
  row.repsSize = static_cast<std::uint16_t>(reps.size());
  row.outcome = static_cast<std::uint8_t>(data.Outcome);
  // Stops at 255 to fit its byte. Rows with 255 or more changed reps tie on the count and are
  // ordered by their rep lists.
  row.changedCount = static_cast<std::uint8_t>(
      std::min<std::size_t>(255, data.ChangedReps[0].size() + data.ChangedReps[1].size()));
  // Path, reps, message: the accessors find each text by adding up the sizes of those before it,
  // so this order must match theirs.
  texts_.append(data.Path).append(reps).append(data.Message);
  rows_.push_back(row);
  const std::size_t index = rows_.size() - 1;
  // A hidden row is stored all the same and turns up in shown_ when the filter is lifted.
  if (!Shows(index)) return npos;
  // After every row that does not come after it: ties keep the order added.
  const auto at = std::upper_bound(shown_.begin(), shown_.end(), index,
                                   [this](std::size_t a, std::uint32_t b) { return Before(a, b); });
  const auto place = static_cast<std::size_t>(at - shown_.begin());
  // Rows from this place on move down by one, so places a caller noted earlier may now name other
  // rows.
  shown_.insert(at, static_cast<std::uint32_t>(index));
  return place;
}

std::size_t BatchTable::PlaceOf(std::size_t row) const {
  const auto at = std::find(shown_.begin(), shown_.end(), row);
  return at == shown_.end() ? npos : static_cast<std::size_t>(at - shown_.begin());
}

// The view points into texts_, which a later Add may reallocate, so it must not be kept across
// one. The row index is not checked.
std::string_view BatchTable::Path(std::size_t row) const {
  const Row& r = rows_[row];
  return std::string_view(texts_).substr(r.textAt, r.pathSize);
}

std::string_view BatchTable::ShownPath(std::size_t row) const {
  return Path(row).substr(rows_[row].shownFrom);
}

std::string_view BatchTable::Reps(std::size_t row) const {
  const Row& r = rows_[row];
  return std::string_view(texts_).substr(r.textAt + r.pathSize, r.repsSize);
}

std::string_view BatchTable::Message(std::size_t row) const {
  const Row& r = rows_[row];
  return std::string_view(texts_).substr(r.textAt + r.pathSize + r.repsSize, r.messageSize);
}

std::string BatchTable::Cell(std::size_t row, BatchColumn column) const {
  switch (column) {
    case BatchColumn::File:
      return ScreenUtf8(EscapeControlCharacters(ShownPath(row)));
    case BatchColumn::Outcome:
      return std::string(FileOutcomeText(Outcome(row)));
    case BatchColumn::Reps:
      return std::string(Reps(row));
    case BatchColumn::Message:
      return ScreenUtf8(EscapeControlCharacters(Message(row)));
  }
  return {};
}

bool BatchTable::Shows(std::size_t row) const {
  return !only_ || ChangedOrProblem(Outcome(row));
}

bool BatchTable::Before(std::size_t a, std::size_t b) const {
  if (sorted_) {
    int c = 0;
    switch (sortColumn_) {
      case BatchColumn::File:
        c = NaturalCompare(ShownPath(a), ShownPath(b));
        break;
      case BatchColumn::Outcome:
        c = Sign(static_cast<int>(rows_[a].outcome) - static_cast<int>(rows_[b].outcome));
        break;
      case BatchColumn::Reps:
        c = Sign(static_cast<int>(rows_[a].changedCount) - static_cast<int>(rows_[b].changedCount));
        // Equal counts are ordered by the rep lists themselves, with numbers read as numbers.
        if (c == 0) c = NaturalCompare(Reps(a), Reps(b));
        break;
      case BatchColumn::Message:
        c = NaturalCompare(Message(a), Message(b));
        break;
    }
    // Only a real difference is turned round for a falling sort; ties go on to the row index and
    // so keep the batch's order in both directions.
    if (c != 0) return ascending_ ? c < 0 : c > 0;
  }
  return a < b;
}

void BatchTable::Reorder() {
  shown_.clear();
  for (std::size_t row = 0; row < rows_.size(); ++row) {
    if (Shows(row)) shown_.push_back(static_cast<std::uint32_t>(row));
  }
  if (sorted_) {
    // std::sort is not stable, but Before never ties two different rows, so the result is fully
    // determined.
    std::sort(shown_.begin(), shown_.end(),
              [this](std::uint32_t a, std::uint32_t b) { return Before(a, b); });
  }
}

void BatchTable::SortBy(BatchColumn column, bool ascending) {
  sorted_ = true;
  sortColumn_ = column;
  ascending_ = ascending;
  Reorder();
}

void BatchTable::ShowOnlyChangesAndProblems(bool only) {
  if (only == only_) return;
  only_ = only;
  Reorder();
}

std::string BatchTable::CopyText(const std::vector<std::size_t>& places) const {
  std::string text =
      Line("\t", [](BatchColumn c) { return std::string(BatchColumnTitle(c)); }) + '\n';
  for (const std::size_t place : places) {
    // A place past the end is skipped; with no valid place the text is the heading line alone.
    if (place >= shown_.size()) continue;
    const std::size_t row = shown_[place];
    text += Line("\t", [&](BatchColumn c) { return Cell(row, c); }) + '\n';
  }
  return text;
}

std::string BatchTable::CsvText() const {
  std::string text =
      Line(",", [](BatchColumn c) { return CsvField(std::string(BatchColumnTitle(c))); }) + "\r\n";
  for (const std::uint32_t row : shown_) {
    text += Line(",", [&](BatchColumn c) { return CsvField(Cell(row, c)); }) + "\r\n";
  }
  return text;
}

std::size_t BatchTable::MemoryBytes() const {
  // Counts capacity, so room reserved for growth is included.
  return rows_.capacity() * sizeof(Row) + texts_.capacity() +
         shown_.capacity() * sizeof(std::uint32_t);
}

}  // namespace t310
