// What every main window of the program must show and do, whatever its
// toolkit: worked out by hand from the window's description and the run
// fixture, and checked by the Qt window's tests and the Win32 window's tests
// alike. Paths in texts are written "{dir}name"; WithFolder() puts the test
// folder in.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "echo_model.h"
#include "env.h"
#include "fault_env.h"
#include "memory_env.h"
#include "messages.h"
#include "progress.h"
#include "run_fixture.h"
#include "test_files.h"

namespace t310::test {

inline constexpr const char* kExpectedFormCaption = "Vantor T310 Correx Data (BETA)";
inline constexpr int kExpectedClientWidth = 911;
inline constexpr int kExpectedClientHeight = 229;
inline constexpr const char* kExpectedFontFamily = "Tahoma";
inline constexpr int kExpectedFormFontPixels = 11;
inline constexpr int kExpectedLabelFontPixels = 16;

struct ExpectedControl {
  const char* name;
  const char* caption;
  int x, y, width, height;
};
// The labels' declared places; each sizes itself to its caption, so a test
// checks the position and caption, and the size against the caption's.
inline const ExpectedControl kExpectedLabels[] = {
    {"NameLabel", "File Name", 16, 8, 70, 19},
    {"RepLinesLabel", "Rep Lines = 0", 16, 33, 99, 19},
    {"DataLinesLabel", "Data Lines = 0", 16, 58, 104, 19},
};
inline const ExpectedControl kExpectedSummaryData{"SummaryData", "", 0, 92, 909, 133};
// The text box follows a resized window: its margins to the client area's
// right and bottom edges.
inline constexpr int kExpectedBoxRightMargin = 2;
inline constexpr int kExpectedBoxBottomMargin = 4;

// The menus every window has, as they read, with mnemonic and shortcut.
struct ExpectedMenuItem {
  const char* menu;  // the menu bar's caption
  char menuMnemonic;
  const char* item;
  char itemMnemonic;
  const char* shortcut;  // "" for none
};
inline const ExpectedMenuItem kExpectedMenuItems[] = {
    {"File", 'F', "Open", 'O', "Ctrl+O"},
    {"File", 'F', "Check…", 'C', "Ctrl+K"},
    {"File", 'F', "Check Folder…", 'F', "Ctrl+Shift+K"},
    {"File", 'F', "Stop after this file", 'S', ""},
    {"File", 'F', "Exit", 'X', "Ctrl+Q"},
    {"View", 'V', "Repetitions…", 'R', "Ctrl+R"},
    {"View", 'V', "Batch Table…", 'B', "Ctrl+B"},
    {"Help", 'H', "About T310 Correx", 'A', ""},
};

// Several files may be chosen.
inline constexpr const char* kExpectedOpenTitle =
    "Select one or more data files with Right Corruption to fix";
inline constexpr const char* kExpectedCheckTitle = "Select one or more data files to check";
inline constexpr const char* kExpectedCheckFolderTitle = "Select a folder of data files to check";
inline constexpr const char* kExpectedFilterDescription = "T310 Data Files";
inline constexpr const char* kExpectedFilterPattern = "*.csv";
inline constexpr const char* kExpectedWarningTitle = "Warning";
inline constexpr const char* kExpectedErrorTitle = "T310 Correx";
inline constexpr const char* kExpectedAboutTitle = "About T310 Correx";

inline std::string WithFolder(std::string text, const std::string& folder) {
  const std::string marker = "{dir}";
  for (std::size_t at = text.find(marker); at != std::string::npos;
       at = text.find(marker, at + folder.size())) {
    text.replace(at, marker.size(), folder);
  }
  return text;
}

// A second file: one rep line (kSource's first) and two data lines.
inline const char* const kSecondSource =
    "Key Number,2\r\nSecond\r\nthree\r\nfour\r\nRep #\r\n"
    "1, 500.0, 120.5, 0.5, 0.25, 1.2, 0.8, 800, 700, 1608336000.25, 1608336001.5, "
    "0,0,0,0,0,0,0,0,0,0, 1500.5, 1400.25, 0.35, 0.45\r\n"
    "0\r\nDateTime\r\n"
    "1608336000.00, 1, 0.5, 1, 10, 1, 0.5, 1, 10\r\n"
    "1608336000.01, 1, 0.2, 1, 10, 1, 0.2, 1, 10\r\n";
inline const std::vector<std::string> kSecondEchoLines = {
    "Key Number,2",
    "Second",
    "three",
    "four",
    kEcho1,
    "1608336000.00, 1, 0.5, 1, 10, 1, 0.5, 1, 10",
    "1608336000.01, 1, 0.2, 1, 10, 1, 0.2, 1, 10",
    "Done",
};

inline std::string JoinedLines(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += '\n';
    text += lines[i];
  }
  return text;
}

