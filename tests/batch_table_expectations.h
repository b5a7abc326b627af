// What every window's batch table must show and do, worked out by hand from
// the batch folder of form_expectations.h, and checked by the Qt window's
// tests and the Win32 window's tests alike through a driver each window's
// tests fill in: the rows and their cells, each column's sort both ways, the
// filter, the selection kept through a sort, Copy, Save Table's CSV, a row's
// repetitions window, a check that writes nothing, and corrected files left
// out of files given together.
#pragma once

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "form_expectations.h"
#include "test_files.h"

namespace t310::test {

// A window and its batch window, as its tests drive and read them.
class BatchWindowDriver {
 public:
  virtual ~BatchWindowDriver() = default;
  // The main window's command whose menu item reads caption ("Open",
  // "Check Folder…"), then the window answers its events until no run is
  // in progress.
  virtual void Command(const std::string& caption) = 0;
  // The text box's lines.
  virtual std::vector<std::string> EchoLines() = 0;

  // The batch window: shown, its title, the table's column titles, its rows
  // as shown (each row's cells) and the summary lines above it.
  virtual bool Shown() = 0;
  virtual std::string Title() = 0;
  virtual std::vector<std::string> ColumnTitles() = 0;
  virtual std::vector<std::vector<std::string>> Rows() = 0;
  virtual std::vector<std::string> Summary() = 0;
  // Whether the progress display's bars are shown; the files its bar counts
  // as done, and the file line above it.
  virtual bool BarsShown() = 0;
  virtual int FilesDone() = 0;
  virtual std::string FileLine() = 0;
  // A click on a column's title; the filter's check box.
  virtual void ClickColumn(int column) = 0;
  virtual void ShowOnlyChanges(bool only) = 0;
  // Selects the rows at these places (the first of them current).
  virtual void Select(const std::vector<int>& places) = 0;
  // Edit > Copy: what the clipboard then holds.
  virtual std::string Copy() = 0;
  // File > Save Table… (its dialog answered by the fake dialogs).
  virtual void SaveTable() = 0;
  // Enter on the row at place.
  virtual void OpenRow(int place) = 0;
  // The repetitions window's title and summary line; "" while there is none.
  virtual std::string RepetitionsTitle() = 0;
  virtual std::string RepetitionsSummary() = 0;
};

inline const std::vector<std::string> kExpectedBatchColumns = {"File", "Outcome", "Changed reps",
                                                               "Message"};
// kSource's repair changes left reps 1 and 2 and right rep 1 (traced in
// run_fixture.h): rep 1's peaks and the left side's rep 2, which closed with
// no power; right rep 2 keeps what its rep line had.
inline constexpr const char* kSourceChangedReps = "left 1-2; right 1";
inline const char* const kBigMessage =
    "Cannot process {dir}big.csv, rep number 100 exceeds the limit of 99 reps";

// The folder batch's rows in the order they ran; {shown} as for
// BatchFolderEcho(). A check's outcomes are "would change" and "agrees".
inline std::vector<std::vector<std::string>> BatchFolderRows(const std::string& shown,
                                                             bool check = false) {
  return {
      {shown + "a.csv", check ? "would change" : "repaired", kSourceChangedReps, ""},
      {shown + "big.csv", "failed", "", kBigMessage},
      {shown + "good.csv", check ? "agrees" : "already correct", "", ""},
      {shown + "plain.csv", "refused", "", kRefusedReason},
      {shown + "sub/c.csv", check ? "would change" : "repaired", kSourceChangedReps, ""},
  };
}
inline const char* const kBatchFolderCheckSummary =
    "5 files: 2 would change, 1 already correct, 1 refused, 1 failed";

// Each click on a column's title in turn, and the files then shown (by
// their names below the folder): a first click sorts rising, a second
// falling; ties keep the order the files ran in.
struct SortStep {
  int column;
  std::vector<std::string> files;
};
inline const std::vector<SortStep> kBatchSortSteps = {
    {0, {"a.csv", "big.csv", "good.csv", "plain.csv", "sub/c.csv"}},
    {0, {"sub/c.csv", "plain.csv", "good.csv", "big.csv", "a.csv"}},
    // repaired, already correct, refused, failed.
    {1, {"a.csv", "sub/c.csv", "good.csv", "plain.csv", "big.csv"}},
    {1, {"big.csv", "plain.csv", "good.csv", "a.csv", "sub/c.csv"}},
    // By how many reps change: none, then three each.
    {2, {"big.csv", "good.csv", "plain.csv", "a.csv", "sub/c.csv"}},
    {2, {"a.csv", "sub/c.csv", "big.csv", "good.csv", "plain.csv"}},
    // No message first, then "Cannot process …" before "File format …".
    {3, {"a.csv", "good.csv", "sub/c.csv", "big.csv", "plain.csv"}},
};
// Sorted by message, only the files that changed or had a problem.
inline const std::vector<std::string> kBatchFilteredFiles = {"a.csv", "sub/c.csv", "big.csv",
                                                             "plain.csv"};

// Copy of a.csv's and plain.csv's rows: a heading line, then the cells
// tab-separated, each line ended by a line break.
inline const char* const kBatchCopied =
    "File\tOutcome\tChanged reps\tMessage\n"
    "a.csv\trepaired\tleft 1-2; right 1\t\n"
    "plain.csv\trefused\t\tFile format not recognized\n";
// Save Table… with the table sorted by file, rising: comma-separated, a
// field with a comma quoted, lines ended by CR LF.
inline const char* const kBatchSaved =
    "File,Outcome,Changed reps,Message\r\n"
    "a.csv,repaired,left 1-2; right 1,\r\n"
    "big.csv,failed,,\"Cannot process {dir}big.csv, rep number 100 exceeds the limit of 99 "
    "reps\"\r\n"
    "good.csv,already correct,,\r\n"
    "plain.csv,refused,,File format not recognized\r\n"
    "sub/c.csv,repaired,left 1-2; right 1,\r\n";
// a.csv's repetitions window, made again from its source.
inline const char* const kBatchRowTitle = "Repetitions - a.csv";
inline const char* const kBatchRowSummary =
    "Corrected file: aFIXED.csv    Reps closed: left 2, right 1    Rep rows written: 2";
// The same row of a check, which wrote nothing.
inline const char* const kCheckRowSummary =
    "Corrected file, not written by the check: aFIXED.csv    Reps closed: left 2, right 1    "
    "Rep rows a repair writes: 2";

// text with every '/' as separator (a Windows path's '\').
inline std::string WithSeparator(std::string text, char separator) {
  for (char& c : text) {
    if (c == '/') c = separator;
  }
  return text;
}

// Every file under folder, by its path below it with '/' between folders.
inline std::set<std::string> TreeNames(const std::string& folder) {
  std::set<std::string> names;
  const std::filesystem::path root = PathOf(folder);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) {
      names.insert(Utf8Of(entry.path().lexically_relative(root).generic_u8string()));
    }
  }
  return names;
}

