#include "messages.h"

#include <array>

#include "datadefs.h"
#include "io_result.h"

namespace t310 {

namespace {

struct CodeText {
  int code;
  std::string_view text;
};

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

std::string Message(std::string_view pattern, std::initializer_list<FormatPattern::Arg> args) {
  // Only %s and %d: the separator is never used.
  return Format(pattern, args, kFileDecimalSeparator);
}

std::string IoErrorText(int code) {
  if (const CodeText* t = Find(code)) return std::string(t->text);
  return "I/O error " + std::to_string(code);
}

bool IoErrorHasText(int code) {
  return Find(code) != nullptr;
}

}  // namespace t310