inline std::vector<std::string> Concatenated(std::vector<std::string> a,
                                             const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Sources for batches: one the run refuses, and one that fails once its
// corrected file is being written (a rep number past the tables).
inline const char* const kRefusedSource = "Key number\r\n";
inline const char* const kFailingSource = "Key Number,1\r\nh2\r\nh3\r\nh4\r\nRep #\r\n100, 5\r\n";
inline const char* const kRefusedReason = "File format not recognized";
inline std::string FailingReason(const std::string& path) {
  return "Cannot process " + path + ", rep number 100 exceeds the limit of 99 reps";
}

// A folder of a batch: written into a test folder (the subfolder "sub"
// made first), dropped whole or as its files, or chosen in Open. Its data
// files run in the walk's order (names in byte order, a subfolder's files
// where its name sorts); notes.txt is no data file. good.csv is a corrected
// file read back as a source: its rep table is what the recomputation
// gives, so it is already correct.
inline const std::vector<std::pair<std::string, std::string>> kBatchFolderFiles = {
    {"a.csv", kSource},     {"big.csv", kFailingSource},   {"good.csv", kExpectedCorrected},
    {"notes.txt", kSource}, {"plain.csv", kRefusedSource}, {"sub/c.csv", kSource},
};
inline const std::vector<std::string> kBatchFolderDataFiles = {"a.csv", "big.csv", "good.csv",
                                                               "plain.csv", "sub/c.csv"};
inline const char* const kBatchFolderSummary =
    "5 files: 2 repaired, 1 already correct, 1 refused, 1 failed";
// The problem lines, each path said once.
inline const char* const kBatchFolderFailed =
    "Failed: Cannot process {dir}big.csv, rep number 100 exceeds the limit of 99 reps";
inline const char* const kBatchFolderRefused =
    "Refused: {dir}plain.csv: File format not recognized";
// The text box's last lines after the batch, and the one box it shows.
inline const std::vector<std::string> kBatchFolderEnd = {
    kBatchFolderFailed,
    kBatchFolderRefused,
    kBatchFolderSummary,
};
inline const std::string kBatchFolderBox =
    std::string(kBatchFolderSummary) + "\n\n" + kBatchFolderFailed + "\n" + kBatchFolderRefused;
// A batch file's echo begins with a line naming it by its place and its
// path below the folder given (the path as given for a file named
// outright): "File 2 of 5: big.csv". A refused or failed file's echo ends
// with its problem line. {shown} stands for the folder given's part of the
// path: "" for a folder dropped, "{dir}" for files.
inline std::vector<std::string> BatchFolderEcho(const std::string& shown) {
  const auto line = [&](int n, const char* name) {
    return "File " + std::to_string(n) + " of 5: " + shown + name;
  };
  std::vector<std::string> echo = {line(1, "a.csv")};
  echo = Concatenated(echo, kEchoLines);
  echo = Concatenated(echo, {line(2, "big.csv"), "Key Number,1", "h2", "h3", "h4",
                             kBatchFolderFailed, line(3, "good.csv")});
  return echo;  // then good.csv's lines, which the tests do not spell out
}
// The window's title while the batch's n-th file of total runs.
inline std::string ExpectedBatchTitle(int n, int total) {
  return std::string(kExpectedFormCaption) + " - file " + std::to_string(n) + " of " +
         std::to_string(total);
}

// The text box's budget across the files of a batch: four runs of kSource
// chosen together in Open, in a text box that keeps two runs' echo and the
// summary line. A batch run's echo is its file line ("File 1 of 4: " and the
// path, 13 bytes and the path) and kEchoLines, 703 bytes in 14 lines: 716
// bytes and the path's in 15 lines, 956 and the path's with each line's 16
// for its place. Two runs, the summary line (58 + 16) and a dropped-echo
// line (about 80 + 16) come to 2,082 and twice the path's length, three
// runs to 2,868 and three times it: a budget of 2,500 keeps two for any
// path of up to 200 bytes.
inline constexpr std::size_t kTwoRunsBudget = 2500;
inline const std::vector<std::string> kBudgetBatchFiles = {"a.csv", "b.csv", "c.csv", "d.csv"};
inline const char* const kBudgetBatchSummary =
    "4 files: 4 repaired, 0 already correct, 0 refused, 0 failed";
// Lines of a batch run's echo: its file line and kEchoLines.
inline constexpr std::size_t kBatchRunLines = 15;
// The line in place of the dropped echo, once c.csv's, then d.csv's passes
// the budget.
inline const char* const kOneRunDropped =
    "[The echo of the first file was dropped: the text box keeps at most 2.5 kB.]";
inline const char* const kTwoRunsDropped =
    "[The echo of the first 2 files was dropped: the text box keeps at most 2.5 kB.]";
inline const char* const kThreeRunsDropped =
    "[The echo of the first 3 files was dropped: the text box keeps at most 2.5 kB.]";
// The user's place, set as c.csv opens (the echo then holds a.csv's and
// b.csv's runs): b.csv's file line at the top, "Header" of its third line
// selected.
inline constexpr std::size_t kPlacedLine = kBatchRunLines;
inline constexpr std::size_t kSelectedLine = kBatchRunLines + 2;
inline const char* const kPlacedSelection = "Header";
// Puts the user's place there, by the model's own calls: a window's
// scrolling and selecting come down to them.
inline void PlaceTheUser(EchoModel& echo) {
  echo.Select({kSelectedLine, 0}, {kSelectedLine, 6});
  echo.ScrollToStart();
  while (echo.Top().line < kPlacedLine) echo.ScrollRows(1);
}
// A batch run's echo: the file of the given paths (kBudgetBatchFiles in the
// test's folder) at position, 1 up.
inline std::vector<std::string> BudgetRunEcho(const std::vector<std::string>& paths,
                                              std::size_t position) {
  return Concatenated({"File " + std::to_string(position) + " of 4: " + paths[position - 1]},
                      kEchoLines);
}
// What the text box holds and shows as d.csv opens (c.csv's run has
// dropped a.csv's echo; the place and the selection kept on their text),
// and after the batch (d.csv's run has dropped b.csv's, and with it the
// place: the dropped-echo line at the top, nothing selected).
inline std::vector<std::string> BudgetEchoAsDOpens(const std::vector<std::string>& paths) {
  return Concatenated(Concatenated({kOneRunDropped}, BudgetRunEcho(paths, 2)),
                      BudgetRunEcho(paths, 3));
}
inline std::vector<std::string> BudgetEchoAfterTheBatch(const std::vector<std::string>& paths) {
  std::vector<std::string> lines = Concatenated(
      Concatenated({kTwoRunsDropped}, BudgetRunEcho(paths, 3)), BudgetRunEcho(paths, 4));
  lines.push_back(kBudgetBatchSummary);
  return lines;
}

// Opens every source through the default file access, calling a hook first.
class OpenHookEnv : public EnvWrapper {
 public:
  OpenHookEnv() : EnvWrapper(Env::Default()) {}
  IoStatus OpenForReading(Folder& folder, const std::string& name,
                          std::unique_ptr<SequentialFile>* file) override {
    if (onOpen) onOpen();
    return EnvWrapper::OpenForReading(folder, name, file);
  }
  std::function<void()> onOpen;
};

// Runs through File > Open in a new window under the C locale's settings
// (in Windows terms: decimal ".", list ",", short date "M/d/yy", date "/" and
// time ":"), with no UTC offset and "." as system decimal separator.
struct FormRunCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files{};  // written first: name, bytes
  // What is chosen in the open dialog at each Open, in turn: a file's name
  // in the test folder, or nothing for Cancel.
  std::vector<std::optional<std::string>> chosen;
  std::vector<std::string> echo;        // the text box's lines afterwards
  std::array<std::string, 3> captions;  // NameLabel, RepLinesLabel, DataLinesLabel
  std::vector<std::string> warnings{};  // every warning box, in order
  std::vector<std::string> errors{};    // every error report, in order
  std::set<std::string> namesAfter;     // the test folder afterwards
  std::vector<std::pair<std::string, std::string>> contentsAfter{};  // name, bytes
};