// Writes the batch folder into folder (which ends in separator, its "sub"
// folder made).
inline void WriteBatchFolder(const std::string& folder, char separator) {
  std::filesystem::create_directories(PathOf(folder + "sub"));
  for (const auto& [name, bytes] : kBatchFolderFiles) {
    WriteFile(folder + WithSeparator(name, separator), bytes);
  }
}

// The file column of the rows shown.
inline std::vector<std::string> ShownFiles(BatchWindowDriver& window) {
  std::vector<std::string> files;
  for (const std::vector<std::string>& row : window.Rows()) files.push_back(row.at(0));
  return files;
}

inline std::vector<std::string> Separated(const std::vector<std::string>& files, char separator) {
  std::vector<std::string> separated;
  for (const std::string& file : files) separated.push_back(WithSeparator(file, separator));
  return separated;
}

// What the progress display showed as each file of the folder batch
// opened: its bars, the files done and the file in hand.
struct ProgressSeen {
  bool bars;
  int done;
  std::string fileLine;
  friend bool operator==(const ProgressSeen&, const ProgressSeen&) = default;
};
inline std::vector<ProgressSeen> BatchFolderProgress(char separator) {
  std::vector<ProgressSeen> seen;
  for (std::size_t i = 0; i < kBatchFolderDataFiles.size(); ++i) {
    seen.push_back({true, static_cast<int>(i),
                    "File " + std::to_string(i + 1) +
                        " of 5: " + WithSeparator(kBatchFolderDataFiles[i], separator)});
  }
  return seen;
}
inline ProgressSeen SeenNow(BatchWindowDriver& window) {
  return {window.BarsShown(), window.FilesDone(), window.FileLine()};
}

