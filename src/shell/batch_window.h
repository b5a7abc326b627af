// The batch window, which shows a batch's table (batch_table.h) beside the
// main window, without a toolkit: its title, menus, texts and first size.
// Each window opens it when a batch starts and keeps it (View > Batch
// Table… shows it again) until the next batch replaces its table. A single
// file's run leaves it as it was.
//
// Above the table: while the batch runs, the file in hand ("File 37 of 300:
// 2024/03/run.csv"), a bar of the files ended of all, a bar of the file in
// hand by bytes read and the time left once it can be estimated; then the
// batch's summary lines. Below them the choice to show only the files that
// changed or had a problem, then the table. Enter or a double-click on a row
// (or View > Repetitions…) opens that file's repetitions window; a click on
// a column's title sorts by it, a second click the other way.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "batch_summary.h"
#include "batch_table.h"
#include "form_layout.h"

namespace t310 {

enum class BatchCommand {
  SaveTable,
  Close,
  Copy,
  SelectAll,
  OnlyChanges,
  Repetitions,
  SortByFile,
  SortByOutcome,
  SortByReps,
  SortByMessage,
};

// A menu item: its caption with '&' before the mnemonic's letter, its
// shortcut ("Ctrl+S", "" for none), and whether it is checked on and off.
struct BatchMenuItem {
  BatchCommand command;
  const char* name;
  const char* caption;
  const char* shortcut;
  bool checkable = false;
};

struct BatchMenu {
  const char* name;
  const char* caption;
  std::vector<BatchMenuItem> items;
};

// The menu bar from left to right: File (Save Table…, Close), Edit (Copy,
// Select All), View (the filter, Repetitions…, the four sorts).
std::vector<BatchMenu> BatchWindowMenus();

// The column a sort command sorts by; false for another command.
bool SortColumnOf(BatchCommand command, BatchColumn* column);
// Whether the next sort by column rises: unless the table is sorted rising
// by it already.
bool NextSortAscending(const BatchTable& table, BatchColumn column);

// "Repair of 300 files", "Check of 1 file".
std::string BatchWindowTitle(BatchKind kind, int files);

inline constexpr const char* kOnlyChangesCaption =
    "Show only the files that changed or had a problem";
inline constexpr const char* kSaveTableTitle = "Save Table";
// What Save Table… suggests, in the user's home folder: not beside the data
// files, where a folder's batch would take it for one.
inline constexpr const char* kSuggestedTableName = "batch-table.csv";
inline constexpr const char* kTableFilesDescription = "CSV files";

// The error report when the table cannot be saved: "Cannot save PATH: the
// text of the I/O code."
std::string SaveTableFailure(std::string_view path, int code);

// The window's first client area and its smallest, at 96 dpi; the margin
// around its parts and between them.
inline constexpr int kBatchClientWidth = 900;
inline constexpr int kBatchClientHeight = 520;
inline constexpr int kBatchMinClientWidth = 420;
inline constexpr int kBatchMinClientHeight = 260;
inline constexpr int kBatchMargin = 8;
inline constexpr int kBatchBarHeight = 16;
// The first widths of the columns, at 96 dpi; the last takes the rest.
inline constexpr int kBatchColumnWidths[kBatchColumnCount - 1] = {340, 110, 170};

}  // namespace t310
