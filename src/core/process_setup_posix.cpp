#include "process_setup.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace t310 {

namespace {

// Signals whose default action ends the process without a core dump worth
// keeping, and which a user or the system sends to stop a program.
constexpr std::array<int, 10> kTerminatingSignals{SIGHUP,  SIGINT,    SIGQUIT, SIGTERM, SIGALRM,
                                                  SIGXCPU, SIGVTALRM, SIGPROF, SIGUSR1, SIGUSR2};

// The registered temporary files. The handler may run at any instruction, so
// a slot's folder and name are complete before its flag says so, and the
// handler only reads flags, folders and names and calls unlinkat().
constexpr std::size_t kSlots = 8;
constexpr std::size_t kPathMax = 4096;
struct Slot {
  std::atomic<bool> used{false};
  int folder = -1;  // a descriptor of the slot's own
  char name[kPathMax];
};
Slot g_slots[kSlots];

static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler reads these flags");

extern "C" void OnTerminatingSignal(int sig) {
  const int savedErrno = errno;
  for (Slot& slot : g_slots) {
    if (slot.used.load(std::memory_order_acquire)) ::unlinkat(slot.folder, slot.name, 0);
  }
  // End by the same signal, so that the parent sees how the program ended.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  ::sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, nullptr);
  sigset_t unblock;
  ::sigemptyset(&unblock);
  ::sigaddset(&unblock, sig);
  ::sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  ::raise(sig);
  errno = savedErrno;
}

void OpenClosedStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open() returns the lowest free number, which is fd itself.
    const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened != fd) {
      // Without /dev/null nothing can stand in for the descriptor; a file
      // opened later could receive the terminal's output. Stop here.
      static constexpr char kMessage[] = "cannot open /dev/null for a closed standard descriptor\n";
      (void)!::write(2, kMessage, sizeof kMessage - 1);
      ::_exit(126);
    }
  }
}

}  // namespace

void SetUpProcess() {
  OpenClosedStandardDescriptors();

  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);

  struct sigaction act {};
  act.sa_handler = OnTerminatingSignal;
  ::sigemptyset(&act.sa_mask);
  for (int sig : kTerminatingSignals) ::sigaddset(&act.sa_mask, sig);
  for (int sig : kTerminatingSignals) {
    struct sigaction old {};
    // A signal the process was started with ignored (nohup, a background
    // job) stays ignored.
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    ::sigaction(sig, &act, nullptr);
  }
}

bool RegisterTemporaryFile(int folder, const std::string& name) {
  if (name.size() >= kPathMax) return false;
  for (Slot& slot : g_slots) {
    if (slot.used.load(std::memory_order_relaxed)) continue;
    const int own = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (own < 0) return false;
    slot.folder = own;
    std::memcpy(slot.name, name.c_str(), name.size() + 1);
    slot.used.store(true, std::memory_order_release);
    return true;
  }
  return false;
}

void ForgetTemporaryFile(const std::string& name) {
  for (Slot& slot : g_slots) {
    if (slot.used.load(std::memory_order_relaxed) && name == slot.name) {
      slot.used.store(false, std::memory_order_release);
      ::close(slot.folder);
      slot.folder = -1;
    }
  }
}

TerminatingSignalsHeld::TerminatingSignalsHeld() {
  static_assert(sizeof(sigset_t) <= sizeof saved_);
  sigset_t hold;
  ::sigemptyset(&hold);
  for (int sig : kTerminatingSignals) ::sigaddset(&hold, sig);
  ::pthread_sigmask(SIG_BLOCK, &hold, reinterpret_cast<sigset_t*>(saved_));
}

TerminatingSignalsHeld::~TerminatingSignalsHeld() {
  ::pthread_sigmask(SIG_SETMASK, reinterpret_cast<sigset_t*>(saved_), nullptr);
}

}  // namespace t310
