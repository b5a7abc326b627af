// The numbers of I/O failures that the user sees (their texts are in
// messages.h).
//
// Every file operation of a run ends in an IOResult code: 0 for success, else
// the number the data files' home platform gives the same failure, so that a
// number means the same on every platform. The file-access layer maps its
// system's own error values onto these; a failure the table does not know
// keeps its system value and reads as "I/O error <code>".
#pragma once

namespace t310 {

inline constexpr int kIoInvalidFunction = 1;
inline constexpr int kIoFileNotFound = 2;
inline constexpr int kIoPathNotFound = 3;
inline constexpr int kIoTooManyOpenFiles = 4;
inline constexpr int kIoAccessDenied = 5;
inline constexpr int kIoNotEnoughMemory = 8;
inline constexpr int kIoWriteProtected = 19;
inline constexpr int kIoDeviceNotReady = 21;
inline constexpr int kIoSharingViolation = 32;
inline constexpr int kIoFileExists = 80;
inline constexpr int kIoReadBeyondEnd = 100;
inline constexpr int kIoBrokenPipe = 109;
inline constexpr int kIoDiskFull = 112;
inline constexpr int kIoNameTooLong = 206;
inline constexpr int kIoFileTooLarge = 223;
inline constexpr int kIoOperationAborted = 995;
inline constexpr int kIoDeviceError = 1117;
inline constexpr int kIoNetworkUnreachable = 1231;
inline constexpr int kIoQuotaExceeded = 1295;

}  // namespace t310