// After the folder batch ran from the folder dropped whole: the batch
// window and everything its table does.
template <class Dialogs>
void ExpectTheBatchTable(BatchWindowDriver& window, Dialogs& dialogs, const std::string& folder,
                         char separator) {
  const auto withFolder = [&](const std::string& text) {
    return WithSeparator(WithFolder(text, folder), separator);
  };
  ASSERT_TRUE(window.Shown());
  EXPECT_EQ(window.Title(), "Repair of 5 files");
  EXPECT_EQ(window.ColumnTitles(), kExpectedBatchColumns);
  std::vector<std::vector<std::string>> rows;
  for (std::vector<std::string> row : BatchFolderRows("")) {
    for (std::string& cell : row) cell = withFolder(cell);
    rows.push_back(row);
  }
  EXPECT_EQ(window.Rows(), rows);
  EXPECT_EQ(window.Summary(), std::vector<std::string>{kBatchFolderSummary});
  EXPECT_FALSE(window.BarsShown());

  for (const SortStep& step : kBatchSortSteps) {
    SCOPED_TRACE("a click on column " + std::to_string(step.column));
    window.ClickColumn(step.column);
    EXPECT_EQ(ShownFiles(window), Separated(step.files, separator));
  }
  window.ShowOnlyChanges(true);
  EXPECT_EQ(ShownFiles(window), Separated(kBatchFilteredFiles, separator));
  window.ShowOnlyChanges(false);
  EXPECT_EQ(window.Rows().size(), 5u);

  // Sorted by message: a.csv first, plain.csv last. The rows selected stay
  // selected through a sort.
  window.Select({0, 4});
  window.ClickColumn(0);
  EXPECT_EQ(ShownFiles(window), Separated(kBatchSortSteps[0].files, separator));
  EXPECT_EQ(window.Copy(), kBatchCopied);

  // Save Table… writes the rows shown, completely; its dialog suggests a
  // name away from the data files.
  const std::string saved = folder + "table.txt";
  dialogs.tableFiles.push_back(saved);
  window.SaveTable();
  EXPECT_EQ(dialogs.suggestedTables, std::vector<std::string>{"batch-table.csv"});
  EXPECT_EQ(ReadFile(saved), withFolder(kBatchSaved));
  EXPECT_TRUE(dialogs.errors.empty());

  // Enter on a.csv's row: its repetitions window, made again from the
  // source; the text box is left as it was. A refused file's row opens
  // nothing.
  const std::size_t echoed = window.EchoLines().size();
  EXPECT_EQ(window.RepetitionsTitle(), "");
  window.OpenRow(3);  // plain.csv
  EXPECT_EQ(window.RepetitionsTitle(), "");
  window.OpenRow(0);
  EXPECT_EQ(window.RepetitionsTitle(), kBatchRowTitle);
  EXPECT_EQ(window.RepetitionsSummary(), kBatchRowSummary);
  EXPECT_EQ(window.EchoLines().size(), echoed);
  EXPECT_TRUE(dialogs.errors.empty());
}

