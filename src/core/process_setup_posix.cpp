#include "process_setup.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <mutex>

namespace t310 {

namespace {

// Whether the default action of sig ends the process and the program takes
// it up. Everything but the signals that stop, continue or are ignored by
// default, those nobody can catch, and the two whose failed write the program
// reports instead (a closed pipe, a file-size limit).
bool EndsTheProcess(int sig) {
  switch (sig) {
    case SIGKILL:
    case SIGSTOP:
    case SIGTSTP:
    case SIGTTIN:
    case SIGTTOU:
    case SIGCONT:
    case SIGCHLD:
    case SIGURG:
    case SIGWINCH:
    case SIGPIPE:
    case SIGXFSZ:
#ifdef SIGINFO
    case SIGINFO:
#endif
      return false;
    default:
      return true;
  }
}

// Signals a faulting instruction raises in the thread that runs it. Such a
// thread cannot wait for another to register its file: the instruction would
// fault again at once.
bool IsCrashSignal(int sig) {
  switch (sig) {
    case SIGABRT:
    case SIGSEGV:
    case SIGBUS:
    case SIGFPE:
    case SIGILL:
    case SIGTRAP:
    case SIGSYS:
      return true;
    default:
      return false;
  }
}

// The signals SetUpProcess() caught; written before any thread starts.
sigset_t g_caught;
// Threads between creating a temporary file and registering it, and a signal
// another thread took meanwhile, which the last of them takes up.
std::atomic<int> g_creating{0};
std::atomic<int> g_deferred{0};
bool g_standardOutputClosed = false;

static_assert(std::atomic<int>::is_always_lock_free, "the signal handler uses these");

// The registered temporary files. Register and Forget take a lock among
// themselves; the handler may run at any instruction of any thread and takes
// none: it reads a slot as a sequence lock's reader does (the version is odd
// while the slot changes and moves on once it has) and removes only a file
// whose slot stayed the same while it copied it (everything in a slot is
// atomic: a copy that a change overlapped is simply taken again).
constexpr std::size_t kNameMax = 256;  // an entry name, the longest a folder takes, and its end
struct Slot {
  std::atomic<unsigned> version{0};
  std::atomic<bool> used{false};
  std::atomic<int> folder{-1};  // a descriptor of the slot's own
  std::atomic<char> name[kNameMax] = {};
};
Slot g_slots[kMostTemporaryFiles];
std::mutex g_registering;

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<char>::is_always_lock_free &&
                  std::atomic<unsigned>::is_always_lock_free,
              "the signal handler reads these");

// Fills or empties a slot (name nullptr), under g_registering.
void WriteSlot(Slot& slot, int folder, const char* name) {
  const unsigned version = slot.version.load(std::memory_order_relaxed);
  slot.version.store(version + 1, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
  slot.used.store(name != nullptr, std::memory_order_relaxed);
  slot.folder.store(folder, std::memory_order_relaxed);
  for (std::size_t i = 0; name != nullptr && i < kNameMax; ++i) {
    slot.name[i].store(name[i], std::memory_order_relaxed);
    if (name[i] == '\0') break;
  }
  slot.version.store(version + 2, std::memory_order_release);
}

// Whether the slot named the same file (*folder, name) from start to end of
// the copy; false for a slot that is empty or changing.
bool ReadSlot(const Slot& slot, int* folder, char (&name)[kNameMax]) {
  for (;;) {
    const unsigned version = slot.version.load(std::memory_order_acquire);
    // Odd: another thread fills the slot (it holds the terminating signals
    // until the file is registered, and takes the signal up then) or empties
    // it (its file has gone or been renamed). Both are left alone.
    if ((version & 1) != 0 || !slot.used.load(std::memory_order_relaxed)) return false;
    *folder = slot.folder.load(std::memory_order_relaxed);
    for (std::size_t i = 0; i < kNameMax; ++i) {
      name[i] = slot.name[i].load(std::memory_order_relaxed);
      if (name[i] == '\0') break;
    }
    std::atomic_thread_fence(std::memory_order_acquire);
    if (slot.version.load(std::memory_order_relaxed) == version) return true;
  }
}

void RemoveRegisteredFiles() {
  // A slot forgotten between the copy and the call may have had its
  // descriptor closed and its number reused: the name, unique to this
  // process and already gone from its folder, then meets no file.
  for (const Slot& slot : g_slots) {
    int folder = -1;
    char name[kNameMax];
    if (ReadSlot(slot, &folder, name)) ::unlinkat(folder, name, 0);
  }
}

extern "C" void OnTerminatingSignal(int sig) {
  const int savedErrno = errno;
  if (!IsCrashSignal(sig) && g_creating.load() > 0) {
    // Another thread's file is not registered yet: that thread takes the
    // signal up once it is. Whoever sees the other's mark last acts.
    g_deferred.store(sig);
    if (g_creating.load() > 0 || g_deferred.exchange(0) == 0) {
      errno = savedErrno;
      return;
    }
  }
  RemoveRegisteredFiles();
  // End by the same signal, so that the parent sees how the program ended.
  // A fault raised by an instruction meets the default action when the
  // handler returns, should raise() come back.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  ::sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, nullptr);
  sigset_t unblock;
  ::sigemptyset(&unblock);
  ::sigaddset(&unblock, sig);
  ::pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
  ::raise(sig);
  errno = savedErrno;
}

void OpenClosedStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (fd == 1) g_standardOutputClosed = true;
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

  // Every signal number the platform has, the real-time ones included. The
  // C library refuses those it keeps for itself.
  ::sigemptyset(&g_caught);
  for (int sig = 1; sig < NSIG; ++sig) {
    struct sigaction old {};
    if (!EndsTheProcess(sig) || ::sigaction(sig, nullptr, &old) != 0) continue;
    // A signal the process was started with ignored (nohup, a background
    // job) stays ignored; one a library handles from before main() (a
    // profiler's clock, a sanitizer's fault report) stays its own.
    if ((old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL) continue;
    ::sigaddset(&g_caught, sig);
  }
  struct sigaction act {};
  act.sa_handler = OnTerminatingSignal;
  act.sa_mask = g_caught;
  // Only a signal taken up later returns from the handler: an interrupted
  // call goes on.
  act.sa_flags = SA_RESTART;
  for (int sig = 1; sig < NSIG; ++sig) {
    if (::sigismember(&g_caught, sig) == 1 && ::sigaction(sig, &act, nullptr) != 0) {
      ::sigdelset(&g_caught, sig);
    }
  }
}

bool StandardOutputClosedAtStart() {
  return g_standardOutputClosed;
}

FileState StandardOutputFile() {
  FileState state;
  struct stat st;
  if (::fstat(1, &st) == 0 && S_ISREG(st.st_mode)) {
    state.exists = true;
    state.device = static_cast<std::uint64_t>(st.st_dev);
    state.inode = static_cast<std::uint64_t>(st.st_ino);
  }
  return state;
}

bool RegisterTemporaryFile(int folder, const std::string& name) {
  if (name.size() >= kNameMax) return false;
  std::lock_guard<std::mutex> hold(g_registering);
  for (Slot& slot : g_slots) {
    if (slot.used.load(std::memory_order_relaxed)) continue;
    const int own = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (own < 0) return false;
    WriteSlot(slot, own, name.c_str());
    return true;
  }
  return false;
}

void ForgetTemporaryFile(const std::string& name) {
  std::lock_guard<std::mutex> hold(g_registering);
  for (Slot& slot : g_slots) {
    if (!slot.used.load(std::memory_order_relaxed)) continue;
    int folder = -1;
    char registered[kNameMax];
    if (!ReadSlot(slot, &folder, registered) || name != registered) continue;
    WriteSlot(slot, -1, nullptr);
    ::close(folder);
  }
}

TerminatingSignalsHeld::TerminatingSignalsHeld() {
  static_assert(sizeof(sigset_t) <= sizeof saved_);
  ::pthread_sigmask(SIG_BLOCK, &g_caught, reinterpret_cast<sigset_t*>(saved_));
  g_creating.fetch_add(1);
}

TerminatingSignalsHeld::~TerminatingSignalsHeld() {
  const int deferred = g_creating.fetch_sub(1) == 1 ? g_deferred.exchange(0) : 0;
  ::pthread_sigmask(SIG_SETMASK, reinterpret_cast<sigset_t*>(saved_), nullptr);
  // The file is registered now: the signal's handler can remove it.
  if (deferred != 0) ::raise(deferred);
}

}  // namespace t310
