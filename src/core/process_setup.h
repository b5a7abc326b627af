// What both programs do first, before anything is opened, so that no run can
// write into the wrong file or leave a temporary file behind when stopped.
#pragma once

#include <string>

namespace t310 {

// Call first thing in main(). It
// - opens any of the standard descriptors 0, 1 and 2 that is closed on the
//   null device, so that no file the program opens later takes its number
//   and receives what is meant for the terminal;
// - ignores the broken-pipe and file-size-limit signals, so that such a
//   failed write is reported like any other instead of ending the process;
// - catches the terminating signals (interrupt, terminate, hang-up, quit, and
//   the like) that were not already ignored: the handler removes every
//   temporary file the file-access layer has registered, then ends the
//   process by the same signal, as if it had not been caught.
// On Windows it instead keeps system error dialogs (no disk in the drive)
// from stopping a run, and catches the console's control events (Ctrl+C,
// Ctrl+Break, close, log-off) to the same end as the signals.
void SetUpProcess();

// The file-access layer names each temporary file it creates here until the
// file is renamed or removed: on POSIX systems by a descriptor of its folder
// and its name there (the list keeps a descriptor of its own, so that the
// file is found however the folder is renamed meanwhile), on Windows by its
// whole path (folder -1). Returns false when the list is full or cannot hold
// the folder (a file is then not removed by a signal; a run uses one at a
// time).
bool RegisterTemporaryFile(int folder, const std::string& name);
// name as it was registered.
void ForgetTemporaryFile(const std::string& name);

// Holds back the terminating signals while it lives, so that a file is never
// created without being registered.
class TerminatingSignalsHeld {
 public:
  TerminatingSignalsHeld();
  ~TerminatingSignalsHeld();
  TerminatingSignalsHeld(const TerminatingSignalsHeld&) = delete;
  TerminatingSignalsHeld& operator=(const TerminatingSignalsHeld&) = delete;

 private:
  alignas(8) unsigned char saved_[128];  // the previous signal mask, where the platform has one
};

}  // namespace t310
