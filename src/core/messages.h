// Every text of the repair engine that the user can read: the captions and
// lines a run shows, the warnings it gives, and the texts of I/O failures.
// Patterns hold only %s (a path) and %d (a number); Message() fills them.
#pragma once

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>

#include "number_format.h"

namespace t310 {

// Captions of the window's labels, and the line that ends a repaired run.
inline constexpr std::string_view kNameCaption = "Current Source File = ";
inline constexpr std::string_view kRepLinesCaption = "Rep Lines Read = ";
inline constexpr std::string_view kDataLinesCaption = "Data Lines Read = ";
inline constexpr std::string_view kDoneLine = "Done";

// Refusals: the file is not processed and nothing is written.
inline constexpr std::string_view kAlreadyProcessed =
    "Can not process an already processed file, %s";
inline constexpr std::string_view kCannotOpen = "Cannot open %s, IOResult = %d";
inline constexpr std::string_view kSourceIsStandardOutput =
    "Cannot process %s, it is the standard output";
inline constexpr std::string_view kFormatNotRecognized = "File format not recognized";
inline constexpr std::string_view kTranslatedFile = "Can not display a translated file";
inline constexpr std::string_view kSameFile =
    "Cannot process %s, it is the same file as its corrected file %s";
inline constexpr std::string_view kAlreadyWrittenInBatch =
    "Cannot process %s, its corrected file %s was already written in this batch";
inline constexpr std::string_view kCannotCreate = "Cannot create %s, IOResult = %d";
inline constexpr std::string_view kChangedWhileRead =
    "Cannot process %s, it changed while it was read";

// Failures once the corrected file is being written.
inline constexpr std::string_view kCannotRead = "Cannot read %s, IOResult = %d";
inline constexpr std::string_view kCannotWrite = "Cannot write %s, IOResult = %d";
inline constexpr std::string_view kLineTooLong =
    "Cannot process %s, line %d is longer than %d bytes";
inline constexpr std::string_view kRepNumberBeyondLimit =
    "Cannot process %s, rep number %d exceeds the limit of %d reps";
inline constexpr std::string_view kDataSectionBeyondLimit =
    "Cannot process %s, its data section exceeds the limit of %d lines";
inline constexpr std::string_view kLeftRepsBeyondLimit =
    "Cannot process %s, the left side exceeds the limit of %d reps";
inline constexpr std::string_view kRightRepsBeyondLimit =
    "Cannot process %s, the right side exceeds the limit of %d reps";
inline constexpr std::string_view kCannotRemoveUnfinished =
    "Cannot remove the unfinished file %s, IOResult = %d";

// The before/after report of a repair (t310fix --report and the repetitions
// window's table): a value the source or the corrected file lacks, the
// counts line, the terminal table's column headers and its note.
inline constexpr std::string_view kReportMissing = "-";
inline constexpr std::string_view kReportCounts =
    "Reps closed: left %d, right %d; rep rows written: %d";
inline constexpr std::array<std::string_view, 5> kReportColumns{
    "Rep", "Left source", "Left recomputed", "Right source", "Right recomputed"};
inline constexpr std::string_view kReportChangedNote =
    "* the recomputed peak power differs from the source";

// A pattern above filled with its values in order.
std::string Message(std::string_view pattern, std::initializer_list<FormatPattern::Arg> args);

// The user's text for an IOResult code (io_result.h), without a full stop
// ("Disk full"), or "I/O error <code>" for a code without a text of its own.
// The error report shows it followed by a full stop.
std::string IoErrorText(int code);

// Whether the code has a text of its own.
bool IoErrorHasText(int code);

}  // namespace t310
