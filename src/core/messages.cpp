/*
 * Makes the texts a run shows from its reasons and codes. MakeRunWarning() has RunWarningText()
 * pick the pattern for a reason and fill it through Message(), which ends in FillMessage() and the
 * general formatter. I/O codes take their text from a constant table instead, and the
 * out-of-memory reason borrows its text from there.
 */
#include "messages.h"

#include <array>
#include <utility>

#include "datadefs.h"
#include "io_result.h"

namespace t310 {

namespace {

struct CodeText {
  int code;
  std::string_view text;
};

// Find() returns the first match, so a second entry for the same code would never be shown.
constexpr std::array<CodeText, 19> kIoTexts{{
    {kIoInvalidFunction, "Invalid function"},
    {kIoFileNotFound, "File not found"},
    {kIoPathNotFound, "Path not found"},
    {kIoTooManyOpenFiles, "Too many open files"},
    {kIoAccessDenied, "File access denied"},
    {kIoNotEnoughMemory, "Not enough memory"},
    {kIoWriteProtected, "Disk write-protected"},
    {kIoDeviceNotReady, "Device not ready"},
    {kIoSharingViolation, "File in use by another program"},
    {kIoFileExists, "File exists"},
    {kIoReadBeyondEnd, "Read beyond end of file"},
    {kIoBrokenPipe, "Broken pipe"},
    {kIoDiskFull, "Disk full"},
    {kIoNameTooLong, "File name too long"},
    {kIoFileTooLarge, "File too large"},
    {kIoOperationAborted, "Operation aborted"},
    {kIoDeviceError, "I/O device error"},
    {kIoNetworkUnreachable, "Network unreachable"},
    {kIoQuotaExceeded, "Disk quota exceeded"},
}};

const CodeText* Find(int code) {
  for (const CodeText& t : kIoTexts) {
    if (t.code == code) return &t;
  }
  return nullptr;
}

}  // namespace

namespace detail {

// Message() has matched the pattern with its arguments at compile time, so for its calls the
// formatter's exceptions for a wrong count or kind do not arise.
std::string FillMessage(std::string_view pattern, std::initializer_list<FormatPattern::Arg> args) {
  // Only %s and %d: the separator is never used.
  return Format(pattern, args, kFileDecimalSeparator);
}

}  // namespace detail

std::string IoErrorText(int code) {
  if (const CodeText* t = Find(code)) return std::string(t->text);
  return "I/O error " + std::to_string(code);
}

bool IoErrorHasText(int code) {
  return Find(code) != nullptr;
}

// Only the fields that a reason's pattern names are read; the others may keep their defaults.
std::string RunWarningText(RunReason reason, const RunReasonValues& v) {
  switch (reason) {
    case RunReason::AlreadyProcessed:
      return Message(kAlreadyProcessed, v.Path);
    case RunReason::CannotOpen:
      return Message(kCannotOpen, v.Path, v.Code);
    case RunReason::SourceIsStandardOutput:
      return Message(kSourceIsStandardOutput, v.Path);
    case RunReason::FormatNotRecognized:
      return Message(kFormatNotRecognized);
    case RunReason::TranslatedFile:
      return Message(kTranslatedFile);
    case RunReason::SameFile:
      return Message(kSameFile, v.Path, v.CorrectedPath);
    case RunReason::AlreadyWrittenInBatch:
      return Message(kAlreadyWrittenInBatch, v.Path, v.CorrectedPath);
    case RunReason::CannotCreate:
      return Message(kCannotCreate, v.Path, v.Code);
    case RunReason::ChangedWhileRead:
      return Message(kChangedWhileRead, v.Path);
    case RunReason::CannotRead:
      return Message(kCannotRead, v.Path, v.Code);
    case RunReason::CannotWrite:
      return Message(kCannotWrite, v.Path, v.Code);
    case RunReason::LineTooLong:
      return Message(kLineTooLong, v.Path, v.Number, v.Limit);
    case RunReason::RepNumberBeyondLimit:
      return Message(kRepNumberBeyondLimit, v.Path, v.Number, v.Limit);
    case RunReason::DataSectionBeyondLimit:
      return Message(kDataSectionBeyondLimit, v.Path, v.Limit);
    case RunReason::LeftRepsBeyondLimit:
      return Message(kLeftRepsBeyondLimit, v.Path, v.Limit);
    case RunReason::RightRepsBeyondLimit:
      return Message(kRightRepsBeyondLimit, v.Path, v.Limit);
    case RunReason::CannotRemoveUnfinished:
      return Message(kCannotRemoveUnfinished, v.Path, v.Code);
    case RunReason::NotEnoughMemory:
      return IoErrorText(kIoNotEnoughMemory);
  }
  // Reached only with a value that is no enumerator. As the switch has no default, a compiler that
  // checks enum switches can point out a reason without a case.
  return {};
}

RunWarning MakeRunWarning(RunReason reason, RunReasonValues values) {
  // The text must be made first: it reads values.Path, which the next line moves away.
  std::string text = RunWarningText(reason, values);
  return RunWarning{reason, std::move(values.Path), std::move(text)};
}

// Lists the exceptions, so a new reason counts as naming the source or its corrected file until it
// is added here. CannotRemoveUnfinished does carry a path, but that of the unfinished file.
bool NamesSourceOrCorrectedFile(RunReason reason) {
  return reason != RunReason::FormatNotRecognized && reason != RunReason::TranslatedFile &&
         reason != RunReason::CannotRemoveUnfinished && reason != RunReason::NotEnoughMemory;
}

}  // namespace t310
