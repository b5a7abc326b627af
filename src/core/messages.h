// Every text of the repair engine that the user can read: the captions and
// lines a run shows, the warnings it gives, and the texts of I/O failures.
// Patterns hold only %s (a path) and %d (a number); Message() fills them,
// and a pattern that does not fit its arguments does not compile.
//
// Why a run ends early, or what else it warns of, is a RunReason; its text is
// made from the reason here, in RunWarningText(), and nowhere else.
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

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

// Why a run ended before "Done", or what else it warns of. Each has one
// pattern above.
enum class RunReason {
  AlreadyProcessed,        // kAlreadyProcessed: the path holds "FIXED"
  CannotOpen,              // kCannotOpen
  SourceIsStandardOutput,  // kSourceIsStandardOutput
  FormatNotRecognized,     // kFormatNotRecognized: line 1 lacks "Key Number"
  TranslatedFile,          // kTranslatedFile
  SameFile,                // kSameFile
  AlreadyWrittenInBatch,   // kAlreadyWrittenInBatch
  CannotCreate,            // kCannotCreate
  ChangedWhileRead,        // kChangedWhileRead
  CannotRead,              // kCannotRead
  CannotWrite,             // kCannotWrite (the sync, the move, the folder sync too)
  LineTooLong,             // kLineTooLong
  RepNumberBeyondLimit,    // kRepNumberBeyondLimit
  DataSectionBeyondLimit,  // kDataSectionBeyondLimit
  LeftRepsBeyondLimit,     // kLeftRepsBeyondLimit
  RightRepsBeyondLimit,    // kRightRepsBeyondLimit
  CannotRemoveUnfinished,  // kCannotRemoveUnfinished: after a run ended early
  NotEnoughMemory,         // the error report's IoErrorText(kIoNotEnoughMemory)
};

// What a reason's text names besides the reason: the file it concerns (the
// source as the run names it; for CannotCreate and CannotWrite the corrected
// file, for CannotRemoveUnfinished the unfinished one), the corrected file as
// well for SameFile and AlreadyWrittenInBatch, the IOResult code of an I/O
// failure, the line or rep number, and the limit passed (the longest line, or
// the tables' capacity).
struct RunReasonValues {
  std::string Path = {};
  std::string CorrectedPath = {};
  std::int64_t Code = 0;
  std::int64_t Number = 0;
  std::int64_t Limit = 0;
};

// A warning of a run: why, the file it concerns ("" when its text names none)
// and the text the user reads.
struct RunWarning {
  RunReason Reason;
  std::string Path;
  std::string Text;
};

// The text of a reason with its values.
std::string RunWarningText(RunReason reason, const RunReasonValues& values);
RunWarning MakeRunWarning(RunReason reason, RunReasonValues values);

// Whether the reason's text names the source or its corrected file (not so
// the unfinished file, nor the texts that name none).
bool NamesSourceOrCorrectedFile(RunReason reason);

// A message pattern checked against the kinds of its arguments when the
// program is compiled, as {fmt} checks its format strings: %s takes a text,
// %d an integer, one argument each, and nothing else may follow a '%'.
template <class... Args>
class MessagePattern {
 public:
  template <class S>
  requires std::convertible_to<const S&, std::string_view>
  consteval MessagePattern(const S& pattern) : text_(pattern) {  // NOLINT: implicit on purpose
    constexpr char kinds[] = {KindOf<Args>()..., '\0'};
    std::size_t arg = 0;
    for (std::size_t i = 0; i < text_.size(); ++i) {
      if (text_[i] != '%') continue;
      if (i + 1 == text_.size() || arg == sizeof...(Args) || text_[i + 1] != kinds[arg]) {
        PatternDoesNotFitItsArguments();
      }
      ++arg;
      ++i;
    }
    if (arg != sizeof...(Args)) PatternDoesNotFitItsArguments();
  }
  std::string_view Text() const { return text_; }

 private:
  template <class T>
  static consteval char KindOf() {
    if constexpr (std::is_integral_v<T>) {
      return 'd';
    } else {
      static_assert(std::convertible_to<const T&, std::string_view>, "%s takes a text");
      return 's';
    }
  }
  // Not constexpr: reaching it stops the compilation.
  static void PatternDoesNotFitItsArguments() {}

  std::string_view text_;
};

namespace detail {
std::string FillMessage(std::string_view pattern, std::initializer_list<FormatPattern::Arg> args);
inline FormatPattern::Arg MessageArg(std::string_view text) {
  return text;
}
inline FormatPattern::Arg MessageArg(std::integral auto number) {
  return static_cast<std::int64_t>(number);
}
}  // namespace detail

// A pattern above filled with its values in order.
template <class... Args>
std::string Message(MessagePattern<std::type_identity_t<Args>...> pattern, const Args&... args) {
  return detail::FillMessage(pattern.Text(), {detail::MessageArg(args)...});
}

// The user's text for an IOResult code (io_result.h), without a full stop
// ("Disk full"), or "I/O error <code>" for a code without a text of its own.
// The error report shows it followed by a full stop.
std::string IoErrorText(int code);

// Whether the code has a text of its own.
bool IoErrorHasText(int code);

}  // namespace t310
