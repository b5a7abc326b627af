/*
 * Supplies the batch window's menus, title and error text as plain data, and the rules that link
 * its sort commands to the table. A sort command goes through SortColumnOf to get its column, then
 * NextSortAscending gives the direction, the two values BatchTable::SortBy takes. Nothing here
 * changes the table or keeps state.
 */
#include "batch_window.h"

#include "messages.h"

namespace t310 {

// Mnemonic letters differ within each menu: Outcome uses U and Changed Reps uses P, since O and R
// belong to other View items.
std::vector<BatchMenu> BatchWindowMenus() {
  return {
      {"File1",
       "&File",
       {{BatchCommand::SaveTable, "SaveTable1", "&Save Table…", "Ctrl+S"},
        {BatchCommand::Close, "Close1", "&Close", "Ctrl+W"}}},
      {"Edit1",
       "&Edit",
       {{BatchCommand::Copy, "Copy1", "&Copy", "Ctrl+C"},
        {BatchCommand::SelectAll, "SelectAll1", "Select &All", "Ctrl+A"}}},
      {"View1",
       "&View",
       {{BatchCommand::OnlyChanges, "OnlyChanges1", "&Only Changes and Problems", "Ctrl+F", true},
        {BatchCommand::Repetitions, "Repetitions1", "&Repetitions…", "Ctrl+R"},
        {BatchCommand::SortByFile, "SortByFile1", "Sort by &File", ""},
        {BatchCommand::SortByOutcome, "SortByOutcome1", "Sort by O&utcome", ""},
        {BatchCommand::SortByReps, "SortByReps1", "Sort by Changed Re&ps", ""},
        {BatchCommand::SortByMessage, "SortByMessage1", "Sort by &Message", ""}}}};
}

// column is written only when the result is true, and must then point to a valid object.
bool SortColumnOf(BatchCommand command, BatchColumn* column) {
  switch (command) {
    case BatchCommand::SortByFile:
      *column = BatchColumn::File;
      return true;
    case BatchCommand::SortByOutcome:
      *column = BatchColumn::Outcome;
      return true;
    case BatchCommand::SortByReps:
      *column = BatchColumn::Reps;
      return true;
    case BatchCommand::SortByMessage:
      *column = BatchColumn::Message;
      return true;
    default:
      return false;
  }
}

// An unsorted table, or one sorted by another column, starts rising; repeating the same column
// alternates falling and rising.
bool NextSortAscending(const BatchTable& table, BatchColumn column) {
  return !(table.Sorted() && table.SortColumn() == column && table.SortAscending());
}

std::string BatchWindowTitle(BatchKind kind, int files) {
  return std::string(kind == BatchKind::Check ? "Check of " : "Repair of ") +
         std::to_string(files) + (files == 1 ? " file" : " files");
}

std::string SaveTableFailure(std::string_view path, int code) {
  std::string text = "Cannot save ";
  text.append(path).append(": ").append(IoErrorText(code)).append(".");
  return text;
}

}  // namespace t310
