// Who can read the corrected file, and what a stopped or misled run leaves
// behind: the permissions a new or replaced corrected file gets, files planted
// by other users, terminating signals, closed standard descriptors, a
// temporary file that cannot be removed and a folder sync that fails.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "fault_env.h"
#include "fault_fixture.h"
#include "held_creation.h"
#include "loop_mount.h"
#include "process_setup.h"
#include "recording_progress.h"
#include "repair_run.h"
#include "robust_fixtures.h"
#include "test_files.h"

namespace t310 {
namespace {

using test::CountingEnv;
using test::IoOp;
using test::IoPoint;
using test::kEarlier;
using test::kSmallCorrected;
using test::kSmallSource;
using test::ReadFile;
using test::RecordingProgress;
using test::TempDir;
using test::WriteFile;
using ::testing::ElementsAre;

constexpr uid_t kNobody = 65534;

mode_t ModeOf(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Sets the umask for the life of the object.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(old_); }

 private:
  mode_t old_;
};

// The name of the one temporary file in dir, or "" when there is none.
std::string TemporaryIn(const TempDir& dir) {
  for (const std::string& name : dir.Names()) {
    if (name.rfind(".t310correx-", 0) == 0) return dir / name;
  }
  return "";
}

// Runs body in a child process and returns how the child ended (a wait
// status). The child ends with body's result, or by a signal.
int InChild(const std::function<int()>& body) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  int status = -1;
  ::waitpid(pid, &status, 0);
  return status;
}

using FileSafetyTest = test::FaultFixture;

// ---------------------------------------------------------------------------
// Permissions of the corrected file

// Nobody but its owner can open the unfinished file, whatever the umask; it
// gets its final permissions before it takes the corrected file's name. A new
// corrected file takes the source's permissions less the umask, as cp gives
// them: a private source gives a private copy.
TEST_F(FileSafetyTest, NewCorrectedFileIsPrivateUntilCompleteThenLikeItsSource) {
  const struct {
    mode_t source;
    mode_t umask;
    mode_t corrected;
  } cases[] = {
      {0600, 022, 0600}, {0644, 022, 0644}, {0640, 022, 0640}, {0666, 0, 0666},
      {0666, 002, 0664}, {0644, 077, 0600}, {0755, 022, 0755}, {0444, 022, 0444},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << std::oct << "source 0" << c.source << ", umask 0" << c.umask);
    std::filesystem::remove(corrected);
    WriteFile(source, kSmallSource);
    ASSERT_EQ(::chmod(source.c_str(), c.source), 0);
    ScopedUmask mask(c.umask);
    std::vector<mode_t> seen;  // the temporary file's mode after create, after sync
    CountingEnv env(4096);
    env.after = [&](const IoPoint& p) {
      if (p.op == IoOp::Create || p.op == IoOp::Sync) seen.push_back(ModeOf(TemporaryIn(dir)));
    };
    progress = RecordingProgress();

    EXPECT_EQ(Run(&env).Outcome, RunOutcome::Done);

    EXPECT_THAT(seen, ElementsAre(0600, c.corrected));
    EXPECT_EQ(ModeOf(corrected), c.corrected);
    EXPECT_EQ(ReadFile(corrected), kSmallCorrected);
  }
}