inline std::vector<FormRunCase> FormRunCases() {
  const std::array<std::string, 3> untouched = {"File Name", "Rep Lines = 0", "Data Lines = 0"};
  return {
      {.name = "OpenRunsTheChosenFile",
       .files = {{"run.csv", kSource}},
       .chosen = {"run.csv"},
       .echo = kEchoLines,
       .captions = {"Current Source File = {dir}run.csv", "Rep Lines Read = 2",
                    "Data Lines Read = 7"},
       .namesAfter = {"run.csv", "runFIXED.csv"},
       .contentsAfter = {{"runFIXED.csv", kExpectedCorrected}, {"run.csv", kSource}}},
      {.name = "TwoRunsAccumulateInTheTextBox",
       .files = {{"a.csv", kSource}, {"b.csv", kSecondSource}},
       .chosen = {"a.csv", "b.csv"},
       .echo = Concatenated(kEchoLines, kSecondEchoLines),
       .captions = {"Current Source File = {dir}b.csv", "Rep Lines Read = 1",
                    "Data Lines Read = 2"},
       .namesAfter = {"a.csv", "aFIXED.csv", "b.csv", "bFIXED.csv"},
       .contentsAfter = {{"aFIXED.csv", kExpectedCorrected}}},
      {.name = "CancellingTheDialogChangesNothing",
       .chosen = {std::nullopt},
       .echo = {},
       .captions = untouched,
       .namesAfter = {}},
      {.name = "RefusalsShowTheirWarning",
       .files = {{"runFIXED.csv", kSource},
                 {"plain.csv", "Key number\r\n"},
                 {"translated.csv", "Translated Key Number\r\n"}},
       .chosen = {"runFIXED.csv", "none.csv", "plain.csv", "translated.csv"},
       // Each leaves the box's text in the text box, its path said once.
       .echo = {"Refused: Can not process an already processed file, {dir}runFIXED.csv",
                "Refused: Cannot open {dir}none.csv, IOResult = 2",
                "Refused: {dir}plain.csv: File format not recognized",
                "Refused: {dir}translated.csv: Can not display a translated file"},
       // The name shows once a file has opened, before its first line is
       // checked: the last file that opened was translated.csv.
       .captions = {"Current Source File = {dir}translated.csv", "Rep Lines = 0", "Data Lines = 0"},
       .warnings = {"Can not process an already processed file, {dir}runFIXED.csv",
                    "Cannot open {dir}none.csv, IOResult = 2", "File format not recognized",
                    "Can not display a translated file"},
       .namesAfter = {"runFIXED.csv", "plain.csv", "translated.csv"},
       .contentsAfter = {{"runFIXED.csv", kSource}}},
  };
}