// File > Check Folder… on the batch folder: the same table with a check's
// outcomes, the echo's lines without "Done", and nothing written: no
// corrected file, no temporary file, the folder as it was.
template <class Dialogs>
void ExpectACheckWritesNothing(BatchWindowDriver& window, Dialogs& dialogs,
                               const std::string& folder, char separator) {
  const std::set<std::string> before = TreeNames(folder);
  const std::size_t echoed = window.EchoLines().size();
  dialogs.checkFolders.push_back(folder);
  window.Command("Check Folder…");

  EXPECT_EQ(TreeNames(folder), before);
  for (const auto& [name, bytes] : kBatchFolderFiles) {
    EXPECT_EQ(ReadFile(folder + WithSeparator(name, separator)), bytes) << name;
  }
  ASSERT_TRUE(window.Shown());
  EXPECT_EQ(window.Title(), "Check of 5 files");
  std::vector<std::vector<std::string>> rows;
  for (std::vector<std::string> row : BatchFolderRows("", true)) {
    for (std::string& cell : row) cell = WithSeparator(WithFolder(cell, folder), separator);
    rows.push_back(row);
  }
  EXPECT_EQ(window.Rows(), rows);
  EXPECT_EQ(window.Summary(), std::vector<std::string>{kBatchFolderCheckSummary});
  const std::vector<std::string> all = window.EchoLines();
  ASSERT_GE(all.size(), echoed);
  const std::vector<std::string> echo(all.begin() + static_cast<std::ptrdiff_t>(echoed), all.end());
  EXPECT_EQ(std::count(echo.begin(), echo.end(), "Done"), 0);
  // a.csv's echo, named, without "Done".
  std::vector<std::string> first = {"File 1 of 5: a.csv"};
  first = Concatenated(first, std::vector<std::string>(kEchoLines.begin(), kEchoLines.end() - 1));
  first.push_back("File 2 of 5: big.csv");
  ASSERT_GE(echo.size(), first.size());
  EXPECT_EQ(std::vector<std::string>(echo.begin(), echo.begin() + first.size()), first);
  EXPECT_EQ(echo.back(), kBatchFolderCheckSummary);
  // Its one box, as a repair's.
  ASSERT_FALSE(dialogs.warnings.empty());
  EXPECT_EQ(dialogs.warnings.back().substr(0, std::string(kBatchFolderCheckSummary).size()),
            kBatchFolderCheckSummary);
  // a.csv's row opens its repetitions window, which says nothing was written.
  window.OpenRow(0);
  EXPECT_EQ(window.RepetitionsSummary(), kCheckRowSummary);
  EXPECT_EQ(TreeNames(folder), before);
}

// Files chosen together in Open, among them the corrected files of an
// earlier run: those are left out and counted once.
template <class Dialogs>
void ExpectCorrectedFilesLeftOut(BatchWindowDriver& window, Dialogs& dialogs,
                                 const std::string& folder) {
  WriteFile(folder + "a.csv", kSource);
  WriteFile(folder + "aFIXED.csv", kExpectedCorrected);
  WriteFile(folder + "good.csv", kExpectedCorrected);
  WriteFile(folder + "goodFIXED.csv", kExpectedCorrected);
  dialogs.choiceLists.push_back(
      {folder + "a.csv", folder + "aFIXED.csv", folder + "good.csv", folder + "goodFIXED.csv"});
  const std::size_t echoed = window.EchoLines().size();
  window.Command("Open");

  const std::vector<std::string> all = window.EchoLines();
  ASSERT_GE(all.size(), echoed);
  const std::vector<std::string> echo(all.begin() + static_cast<std::ptrdiff_t>(echoed), all.end());
  ASSERT_GE(echo.size(), 2u);
  EXPECT_EQ(echo[echo.size() - 2], "2 files: 1 repaired, 1 already correct, 0 refused, 0 failed");
  EXPECT_EQ(echo.back(), "2 corrected files left out");
  EXPECT_EQ(echo.front(), "File 1 of 2: " + folder + "a.csv");
  EXPECT_EQ(window.Rows().size(), 2u);
  EXPECT_EQ(window.Summary(),
            (std::vector<std::string>{"2 files: 1 repaired, 1 already correct, 0 refused, 0 failed",
                                      "2 corrected files left out"}));
  EXPECT_TRUE(dialogs.warnings.empty());
}

}  // namespace t310::test