// An access control list as the kernel stores it: a version word, then
// entries of tag, permissions and id.
std::string AclBytes(const std::vector<std::array<std::uint32_t, 3>>& entries) {
  std::string out;
  auto put = [&out](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  put(2, 4);
  for (const auto& e : entries) {
    put(e[0], 2);
    put(e[1], 2);
    put(e[2], 4);
  }
  return out;
}

std::string Xattr(const std::string& path, const char* name) {
  char value[256];
  const ssize_t n = ::lgetxattr(path.c_str(), name, value, sizeof value);
  return n < 0 ? std::string("none") : std::string(value, static_cast<std::size_t>(n));
}

// A replaced corrected file's owner, group, permissions, access control list
// and extended attributes carry over to the new one, as overwriting it in
// place would have kept them.
TEST_F(FileSafetyTest, ReplacedCorrectedFileKeepsOwnerGroupAclAndAttributes) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  // Owner rw, user 1234 r, owning group nothing, mask r, others nothing.
  const std::string acl =
      AclBytes({{0x01, 6, ~0u}, {0x02, 4, 1234}, {0x04, 0, ~0u}, {0x10, 4, ~0u}, {0x20, 0, ~0u}});
  WriteFile(source, kSmallSource);
  WriteFile(corrected, kEarlier);
  ASSERT_EQ(::chown(corrected.c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(::chmod(corrected.c_str(), 0640), 0);
  if (::lsetxattr(corrected.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0 ||
      ::lsetxattr(corrected.c_str(), "user.origin", "lab 3", 5, 0) != 0) {
    GTEST_SKIP() << "the file system keeps no ACL or extended attributes: " << std::strerror(errno);
  }
  const mode_t modeWithAcl = ModeOf(corrected);

  EXPECT_EQ(Run().Outcome, RunOutcome::Done);

  struct stat st;
  ASSERT_EQ(::lstat(corrected.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, kNobody);
  EXPECT_EQ(st.st_gid, kNobody);
  EXPECT_EQ(st.st_mode & 07777, modeWithAcl);
  EXPECT_EQ(Xattr(corrected, "system.posix_acl_access"), acl);
  EXPECT_EQ(Xattr(corrected, "user.origin"), "lab 3");
  EXPECT_EQ(ReadFile(corrected), kSmallCorrected);
}

// A user who may write a corrected file owned by someone else replaces it
// with a file of their own: the owner and group cannot be kept, so the group's
// permissions go rather than pass to the user's own group.
TEST_F(FileSafetyTest, ReplacedFileNeverMoreOpenWhereOwnerAndGroupCannotBeKept) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the repair as another user";
  ASSERT_EQ(::chmod(dir.str().c_str(), 0777), 0);
  WriteFile(source, kSmallSource);
  WriteFile(corrected, kEarlier);
  ASSERT_EQ(::chmod(source.c_str(), 0644), 0);
  ASSERT_EQ(::chmod(corrected.c_str(), 0666), 0);  // root:root, writable by anyone

  const int status = InChild([&] {
    if (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
        ::setresuid(kNobody, kNobody, kNobody) != 0) {
      return 3;
    }
    RecordingProgress p;
    return RepairEngine().ProcessFile(source, EchoSettings{}, p).Outcome == RunOutcome::Done ? 0
                                                                                             : 4;
  });

  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  struct stat st;
  ASSERT_EQ(::lstat(corrected.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, kNobody);
  EXPECT_EQ(st.st_gid, kNobody);
  EXPECT_EQ(st.st_mode & 0777, 0606u);
  EXPECT_EQ(ReadFile(corrected), kSmallCorrected);
}

// In a folder where anyone may create files and only owners may remove them
// (sticky, like /tmp), a corrected file another user planted is not taken
// over: its permissions would let that user read or change the repair. The
// run refuses as the kernel refuses to open such a file for writing.
TEST_F(FileSafetyTest, FilePlantedByAnotherUserInAStickyFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can plant a file as another user";
  const struct {
    std::string name;
    mode_t folder;
    uid_t folderOwner;
    uid_t fileOwner;
    bool refused;
  } cases[] = {
      {"planted in a sticky folder anyone may write", 01777, 0, kNobody, true},
      {"planted in a sticky folder its group may write", 01770, 0, kNobody, true},
      {"the user's own file there", 01777, 0, 0, false},
      {"the folder owner's file", 01777, kNobody, kNobody, false},
      {"another user's file in a plain folder", 0777, 0, kNobody, false},
  };
  const std::string folder = dir / "shared";
  const std::string planted = folder + "/runFIXED.csv";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(folder);
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    WriteFile(folder + "/run.csv", kSmallSource);
    WriteFile(planted, kEarlier);
    ASSERT_EQ(::chown(planted.c_str(), c.fileOwner, c.fileOwner), 0);
    ASSERT_EQ(::chmod(planted.c_str(), 0666), 0);
    ASSERT_EQ(::chown(folder.c_str(), c.folderOwner, 0), 0);
    ASSERT_EQ(::chmod(folder.c_str(), c.folder), 0);
    ScopedUmask mask(077);
    progress = RecordingProgress();

    const RunResult r = RepairEngine().ProcessFile(folder + "/run.csv", echo, progress);

    if (c.refused) {
      EXPECT_EQ(r.Outcome, RunOutcome::Refused);
      EXPECT_THAT(progress.warnings, ElementsAre("Cannot create " + planted + ", IOResult = 5"));
      EXPECT_EQ(ReadFile(planted), kEarlier);
    } else {
      EXPECT_EQ(r.Outcome, RunOutcome::Done);
      EXPECT_EQ(ReadFile(planted), kSmallCorrected);
    }
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
      names.insert(e.path().filename().string());
    }
    EXPECT_EQ(names, (std::set<std::string>{"run.csv", "runFIXED.csv"}));
  }
}

// ---------------------------------------------------------------------------
// Stopped runs

// A run stopped by a terminating signal at any point before its corrected
// file is in place leaves no temporary file and no corrected file (an
// earlier one stays), and the process ends by that signal, as if uncaught.
TEST_F(FileSafetyTest, TerminatingSignalsRemoveTheTemporaryFile) {
  const IoOp stops[] = {IoOp::Create, IoOp::Append, IoOp::Sync, IoOp::Close};
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    for (IoOp stop : stops) {
      for (bool earlier : {false, true}) {
        SCOPED_TRACE(std::string(strsignal(sig)) + " after " + test::IoOpName(stop) +
                     (earlier ? ", earlier corrected file" : ""));
        std::filesystem::remove(corrected);
        WriteFile(source, kSmallSource);
        if (earlier) WriteFile(corrected, kEarlier);

        const int status = InChild([&] {
          SetUpProcess();
          CountingEnv env(16);
          env.after = [&](const IoPoint& p) {
            if (p.op == stop) ::raise(sig);
          };
          RecordingProgress p;
          RepairEngine(&env).ProcessFile(source, EchoSettings{}, p);
          return 0;  // not reached
        });

        ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
        EXPECT_EQ(WTERMSIG(status), sig);
        EXPECT_EQ(dir.Names(), earlier ? (std::set<std::string>{"run.csv", "runFIXED.csv"})
                                       : std::set<std::string>{"run.csv"});
        if (earlier) {
          EXPECT_EQ(ReadFile(corrected), kEarlier);
        }
      }
    }
  }
}

// Every signal whose default action ends the process, the real-time ones and
// the crash signals included, sent while the temporary file exists: the file
// goes and the process still ends by that signal. Crash signals also come
// from real faults of the thread that runs the repair: their handler runs
// once, and the default action (a core dump, switched off here) follows.
TEST_F(FileSafetyTest, EverySignalThatEndsTheProcessRemovesTheTemporaryFile) {
  struct Case {
    std::string name;
    int sig;
    std::function<void()> send;
  };
  auto sent = [](int sig) { return [sig] { ::kill(::getpid(), sig); }; };
  std::vector<Case> cases;
  for (int sig : {SIGHUP,   SIGINT,    SIGQUIT, SIGTERM, SIGALRM,   SIGUSR1, SIGUSR2,  SIGPWR,
                  SIGIO,    SIGSTKFLT, SIGSYS,  SIGXCPU, SIGVTALRM, SIGPROF, SIGRTMIN, SIGRTMIN + 7,
                  SIGRTMAX, SIGABRT,   SIGSEGV, SIGBUS,  SIGFPE,    SIGILL,  SIGTRAP}) {
    const char* name = sigabbrev_np(sig);
    cases.push_back(
        {"kill " + (name != nullptr ? "SIG" + std::string(name) : "signal " + std::to_string(sig)),
         sig, sent(sig)});
  }
  const TempDir scratch;
  const std::string mapped = scratch / "mapped";
  cases.push_back({"abort()", SIGABRT, [] { std::abort(); }});
  cases.push_back({"a write to an unmapped address", SIGSEGV, [] {
                     volatile std::uintptr_t address = 16;
                     *reinterpret_cast<volatile int*>(address) = 1;
                   }});
  cases.push_back({"a read of a mapped page past the end of its file", SIGBUS, [&mapped] {
                     const int fd = ::open(mapped.c_str(), O_RDWR | O_CREAT, 0600);
                     if (fd < 0 || ::ftruncate(fd, 4096) != 0) return;
                     void* page = ::mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0);
                     if (page == MAP_FAILED || ::ftruncate(fd, 0) != 0) return;
                     (void)*static_cast<volatile char*>(page);
                   }});
#if defined(__x86_64__) || defined(__i386__)
  cases.push_back({"an undefined instruction", SIGILL, [] { __builtin_trap(); }});
  cases.push_back({"a breakpoint instruction", SIGTRAP, [] { asm volatile("int3"); }});
  cases.push_back(
      {"an integer division by zero", SIGFPE, [] {
         asm volatile("xorl %%ecx, %%ecx\n\tcltd\n\tidivl %%ecx" ::: "eax", "ecx", "edx", "cc");
       }});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir.str());
    std::filesystem::create_directory(dir.str());
    WriteFile(source, kSmallSource);

    const int status = InChild([&] {
      // As a program starts: every action the default (this test program's
      // sanitizers may have handlers of their own), nothing blocked, and no
      // core file.
      struct sigaction dfl {};
      dfl.sa_handler = SIG_DFL;
      ::sigaction(c.sig, &dfl, nullptr);
      sigset_t none;
      ::sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      const struct rlimit noCore = {0, 0};
      ::setrlimit(RLIMIT_CORE, &noCore);
      ::prctl(PR_SET_DUMPABLE, 0);
      SetUpProcess();
      CountingEnv env(16);
      env.after = [&](const IoPoint& p) {
        if (p.op == IoOp::Append) c.send();
      };
      RecordingProgress p;
      RepairEngine(&env).ProcessFile(source, EchoSettings{}, p);
      return 0;  // not reached
    });

    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), c.sig);
    EXPECT_EQ(dir.Names(), std::set<std::string>{"run.csv"});
  }
}