// The rep echo's first line in a window created under a user locale whose
// list separator is ';', decimal separator ',' and short date "dd.MM.yyyy"
// (de_DE): the corrected file is still kExpectedCorrected.
inline const char* const kSemicolonEcho1 =
    "1; 500,0; 120,5; 0,5000; 0,2500; 1,200; 0,800; 800,00; 700,00; 19.12.2020 "
    "0:00:00.250; 19.12.2020 0:00:01.500; 1500,5; 1400,3; 0,35; 0,45";

// The file access of a run that is to fail: the source kSource in memory at
// path, read 16 bytes at a time, with the fault a case sets.
class FailingRunEnv {
 public:
  FailingRunEnv(const std::string& path, const std::function<void(CountingEnv&)>& fault) {
    memory_.AddFile(path, kSource);
    fault(counting_);
  }
  Env* env() { return &counting_; }
  // The names in path's folder in memory.
  std::set<std::string> NamesBeside(const std::string& path) const {
    return memory_.Names(FolderOf(path));
  }

 private:
  MemoryEnv memory_{16};
  CountingEnv counting_{16, &memory_};
};

// A read failure (code 5) in the header section: line 1 takes two reads, the
// third, into line 2, fails. The window shows the first line, reports the
// error and writes nothing.
inline void FailTheHeaderRead(CountingEnv& env) {
  env.FailAt(IoOp::Read, 3, 5);
}
// What escapes a run: an exception thrown once the source has opened.
template <class Exception>
std::function<void(CountingEnv&)> ThrowOnceOpen(Exception e) {
  return [e](CountingEnv& env) {
    env.after = [e](const IoPoint& p) {
      if (p.op == IoOp::Open) throw e;
    };
  };
}
inline const char* const kHeaderFailureEcho = "Key Number,77,Test";
inline const char* const kHeaderFailureReport = "File access denied.";
// What running out of memory in a run shows: the text of I/O code 8 and a
// full stop, as t310fix reports it.
inline const char* const kOutOfMemoryReport = "Not enough memory.";

