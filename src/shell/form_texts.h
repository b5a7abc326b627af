// Every text of the main window that is not the run's own: caption, menus,
// dialog titles and filter, box titles, the About text and the error
// reports. Both windows take them from here.
#pragma once

#include <string>
#include <vector>

namespace t310 {

inline constexpr const char* kFormCaption = "Vantor T310 Correx Data (BETA)";
inline constexpr const char* kProgramName = "T310 Correx";

// Several files may be chosen at once.
inline constexpr const char* kOpenDialogTitle =
    "Select one or more data files with Right Corruption to fix";
// File > Check… and File > Check Folder….
inline constexpr const char* kCheckDialogTitle = "Select one or more data files to check";
inline constexpr const char* kCheckFolderDialogTitle = "Select a folder of data files to check";
inline constexpr const char* kDataFilesDescription = "T310 Data Files";
inline constexpr const char* kDataFilesPattern = "*.csv";

inline constexpr const char* kWarningTitle = "Warning";
// The error report is titled with the program's name.
inline constexpr const char* kErrorTitle = kProgramName;
inline constexpr const char* kAboutTitle = "About T310 Correx";
// What running out of memory outside a run's own report shows: the same as
// the error report of the I/O code for it (8) and as t310fix.
inline constexpr const char* kOutOfMemoryReport = "Not enough memory.";

// The About box's text: the version, a line on what the program does and its
// licence.
std::string AboutText();

// The error report for an I/O failure: the system's text for the code and a
// full stop.
std::string IoErrorReport(int code);

// What a menu command does. Stop drops the files of a batch not started yet;
// Check and CheckFolder read and recompute files without writing anything;
// BatchTable shows the last batch's table again.
enum class FormCommand { Open, Check, CheckFolder, Stop, Exit, Repetitions, BatchTable, About };

// A menu item: its caption with '&' before the mnemonic's letter, and its
// shortcut ("Ctrl+O") or "" for none.
struct MenuItemText {
  FormCommand command;
  const char* name;
  const char* caption;
  const char* shortcut;
};

struct MenuText {
  const char* name;
  const char* caption;
  std::vector<MenuItemText> items;
};

// The menu bar from left to right.
std::vector<MenuText> FormMenus();

// caption without the mnemonic's '&' ("&&" stays one '&'): what it reads.
std::string PlainCaption(const std::string& caption);

// The window's title: kFormCaption, followed during a batch by where it is
// (" - file 37 of 300"); position 0 is no batch.
std::string FormTitle(int position, int total);

// What the open dialog shows when more files were chosen than its buffer
// holds (Windows' dialog only).
inline constexpr const char* kTooManyChosen =
    "Too many files were chosen at once; choose fewer, or drop their folder on the window.";

}  // namespace t310