// A signal to the process while the sample rows are formatted on a second
// thread, whichever thread takes it: the temporary file goes all the same.
TEST_F(FileSafetyTest, ASignalWhileRowsAreFormattedAlongsideRemovesTheTemporaryFile) {
  std::string big = "Key Number\r\n2\r\n3\r\n4\r\n5\r\n\r\nDateTime\r\n";
  for (int i = 0; i < 8000; ++i) big += "1608336000.0000, 1, 0.5, 1, 10, 1, 0, 0, 0\r\n";
  for (int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(sig));
    WriteFile(source, big);

    const int status = InChild([&] {
      SetUpProcess();
      CountingEnv env(4096);
      // Past 4,000 data lines: the second thread has long started.
      env.after = [&](const IoPoint& p) {
        if (p.op == IoOp::Read && p.offset >= 180000) ::kill(::getpid(), sig);
      };
      RecordingProgress p;
      RepairEngine engine(&env);
      engine.FormatRowsAlongside(true);
      engine.ProcessFile(source, EchoSettings{}, p);
      return 0;  // not reached
    });

    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_EQ(dir.Names(), std::set<std::string>{"run.csv"});
  }
}

// The program's own call that creates the temporary file has made it but not
// yet returned when a signal comes: the signal waits until the file is
// registered, and then removes it. (t310fix has one thread then; the window
// program's test does the same with the toolkit's threads.)
TEST_F(FileSafetyTest, ASignalWhileTheTemporaryFileIsCreated) {
  WriteFile(source, kSmallSource);

  const test::HeldRun run =
      test::StopWhileCreating(dir.str(), T310FIX_PATH, {"run.csv"}, {}, SIGTERM);

  ASSERT_TRUE(run.reachedCreation) << "status " << run.status << ": " << run.err;
  ASSERT_TRUE(WIFSIGNALED(run.status)) << "status " << run.status;
  EXPECT_EQ(WTERMSIG(run.status), SIGTERM);
  EXPECT_EQ(dir.Names(), std::set<std::string>{"run.csv"});
}

