// What both programs do first, before anything is opened, so that no run can
// write into the wrong file or leave a temporary file behind when stopped.
#pragma once

#include <cstddef>
#include <string>

#include "env.h"

namespace t310 {

// Call first thing in main(), before any thread is started. It
// - opens any of the standard descriptors 0, 1 and 2 that is closed on the
//   null device, so that no file the program opens later takes its number
//   and receives what is meant for the terminal;
// - ignores the broken-pipe and file-size-limit signals, so that such a
//   failed write is reported like any other instead of ending the process;
// - catches every other signal whose default action ends the process
//   (interrupt, terminate, hang-up, quit, the real-time signals, and the
//   crash signals: abort, segmentation fault and the like) unless it was
//   ignored or handled at start: the handler removes every temporary file
//   the file-access layer has registered, then ends the process by the same
//   signal, as if it had not been caught (a crash still dumps its core).
// On Windows it instead keeps system error dialogs (no disk in the drive)
// from stopping a run, and catches the console's control events (Ctrl+C,
// Ctrl+Break, close, log-off, shut-down): the handler removes the registered
// files and ends the process with STATUS_CONTROL_C_EXIT, as Windows' own
// handler does.
void SetUpProcess();

// Whether the standard output was closed when SetUpProcess() ran. (On POSIX
// systems the null device has stood in for it since.)
bool StandardOutputClosedAtStart();

// The file the standard output writes to when it is a regular file, as the
// file-access layer identifies files (device and file number); a state that
// does not exist otherwise.
FileState StandardOutputFile();

// How many temporary files the list below holds at once: one for each run
// going on in the process (a run has one at a time), with room to spare for
// the most runs the programs start at once (64).
constexpr std::size_t kMostTemporaryFiles = 128;

// The file-access layer names each temporary file it creates here until the
// file is renamed or removed: on POSIX systems by a descriptor of its folder
// and its name there (the list keeps a descriptor of its own, so that the
// file is found however the folder is renamed meanwhile), on Windows by its
// whole path (folder -1). Returns false when the list is full or cannot hold
// the name or the folder (a file is then not removed by a signal). Both may
// be called from any number of threads at once; a name registered is unique
// in the process (the file-access layer's names are).
bool RegisterTemporaryFile(int folder, const std::string& name);
// name as it was registered.
void ForgetTemporaryFile(const std::string& name);

// Holds back the terminating signals while it lives, so that a file is never
// created without being registered: those sent to the thread that holds them
// wait until it lets go, and so do those another thread of the process takes
// meanwhile (the last holder then takes them up). Crash signals raised by a
// fault on another thread are not held.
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
