/*
 * Turns I/O failure codes into short texts for the user. Both public functions go through the same
 * linear search of one constant table, so a code has a text of its own exactly when that search
 * finds it.
 */
#include "io_result.h"

#include <array>
#include <string_view>

namespace t310 {

namespace {

struct CodeText {
  int code;
  std::string_view text;
};

// The size must match the list: with an entry fewer, the spare element would have code 0 and an
// empty text, and Find(0) would return it.
constexpr std::array<CodeText, 19> kTexts{{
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
  for (const CodeText& t : kTexts) {
    if (t.code == code) return &t;
  }
  return nullptr;
}

}  // namespace

// 112 gives "Disk full"; 7 is not in the table and gives "I/O error 7".
std::string IoErrorText(int code) {
  if (const CodeText* t = Find(code)) return std::string(t->text);
  return "I/O error " + std::to_string(code);
}

bool IoErrorHasText(int code) {
  return Find(code) != nullptr;
}

}  // namespace t310