// The folder renamed after the temporary file was made: the signal's
// clean-up finds the file in the folder under its new name.
TEST_F(FileSafetyTest, ASignalAfterTheFolderWasRenamedStillRemovesTheTemporaryFile) {
  const std::string before = dir / "f";
  const std::string after = dir / "g";
  ASSERT_EQ(::mkdir(before.c_str(), 0755), 0);
  WriteFile(before + "/run.csv", kSmallSource);

  const int status = InChild([&] {
    SetUpProcess();
    CountingEnv env(16);
    env.after = [&](const IoPoint& p) {
      if (p.op == IoOp::Create && ::rename(before.c_str(), after.c_str()) != 0) ::_exit(5);
      if (p.op == IoOp::Append) ::raise(SIGTERM);
    };
    RecordingProgress p;
    RepairEngine(&env).ProcessFile(before + "/run.csv", EchoSettings{}, p);
    return 0;  // not reached
  });

  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_EQ(dir.Names(), std::set<std::string>{"g"});
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(after)) {
    names.insert(e.path().filename().string());
  }
  EXPECT_EQ(names, std::set<std::string>{"run.csv"});
}

// Runs on many threads at once, each with its temporary file in the same
// folder, as t310fix -j runs them: a signal removes every one of them.
TEST_F(FileSafetyTest, ASignalDuringParallelRunsRemovesEveryTemporaryFile) {
  constexpr int kRuns = 64;  // the most runs t310fix starts at once
  std::set<std::string> sources;
  for (int i = 0; i < kRuns; ++i) {
    const std::string name = "run" + std::to_string(i) + ".csv";
    WriteFile(dir / name, kSmallSource);
    sources.insert(name);
  }
  std::filesystem::remove(source);
  for (int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(sig));

    const int status = InChild([&] {
      SetUpProcess();
      // Every run waits after creating its file until all have theirs; the
      // last one sends the signal.
      std::mutex lock;
      std::condition_variable allCreated;
      int created = 0;
      std::vector<std::thread> threads;
      for (int i = 0; i < kRuns; ++i) {
        threads.emplace_back([&, i] {
          CountingEnv env(4096);
          env.after = [&](const IoPoint& p) {
            if (p.op != IoOp::Create) return;
            std::unique_lock<std::mutex> hold(lock);
            if (++created == kRuns) ::kill(::getpid(), sig);
            allCreated.wait(hold, [] { return false; });
          };
          RecordingProgress p;
          RepairEngine engine(&env);
          engine.FormatRowsAlongside(false);
          engine.ProcessFile(dir / ("run" + std::to_string(i) + ".csv"), EchoSettings{}, p);
        });
      }
      for (std::thread& t : threads) t.join();
      return 0;  // not reached
    });

    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_EQ(dir.Names(), sources);
  }
}

// Threads registering and forgetting files at once, as parallel runs do:
// every file registered last is in the list exactly once (a signal removes
// it), and no file forgotten is (it stays). The list takes the most files it
// says it holds, and refuses one more.
TEST_F(FileSafetyTest, TemporaryFilesRegisteredOnManyThreadsAtOnce) {
  constexpr int kThreads = 16;
  constexpr int kKept = static_cast<int>(kMostTemporaryFiles) / kThreads;
  static_assert(kKept * kThreads == kMostTemporaryFiles);
  constexpr int kRounds = 2000;
  auto name = [](int thread, int n) {
    return ".t310correx-test-" + std::to_string(thread) + "-" + std::to_string(n) + ".tmp";
  };
  for (int t = 0; t < kThreads; ++t) {
    for (int n = 0; n < kKept; ++n) WriteFile(dir / name(t, n), "kept");
    WriteFile(dir / name(t, kRounds), "forgotten");
  }
  const std::set<std::string> before = dir.Names();

  const int status = InChild([&] {
    SetUpProcess();
    const int folder = ::open(dir.str().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::atomic<int> refused{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        for (int n = kKept; n <= kRounds; ++n) {
          if (!RegisterTemporaryFile(folder, name(t, n))) ++refused;
          ForgetTemporaryFile(name(t, n));
        }
        for (int n = 0; n < kKept; ++n) {
          if (!RegisterTemporaryFile(folder, name(t, n))) ++refused;
        }
      });
    }
    for (std::thread& t : threads) t.join();
    if (refused != 0) return 10;
    if (RegisterTemporaryFile(folder, ".t310correx-one-too-many.tmp")) return 11;
    ::raise(SIGTERM);
    return 12;  // not reached
  });

  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << (WIFEXITED(status) ? WEXITSTATUS(status) : 0);
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  std::set<std::string> left = before;
  for (int t = 0; t < kThreads; ++t) {
    for (int n = 0; n < kKept; ++n) left.erase(name(t, n));
  }
  EXPECT_EQ(dir.Names(), left);
}