// A long run told straight to a window's display, with a warning in the
// middle: per-line updates and batched ones must leave the same text,
// captions and scroll position, and show everything before the warning
// before its box.
inline constexpr int kBatchDataLines = 3000;
inline constexpr int kBatchWarnAfter = 1500;
inline std::string BatchDataLine(int i) {
  return "1608336000." + std::to_string(i) +
         ", 100, 0.000, 0.00, 0.0, 100, 0.000, 0.00, 0.0, a long line that "
         "wraps in the box because it goes on and on and on and on and on";
}
// Drives progress as such a run does.
template <class Progress>
void DriveBatchRun(Progress& progress) {
  progress.SetLabel(ProgressLabel::NameLabel, "Current Source File = /data/M\xfcller.csv");
  progress.AppendLine("");  // an empty first line is a line of its own
  progress.AppendLine("Key Number,1");
  progress.SetCount(ProgressLabel::RepLinesLabel, "Rep Lines Read = ", 1);
  for (int i = 1; i <= kBatchDataLines; ++i) {
    progress.AppendLine(BatchDataLine(i));
    progress.SetCount(ProgressLabel::DataLinesLabel, "Data Lines Read = ", i);
    if (i == kBatchWarnAfter) {
      progress.Warn(RunWarning{RunReason::ChangedWhileRead, "", "Something to say"});
    }
  }
  progress.AppendLine("Done");
}
// The shown name: the byte that is not UTF-8 shown as the character it is
// in Latin-1.
inline const char* const kBatchNameCaption = "Current Source File = /data/M\xc3\xbcller.csv";
inline const char* const kBatchLastDataCaption = "Data Lines Read = 3000";
// Lines in the box when the warning shows: the empty one, "Key Number,1",
// then the data lines up to the warning.
inline constexpr int kBatchLinesAtWarning = 2 + kBatchWarnAfter;

}  // namespace t310::test