// A signal the program was started with ignored (nohup, a background job)
// stays ignored: the run goes on to its end.
TEST_F(FileSafetyTest, ASignalIgnoredAtStartStaysIgnored) {
  WriteFile(source, kSmallSource);

  const int status = InChild([&] {
    ::signal(SIGHUP, SIG_IGN);
    SetUpProcess();
    CountingEnv env(16);
    env.after = [](const IoPoint& p) {
      if (p.op == IoOp::Append) ::raise(SIGHUP);
    };
    RecordingProgress p;
    return RepairEngine(&env).ProcessFile(source, EchoSettings{}, p).Outcome == RunOutcome::Done
               ? 0
               : 4;
  });

  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadFile(corrected), kSmallCorrected);
}

// How t310fix ended, and what it printed on standard error.
struct ToolEnd {
  int status = -1;  // a wait status
  std::string err;
};

// Runs the t310fix binary with args. prepare runs in the child before the
// program starts (to close descriptors, set limits); standard error goes to
// a file that is read back.
ToolEnd RunTool(const TempDir& dir, const std::vector<std::string>& args,
                const std::function<void()>& prepare) {
  const std::string errPath = dir / "stderr.txt";
  ToolEnd end;
  end.status = InChild([&] {
    const int errFd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (errFd < 0 || ::dup2(errFd, 2) < 0) return 120;
    ::close(errFd);
    prepare();
    std::vector<char*> argv{const_cast<char*>(T310FIX_PATH)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(T310FIX_PATH, argv.data());
    return 121;
  });
  end.err = ReadFile(errPath);
  std::filesystem::remove(errPath);
  return end;
}

// t310fix puts the file's name in front of a message that names none, even
// when the name happens to be part of the message's words.
TEST_F(FileSafetyTest, MessageNamingNoFileGetsTheNameWhateverTheWords) {
  WriteFile(dir / "File", "no key\r\n");
  WriteFile(dir / "Translated", "Translated Key Number\r\n");

  const std::string folder = dir.str();
  const ToolEnd end = RunTool(dir, {"File", "Translated"}, [&] {
    if (::chdir(folder.c_str()) != 0) std::_Exit(122);
  });

  ASSERT_TRUE(WIFEXITED(end.status)) << "status " << end.status;
  EXPECT_EQ(WEXITSTATUS(end.status), 1);
  EXPECT_EQ(end.err,
            "t310fix: File: File format not recognized\n"
            "t310fix: Translated: Can not display a translated file\n");
}

// The echo written to a pipe whose reader has gone: the failed write is
// reported, not a silent death by SIGPIPE, and nothing is left half-done.
TEST_F(FileSafetyTest, EchoIntoAClosedPipe) {
  WriteFile(source, kSmallSource);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);

  const ToolEnd end = RunTool(dir, {"--echo", source}, [&] { ::dup2(fds[1], 1); });
  ::close(fds[1]);

  ASSERT_TRUE(WIFEXITED(end.status)) << "status " << end.status;
  EXPECT_EQ(WEXITSTATUS(end.status), 1);
  EXPECT_EQ(end.err, "t310fix: cannot write to the standard output\n");
  // The repair itself was complete: only its echo was lost.
  EXPECT_EQ(dir.Names(), (std::set<std::string>{"run.csv", "runFIXED.csv"}));
  EXPECT_EQ(ReadFile(corrected), kSmallCorrected);
}

// A file-size limit (ulimit -f) smaller than the corrected file: the write
// that passes it fails like any other, and the partial file is removed.
TEST_F(FileSafetyTest, FileSizeLimit) {
  WriteFile(source, kSmallSource);

  const ToolEnd end = RunTool(dir, {source}, [] {
    const struct rlimit limit = {100, 100};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  });

  ASSERT_TRUE(WIFEXITED(end.status)) << "status " << end.status;
  EXPECT_EQ(WEXITSTATUS(end.status), 1);
  EXPECT_EQ(end.err, "t310fix: Cannot write " + corrected + ", IOResult = 223\n");
  EXPECT_EQ(dir.Names(), std::set<std::string>{"run.csv"});
}

// Makes the t310fix that RunTool starts load the test library
// (shim/io_shim.cpp) with the given settings.
void PreloadShim(const std::vector<std::pair<std::string, std::string>>& settings) {
  ::setenv("LD_PRELOAD", T310_IO_SHIM_PATH, 1);
  // A sanitized build's runtime asks to be loaded first; the library only
  // wraps a few calls.
  std::string asan = "verify_asan_link_order=0";
  if (const char* old = std::getenv("ASAN_OPTIONS")) asan = std::string(old) + ":" + asan;
  ::setenv("ASAN_OPTIONS", asan.c_str(), 1);
  for (const auto& [name, value] : settings) ::setenv(name.c_str(), value.c_str(), 1);
}

// A file system whose write() takes nothing and returns 0 (broken, or a FUSE
// file system): retrying would never end. One such write fails the run as a
// device error, as on Windows, and the unfinished file goes.
TEST_F(FileSafetyTest, AWriteThatTakesNothingIsADeviceError) {
  for (bool earlier : {false, true}) {
    SCOPED_TRACE(earlier ? "earlier corrected file" : "no earlier corrected file");
    WriteFile(source, kSmallSource);
    std::filesystem::remove(corrected);
    if (earlier) WriteFile(corrected, kEarlier);

    const ToolEnd end = RunTool(dir, {source}, [] {
      PreloadShim({{"T310_SHIM_ZERO_WRITES", "1"}});
    });

    ASSERT_TRUE(WIFEXITED(end.status)) << "status " << end.status;
    EXPECT_EQ(WEXITSTATUS(end.status), 1);
    EXPECT_EQ(end.err, "t310fix: Cannot write " + corrected + ", IOResult = 1117\n");
    EXPECT_EQ(dir.Names(), earlier ? (std::set<std::string>{"run.csv", "runFIXED.csv"})
                                   : std::set<std::string>{"run.csv"});
    EXPECT_EQ(ReadFile(corrected), earlier ? kEarlier : "");
  }
}

// Makes the calling process user and group 65534 (nobody) when it is root,
// so that permissions apply to it; false when that fails.
bool BecomeNobodyIfRoot() {
  return ::geteuid() != 0 ||
         (::setgroups(0, nullptr) == 0 && ::setresgid(kNobody, kNobody, kNobody) == 0 &&
          ::setresuid(kNobody, kNobody, kNobody) == 0);
}

// Whether the user the drop-box test runs the tool as can reach the tool and
// the I/O shim: not when the build lies below a folder closed to others
// (a clone in a folder made by mktemp -d, say).
bool NobodyReachesTheTool() {
  const int status = InChild([] {
    if (!BecomeNobodyIfRoot()) return 2;
    return ::access(T310FIX_PATH, X_OK) == 0 && ::access(T310_IO_SHIM_PATH, R_OK) == 0 ? 0 : 1;
  });
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A drop box: a folder the user may enter and write but not list (0333, or
// 1733 owned by someone else). It cannot be opened to be synced, so the rename
// is made durable by syncing the file system that holds it, through the new
// file: the run succeeds, and the sync log of the preloaded library shows
// that syncfs() took the folder sync's place. Run as nobody when this is
// root (root may list any folder).
TEST_F(FileSafetyTest, AFolderThatCannotBeListedIsSyncedThroughItsFileSystem) {
  if (!NobodyReachesTheTool()) {
    GTEST_SKIP() << "user 65534 cannot reach " << T310FIX_PATH
                 << " or the I/O shim: a folder above the build is closed to other users";
  }
  ASSERT_EQ(::chmod(dir.str().c_str(), 0755), 0);
  const uid_t user = ::geteuid() == 0 ? kNobody : ::geteuid();
  const std::string folder = dir / "drop";
  const std::string log = dir / "sync.log";
  const struct {
    std::string name;
    mode_t mode;
    uid_t owner;
  } cases[] = {
      {"the user's own folder, 0333", 0333, user},
      {"a sticky folder of root's, 1733", 01733, 0},
  };
  std::string skipped;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.owner != user && ::geteuid() != 0) {
      skipped += c.name + " (only root can give a folder away); ";
      continue;
    }
    std::filesystem::remove_all(folder);
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    WriteFile(folder + "/run.csv", kSmallSource);
    WriteFile(log, "");
    for (const std::string& path : {folder + "/run.csv", log}) {
      ASSERT_EQ(::chown(path.c_str(), user, static_cast<gid_t>(-1)), 0);
    }
    ASSERT_EQ(::chmod(log.c_str(), 0644), 0);
    ASSERT_EQ(::chown(folder.c_str(), c.owner, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(::chmod(folder.c_str(), c.mode), 0);

    const ToolEnd end = RunTool(dir, {folder + "/run.csv"}, [&] {
      PreloadShim({{"T310_SHIM_SYNC_LOG", log}});
      if (!BecomeNobodyIfRoot()) ::_exit(122);
    });

    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    ASSERT_TRUE(WIFEXITED(end.status)) << "status " << end.status;
    ASSERT_EQ(WEXITSTATUS(end.status), 0) << end.err;
    EXPECT_EQ(ReadFile(folder + "/runFIXED.csv"), kSmallCorrected);
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
      names.insert(e.path().filename().string());
    }
    EXPECT_EQ(names, (std::set<std::string>{"run.csv", "runFIXED.csv"}));
    // The new file's own sync, then the file system's, each successful.
    const std::string synced = ReadFile(log);
    EXPECT_NE(synced.find("fsync " + folder + "/.t310correx-"), std::string::npos) << synced;
    EXPECT_NE(synced.find("syncfs " + folder + "/runFIXED.csv 0\n"), std::string::npos) << synced;
    std::istringstream lines(synced);
    for (std::string line; std::getline(lines, line);) {
      EXPECT_EQ(line.substr(line.size() - 2), " 0") << line;
    }
  }
  if (!skipped.empty()) GTEST_SKIP() << "not run: " << skipped;
}

// Started with standard input and output closed, the program must not open
// the source or the corrected file under their numbers: the echo would go
// into the corrected file. The repair is made; but the echo that could not
// be written fails the call, as coreutils report a write to a closed
// standard output (and as the Windows build does).
TEST_F(FileSafetyTest, ClosedStandardDescriptors) {
  const std::string cannotWrite = "t310fix: cannot write to the standard output\n";
  const struct {
    std::string name;
    std::vector<int> closed;
    int status;
    std::string err;
  } cases[] = {
      {"input and output closed", {0, 1}, 1, cannotWrite},
      {"output closed", {1}, 1, cannotWrite},
      {"all three closed", {0, 1, 2}, 1, ""},
      {"input closed", {0}, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(source, kSmallSource);
    WriteFile(corrected, kEarlier);

    const ToolEnd end = RunTool(dir, {"--echo", source}, [&] {
      // An open standard output takes the echo away from the test's.
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::close(null);
      for (int fd : c.closed) ::close(fd);
    });

    ASSERT_TRUE(WIFEXITED(end.status)) << "status " << end.status;
    EXPECT_EQ(WEXITSTATUS(end.status), c.status) << end.err;
    EXPECT_EQ(end.err, c.err);
    EXPECT_EQ(ReadFile(corrected), kSmallCorrected);
    EXPECT_EQ(ReadFile(source), kSmallSource);
    EXPECT_EQ(dir.Names(), (std::set<std::string>{"run.csv", "runFIXED.csv"}));
  }
}

// With the standard output closed and nothing to write there, nothing fails
// for it: a refused file's warning is all that is said.
TEST_F(FileSafetyTest, ClosedStandardOutputWithNothingToWrite) {
  const ToolEnd end = RunTool(dir, {dir / "absent.csv"}, [] { ::close(1); });

  ASSERT_TRUE(WIFEXITED(end.status)) << "status " << end.status;
  EXPECT_EQ(WEXITSTATUS(end.status), 1);
  EXPECT_EQ(end.err, "t310fix: Cannot open " + dir / "absent.csv" + ", IOResult = 2\n");
}

// Each closed standard descriptor is opened on the null device.
TEST_F(FileSafetyTest, SetUpOpensClosedDescriptorsOnTheNullDevice) {
  struct stat null;
  ASSERT_EQ(::stat("/dev/null", &null), 0);

  const int status = InChild([&] {
    ::close(0);
    ::close(2);
    SetUpProcess();
    int bad = 0;
    for (int fd = 0; fd <= 2; ++fd) {
      struct stat st;
      if (::fstat(fd, &st) != 0) bad |= 1 << fd;
      if (fd != 1 && (!S_ISCHR(st.st_mode) || st.st_rdev != null.st_rdev)) bad |= 8 << fd;
    }
    return bad;
  });

  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// GCC names AddressSanitizer with a macro, clang as a feature.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define T310_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define T310_ADDRESS_SANITIZER 1
#endif

// A real shortage of memory. Once t310fix has created its first temporary
// file, its address space is limited (prlimit --as) to what it holds plus
// 1 MiB, with every block of 64 KiB or more a mapping of its own: room to
// repair a small file, but not for the 3.5 MB copy of the samples that
// --report keeps of a file of 40,001 data lines. That file is named as short
// of memory, with nothing left behind; the next file is still repaired.
TEST_F(FileSafetyTest, ARealShortageOfMemory) {
#if defined(T310_ADDRESS_SANITIZER)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than such a limit leaves";
#else
  WriteFile(dir / "first.csv", kSmallSource);
  {
    std::ofstream big(dir / "big.csv", std::ios::binary);
    big << "Key Number\n";
    test::WriteRepeated(big, "\n", 6 + 40001);
  }
  WriteFile(dir / "two.csv", kSmallSource);

  const test::HeldRun run = test::RunHeldAtCreation(
      dir.str(), T310FIX_PATH, {"--report", "first.csv", "big.csv", "two.csv"},
      {{"LC_ALL", "C"}, {"TZ", "UTC"}, {"GLIBC_TUNABLES", "glibc.malloc.mmap_threshold=65536"}},
      [](pid_t pid, int) {
        const std::uint64_t kib =
            test::ProcStatusField("/proc/" + std::to_string(pid) + "/status", "VmSize", 10);
        const struct rlimit limit = {(kib + 1024) * 1024, (kib + 1024) * 1024};
        ::prlimit(pid, RLIMIT_AS, &limit, nullptr);
      });

  ASSERT_TRUE(run.reachedCreation) << "status " << run.status << ": " << run.err;
  ASSERT_TRUE(WIFEXITED(run.status)) << "status " << run.status;
  EXPECT_EQ(WEXITSTATUS(run.status), 1);
  EXPECT_EQ(run.err, "t310fix: big.csv: Not enough memory.\n");
  EXPECT_THAT(run.out, ::testing::StartsWith("first.csv -> firstFIXED.csv\n"));
  EXPECT_THAT(run.out, ::testing::HasSubstr("\n\ntwo.csv -> twoFIXED.csv\n"));
  EXPECT_THAT(run.out, ::testing::Not(::testing::HasSubstr("big.csv")));
  EXPECT_EQ(ReadFile(dir / "twoFIXED.csv"), kSmallCorrected);
  EXPECT_EQ(dir.Names(), (std::set<std::string>{"big.csv", "first.csv", "firstFIXED.csv", "two.csv",
                                                "twoFIXED.csv"}));
#endif
}

// ---------------------------------------------------------------------------
// A temporary file that cannot be removed

// Whatever ended the run, an unfinished file that stays behind is named in a
// warning of its own, after the one that says what failed.
TEST_F(FileSafetyTest, AnUnremovableTemporaryFileIsNamed) {
  const struct {
    std::string name;
    IoOp fail;
    std::string first;  // the event before the warning about the leftover file
  } cases[] = {
      {"a failed write of the tables", IoOp::Append,
       "warning: Cannot write " + corrected + ", IOResult = 112"},
      {"a failed sync", IoOp::Sync, "warning: Cannot write " + corrected + ", IOResult = 112"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(source, kSmallSource);
    std::filesystem::remove(corrected);
    CountingEnv env(4096);
    std::string temp;
    env.after = [&](const IoPoint& p) {
      if (p.op == IoOp::Create) temp = TemporaryIn(dir);
    };
    env.FailAt(PointOf(c.fail), kIoDiskFull);
    env.FailRemovals(kIoWriteProtected);
    progress = RecordingProgress();

    EXPECT_EQ(Run(&env).Outcome, RunOutcome::Failed);

    ASSERT_FALSE(temp.empty());
    ASSERT_GE(progress.events.size(), 2u);
    EXPECT_THAT(std::vector<std::string>(progress.events.end() - 2, progress.events.end()),
                ElementsAre(c.first, "warning: Cannot remove the unfinished file " + temp +
                                         ", IOResult = 19"));
    EXPECT_EQ(progress.DoneCount(), 0);
    std::filesystem::remove(temp);
  }
}

// The same on a real file system: a folder made append-only while the run
// writes keeps every name it has.
TEST_F(FileSafetyTest, AnAppendOnlyFolderKeepsTheTemporaryFile) {
  WriteFile(source, kSmallSource);
  auto setAppendOnly = [&](bool on) {
    const int fd = ::open(dir.str().c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_APPEND_FL : flags & ~FS_APPEND_FL;
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
  };
  if (!setAppendOnly(false)) GTEST_SKIP() << "the file system keeps no append-only flag";
  CountingEnv env(4096);
  std::string temp;
  bool flagged = false;
  env.after = [&](const IoPoint& p) {
    if (p.op != IoOp::Create) return;
    temp = TemporaryIn(dir);
    flagged = setAppendOnly(true);
  };
  env.FailAt(PointOf(IoOp::Append), kIoDiskFull);

  const RunResult r = Run(&env);
  setAppendOnly(false);

  if (!flagged) GTEST_SKIP() << "making a folder append-only needs root";
  EXPECT_EQ(r.Outcome, RunOutcome::Failed);
  EXPECT_THAT(progress.warnings,
              ElementsAre("Cannot write " + corrected + ", IOResult = 112",
                          "Cannot remove the unfinished file " + temp + ", IOResult = 5"));
  EXPECT_EQ(dir.Names(), (std::set<std::string>{"run.csv", temp.substr(temp.rfind('/') + 1)}));
}

// ---------------------------------------------------------------------------
// A folder sync that fails

// An ext4 image on a loop device whose backing file lies on a full tmpfs:
// once the tmpfs is full, the journal's next blocks cannot be stored, and
// syncing the folder after the rename fails with an I/O error. The run must
// not say "Done" for a file that may be gone after a crash.
class FolderSyncTest : public FileSafetyTest {
 protected:
  void TearDown() override {
    image.Unmount();
    if (!backing.empty()) ::umount2(backing.c_str(), MNT_DETACH);
  }

  // Mounts the image; false (with why) where the machine cannot.
  bool Prepare(std::string* why) {
    const std::string backingDir = dir / "backing";
    ::mkdir(backingDir.c_str(), 0755);
    if (::mount("t310-test", backingDir.c_str(), "tmpfs", 0, "size=40m") != 0) {
      *why = std::string("mounting a tmpfs needs root: ") + std::strerror(errno);
      return false;
    }
    backing = backingDir;
    mountPoint = dir / "mnt";
    return image.Mount(backingDir + "/image", mountPoint, "ext4",
                       "-E lazy_itable_init=1,lazy_journal_init=1", 32, why);
  }

  // Takes the last free page of the tmpfs under the image.
  void FillBacking() {
    const int fd = ::open((backing + "/fill").c_str(), O_WRONLY | O_CREAT, 0600);
    static const std::string block(1 << 20, '\0');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    ::close(fd);
  }

  std::string backing;
  test::LoopMountedImage image;
  std::string mountPoint;
};

TEST_F(FolderSyncTest, AnIoErrorOfTheFolderSyncIsAFailedRun) {
  std::string why;
  if (!Prepare(&why)) GTEST_SKIP() << why;
  const std::string src = mountPoint + "/run.csv";
  const std::string out = mountPoint + "/runFIXED.csv";
  WriteFile(src, kSmallSource);
  ::sync();
  CountingEnv env(4096);
  env.after = [&](const IoPoint& p) {
    if (p.op == IoOp::Replace) FillBacking();
  };

  const RunResult r = RepairEngine(&env).ProcessFile(src, echo, progress);

  EXPECT_EQ(r.Outcome, RunOutcome::Failed);
  EXPECT_THAT(progress.warnings, ElementsAre("Cannot write " + out + ", IOResult = 1117"));
  EXPECT_EQ(progress.DoneCount(), 0);
}

}  // namespace
}  // namespace t310
