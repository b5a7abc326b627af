// Faults of a real file system rather than injected ones: missing
// permissions, a full disk, a source that is deleted or cut short while it is
// read, and a corrected file's name taken by a folder or a symbolic link.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli.h"
#include "env_posix.h"
#include "fault_env.h"
#include "fault_fixture.h"
#include "loop_mount.h"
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
using test::kRepTableLine;
using test::kSampleTableLine;
using test::kSmallCorrected;
using test::kSmallSource;
using test::LineStart;
using test::ReadFile;
using test::RecordingProgress;
using test::WriteFile;
using ::testing::ElementsAre;

const char* OutcomeName(RunOutcome outcome) {
  switch (outcome) {
    case RunOutcome::Done:
      return "Done";
    case RunOutcome::Refused:
      return "Refused";
    case RunOutcome::Failed:
      return "Failed";
  }
  return "?";
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

using RealFaultTest = test::FaultFixture;

// ---------------------------------------------------------------------------
// Permissions

constexpr uid_t kNobody = 65534;

// What a run in a child process reported: its outcome, then every event.
struct ChildReport {
  bool ran = false;
  std::string why;  // when it did not run
  std::vector<std::string> lines;
};

// Runs one repair of path in a child process. Root passes every permission
// check, so when this process is root the child first becomes user and group
// 65534 (nobody); otherwise it keeps this process's user.
ChildReport RunInChild(const std::string& path) {
  ChildReport report;
  int fds[2];
  if (::pipe(fds) != 0) {
    report.why = std::string("pipe: ") + std::strerror(errno);
    return report;
  }
  const pid_t pid = ::fork();
  if (pid < 0) {
    report.why = std::string("fork: ") + std::strerror(errno);
    ::close(fds[0]);
    ::close(fds[1]);
    return report;
  }
  if (pid == 0) {
    ::close(fds[0]);
    std::string text;
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
         ::setresuid(kNobody, kNobody, kNobody) != 0)) {
      text = std::string("cannot become user 65534: ") + std::strerror(errno) + "\n";
      (void)!::write(fds[1], text.data(), text.size());
      ::_exit(3);
    }
    RecordingProgress progress;
    const RunResult r = RepairEngine().ProcessFile(path, EchoSettings{}, progress);
    text = std::string(OutcomeName(r.Outcome)) + "\n";
    for (const std::string& e : progress.events) text += e + "\n";
    for (std::size_t done = 0; done < text.size();) {
      const ssize_t w = ::write(fds[1], text.data() + done, text.size() - done);
      if (w <= 0) ::_exit(4);
      done += static_cast<std::size_t>(w);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string text;
  char buf[4096];
  for (ssize_t got; (got = ::read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, got);
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    report.why = "the child ended with status " + std::to_string(status) + ": " + text;
    return report;
  }
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) report.lines.push_back(line);
  report.ran = true;
  return report;
}

// Hands path to the user the child runs as (a no-op unless this is root) and
// sets its mode.
void Prepare(const std::string& path, mode_t mode) {
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0) << path;
  }
  ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

// Refusals that come from permissions. The folder "f" and its files belong to
// the user the run has; only the mode bits stand in its way.
TEST_F(RealFaultTest, PermissionsRefuseAndLeaveEverythingAsItWas) {
  ASSERT_EQ(::chmod(dir.str().c_str(), 0755), 0);  // the child must reach "f"
  const std::string folder = dir / "f";
  const std::string source = folder + "/run.csv";
  const std::string corrected = folder + "/runFIXED.csv";
  const struct {
    std::string name;
    mode_t folderMode;
    mode_t sourceMode;
    bool earlier;  // a corrected file of an earlier run is there
    std::string event;
  } cases[] = {
      {"folder without write permission", 0555, 0644, false,
       "warning: Cannot create " + corrected + ", IOResult = 5"},
      {"the same with an earlier corrected file", 0555, 0644, true,
       "warning: Cannot create " + corrected + ", IOResult = 5"},
      {"source without read permission", 0755, 0200, false,
       "warning: Cannot open " + source + ", IOResult = 5"},
      {"folder that cannot be searched", 0644, 0644, true,
       "warning: Cannot open " + source + ", IOResult = 5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(folder);
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    WriteFile(source, kSmallSource);
    Prepare(source, c.sourceMode);
    if (c.earlier) {
      WriteFile(corrected, kEarlier);
      Prepare(corrected, 0644);
    }
    Prepare(folder, c.folderMode);

    const ChildReport report = RunInChild(source);

    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    if (!report.ran) GTEST_SKIP() << "cannot run the repair as an ordinary user: " << report.why;
    ASSERT_GE(report.lines.size(), 2u);
    EXPECT_EQ(report.lines.front(), "Refused");
    EXPECT_EQ(report.lines.back(), c.event);
    EXPECT_EQ(std::count(report.lines.begin(), report.lines.end(), "line: Done"), 0);
    ASSERT_EQ(::chmod(source.c_str(), 0644), 0);
    EXPECT_EQ(ReadFile(source), kSmallSource);
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
      names.insert(e.path().filename().string());
    }
    EXPECT_EQ(names, c.earlier ? (std::set<std::string>{"run.csv", "runFIXED.csv"})
                               : std::set<std::string>{"run.csv"});
    if (c.earlier) {
      EXPECT_EQ(ReadFile(corrected), kEarlier);
    }
  }
}

// A corrected file that its owner made read-only. Creating the corrected file
// opens it for writing, which a read-only file refuses: "Cannot create ...,
// IOResult = 5", and the protected file stays. The engine writes a new file
// and renames it over the old one, which needs only the folder's permission,
// so it refuses such a file itself. Here an ordinary user (nobody, when this
// process is root) meets a read-only file of its own.
TEST_F(RealFaultTest, ReadOnlyCorrectedFileOfAnEarlierRun) {
  ASSERT_EQ(::chmod(dir.str().c_str(), 0755), 0);
  const std::string folder = dir / "f";
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  WriteFile(folder + "/run.csv", kSmallSource);
  WriteFile(folder + "/runFIXED.csv", kEarlier);
  Prepare(folder + "/run.csv", 0644);
  Prepare(folder + "/runFIXED.csv", 0444);
  Prepare(folder, 0755);

  const ChildReport report = RunInChild(folder + "/run.csv");

  if (!report.ran) GTEST_SKIP() << "cannot run the repair as an ordinary user: " << report.why;
  ASSERT_GE(report.lines.size(), 2u);
  EXPECT_EQ(report.lines.front(), "Refused");
  EXPECT_EQ(report.lines.back(),
            "warning: Cannot create " + folder + "/runFIXED.csv, IOResult = 5");
  EXPECT_EQ(ReadFile(folder + "/runFIXED.csv"), kEarlier);
}

// Root may write any file, but a corrected file is read-only by its owner's
// permission, not by what the user running the repair could do: a file its
// owner (another user) cannot write is refused to root too, as Windows
// refuses a read-only file even to an administrator. One the owner can write
// is replaced, whatever else its permissions say.
TEST_F(RealFaultTest, ReadOnlyCorrectedFileIsRefusedToRootToo) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can write a file its owner made read-only";
  const struct {
    mode_t mode;
    bool replaced;
  } cases[] = {{0444, false}, {0400, false}, {0464, false}, {0066, false}, {0200, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::oct << "corrected file 0" << c.mode);
    WriteFile(source, kSmallSource);
    std::filesystem::remove(corrected);
    WriteFile(corrected, kEarlier);
    ASSERT_EQ(::chown(corrected.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chmod(corrected.c_str(), c.mode), 0);
    progress = RecordingProgress();

    const RunResult r = Run(source);

    struct stat st;
    ASSERT_EQ(::stat(corrected.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, c.mode);
    EXPECT_EQ(st.st_uid, kNobody);
    EXPECT_EQ(dir.Names(), (std::set<std::string>{"run.csv", "runFIXED.csv"}));
    if (c.replaced) {
      EXPECT_EQ(r.Outcome, RunOutcome::Done);
      EXPECT_EQ(ReadFile(corrected), kSmallCorrected);
    } else {
      EXPECT_EQ(r.Outcome, RunOutcome::Refused);
      EXPECT_THAT(progress.warnings, ElementsAre("Cannot create " + corrected + ", IOResult = 5"));
      EXPECT_EQ(progress.DoneCount(), 0);
      EXPECT_EQ(ReadFile(corrected), kEarlier);
    }
  }
}

// The new corrected file takes the place of the old one with the old one's
// permissions, as overwriting it in place would have kept them.
TEST_F(RealFaultTest, ReplacedCorrectedFileKeepsItsPermissions) {
  for (const mode_t mode : {0600, 0640, 0664, 0444}) {
    SCOPED_TRACE(mode);
    WriteFile(dir / "run.csv", kSmallSource);
    WriteFile(dir / "runFIXED.csv", kEarlier);
    ASSERT_EQ(::chmod((dir / "runFIXED.csv").c_str(), mode), 0);
    // A read-only file is not replaced, not even by root.
    const bool writable = (mode & 0200) != 0;

    const RunResult r = Run(dir / "run.csv");

    struct stat st;
    ASSERT_EQ(::stat((dir / "runFIXED.csv").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, mode);
    EXPECT_EQ(r.Outcome, writable ? RunOutcome::Done : RunOutcome::Refused);
    EXPECT_EQ(ReadFile(dir / "runFIXED.csv"), writable ? kSmallCorrected : kEarlier);
    EXPECT_EQ(dir.Names(), (std::set<std::string>{"run.csv", "runFIXED.csv"}));
    ::chmod((dir / "runFIXED.csv").c_str(), 0644);
  }
}

// A pipe would keep the run waiting for a writer, and a device such as
// /dev/zero would never end its first line: both are refused at once.
TEST_F(RealFaultTest, SourceThatIsNotARegularFile) {
  ASSERT_EQ(::mkfifo((dir / "pipe.csv").c_str(), 0644), 0);
  for (const std::string& path : {dir / "pipe.csv", std::string("/dev/zero"), dir.str()}) {
    SCOPED_TRACE(path);
    progress = RecordingProgress();

    const RunResult r = Run(path);

    EXPECT_EQ(r.Outcome, RunOutcome::Refused);
    EXPECT_THAT(progress.warnings,
                ::testing::ElementsAre("Cannot open " + path + ", IOResult = 5"));
    EXPECT_TRUE(progress.lines.empty());
  }
  EXPECT_EQ(dir.Names(), (std::set<std::string>{"pipe.csv"}));
}

// ---------------------------------------------------------------------------
// A full disk

// A source of about 150 KB: 1800 samples on which nothing closes a rep.
std::string MediumSource() {
  std::string s = test::kMinimalHeader + "\r\nDateTime\r\n";
  for (int i = 0; i < 1800; ++i) {
    s += "1600000000.0000, 10.000, 0.0100, 1.0000, 50.0, 10.000, 0.0100, 1.0000, 40.0, 0.00, "
         "0.00\r\n";
  }
  return s;
}

// A small tmpfs of its own for each test, unmounted even when the test fails.
class FullDiskTest : public RealFaultTest {
 protected:
  bool Mount(const std::string& options, std::string* why) {
    mountPoint = dir / "disk";
    if (::mkdir(mountPoint.c_str(), 0755) != 0) {
      *why = std::string("mkdir: ") + std::strerror(errno);
      return false;
    }
    if (::mount("t310-test", mountPoint.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) !=
        0) {
      *why = std::string("mounting a tmpfs needs root with CAP_SYS_ADMIN: ") + std::strerror(errno);
      return false;
    }
    mounted = true;
    return true;
  }
  void TearDown() override {
    if (mounted) ::umount2(mountPoint.c_str(), MNT_DETACH);
  }

  // Free blocks of the mounted file system.
  unsigned long long FreeBlocks() const {
    struct statvfs st;
    return ::statvfs(mountPoint.c_str(), &st) == 0 ? st.f_bfree : 0;
  }

  std::set<std::string> NamesOnDisk() const {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(mountPoint)) {
      names.insert(e.path().filename().string());
    }
    return names;
  }

  std::string mountPoint;
  bool mounted = false;
};

// The source fits but the corrected copy does not: the write that finds the
// disk full is reported, and the blocks the partial copy took are given back.
TEST_F(FullDiskTest, NoSpaceForTheCorrectedCopy) {
  std::string why;
  if (!Mount("size=256k,mode=0755", &why)) GTEST_SKIP() << why;
  const std::string source = mountPoint + "/run.csv";
  const std::string corrected = mountPoint + "/runFIXED.csv";
  const std::string content = MediumSource();
  for (bool earlier : {false, true}) {
    SCOPED_TRACE(earlier ? "earlier corrected file" : "no earlier corrected file");
    std::filesystem::remove(corrected);
    WriteFile(source, content);
    ASSERT_EQ(ReadFile(source), content) << "the source must fit the disk";
    if (earlier) WriteFile(corrected, kEarlier);
    const unsigned long long freeBefore = FreeBlocks();
    progress = RecordingProgress();

    const RunResult r = Run(source);

    EXPECT_EQ(r.Outcome, RunOutcome::Failed);
    EXPECT_EQ(r.DataLines, 1800);
    EXPECT_THAT(progress.warnings, ElementsAre("Cannot write " + corrected + ", IOResult = 112"));
    EXPECT_EQ(progress.DoneCount(), 0);
    EXPECT_EQ(ReadFile(source), content);
    EXPECT_EQ(NamesOnDisk(), earlier ? (std::set<std::string>{"run.csv", "runFIXED.csv"})
                                     : std::set<std::string>{"run.csv"});
    if (earlier) {
      EXPECT_EQ(ReadFile(corrected), kEarlier);
    }
    EXPECT_EQ(FreeBlocks(), freeBefore);
  }
}

// No inode is left for the temporary corrected file: the create fails.
TEST_F(FullDiskTest, NoRoomForANewFile) {
  std::string why;
  // The root folder, the source and the earlier corrected file.
  if (!Mount("size=256k,nr_inodes=3,mode=0755", &why)) GTEST_SKIP() << why;
  const std::string source = mountPoint + "/run.csv";
  const std::string corrected = mountPoint + "/runFIXED.csv";
  WriteFile(source, kSmallSource);
  WriteFile(corrected, kEarlier);
  ASSERT_EQ(ReadFile(corrected), kEarlier) << "the earlier corrected file must fit";

  const RunResult r = Run(source);

  EXPECT_EQ(r.Outcome, RunOutcome::Refused);
  EXPECT_THAT(progress.warnings, ElementsAre("Cannot create " + corrected + ", IOResult = 112"));
  EXPECT_EQ(progress.DoneCount(), 0);
  EXPECT_EQ(ReadFile(source), kSmallSource);
  EXPECT_EQ(ReadFile(corrected), kEarlier);
  EXPECT_EQ(NamesOnDisk(), (std::set<std::string>{"run.csv", "runFIXED.csv"}));
}

// A file system mounted read-only: nothing can be created in it.
TEST_F(FullDiskTest, ReadOnlyFileSystem) {
  std::string why;
  if (!Mount("size=256k,mode=0755", &why)) GTEST_SKIP() << why;
  const std::string source = mountPoint + "/run.csv";
  const std::string corrected = mountPoint + "/runFIXED.csv";
  WriteFile(source, kSmallSource);
  WriteFile(corrected, kEarlier);
  ASSERT_EQ(::mount("t310-test", mountPoint.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr), 0)
      << std::strerror(errno);

  const RunResult r = Run(source);

  EXPECT_EQ(r.Outcome, RunOutcome::Refused);
  // A read-only file system reads as a write-protected disk.
  EXPECT_THAT(progress.warnings, ElementsAre("Cannot create " + corrected + ", IOResult = 19"));
  EXPECT_EQ(progress.DoneCount(), 0);
  EXPECT_EQ(ReadFile(source), kSmallSource);
  EXPECT_EQ(ReadFile(corrected), kEarlier);
  EXPECT_EQ(NamesOnDisk(), (std::set<std::string>{"run.csv", "runFIXED.csv"}));
}

// Creates the temporary corrected file as usual but sends its writes to
// /dev/full, where the kernel answers every write with ENOSPC. This runs
// wherever a tmpfs cannot be mounted.
class DevFullEnv : public EnvWrapper {
 public:
  DevFullEnv() : EnvWrapper(Env::Default()) {}

  IoStatus CreateTemporary(Folder& folder, const std::string& finalName, unsigned permissions,
                           std::string* tempName, std::unique_ptr<WritableFile>* file) override {
    std::unique_ptr<WritableFile> real;
    IoStatus s = folder.CreateTemporary(finalName, permissions, tempName, &real);
    if (!s.ok()) return s;
    const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (fd < 0) return IoStatus{IoResultFromErrno(errno, "/dev/full")};
    *file = std::make_unique<FullFile>(fd, std::move(real));
    return {};
  }

 private:
  struct FullFile : WritableFile {
    FullFile(int fd, std::unique_ptr<WritableFile> real) : fd(fd), real(std::move(real)) {}
    ~FullFile() override { ::close(fd); }
    IoStatus Append(std::string_view data) override {
      if (::write(fd, data.data(), data.size()) < 0) {
        return IoStatus{IoResultFromErrno(errno, "/dev/full")};
      }
      return {};
    }
    IoStatus Sync() override { return real->Sync(); }
    IoStatus Close() override { return real->Close(); }
    int fd;
    std::unique_ptr<WritableFile> real;
  };
};

// A source whose lines 2 and 3 together fill the corrected file's 64 KiB
// buffer, so that the first write happens while the header section is copied.
std::string LongHeaderSource() {
  return "Key Number\r\n" + std::string(40000, 'h') + "\r\n" + std::string(40000, 'i') +
         "\r\n4\r\n5\r\n\r\nDateTime\r\n" + "1600000000.0000, 10, 0.5, 1, 50, 10, 0.5, 1, 50\r\n";
}

TEST_F(RealFaultTest, WritesThatFindTheDiskFull) {
  const struct {
    std::string name;
    std::string content;
    std::string event;  // what the run tells
    std::string err;    // what t310fix prints
  } cases[] = {
      {"the tables", kSmallSource, "warning: Cannot write " + corrected + ", IOResult = 112",
       "t310fix: Cannot write " + corrected + ", IOResult = 112\n"},
      {"the header section", LongHeaderSource(), "error: 112",
       "t310fix: " + source + ": Disk full.\n"},
  };
  for (const auto& c : cases) {
    for (bool earlier : {false, true}) {
      SCOPED_TRACE(c.name + (earlier ? ", earlier corrected file" : ""));
      WriteFile(source, c.content);
      std::filesystem::remove(corrected);
      if (earlier) WriteFile(corrected, kEarlier);
      const std::set<std::string> names = dir.Names();
      DevFullEnv env;
      progress = RecordingProgress();

      const RunResult r = Run(source, &env);

      EXPECT_EQ(r.Outcome, RunOutcome::Failed);
      ASSERT_FALSE(progress.events.empty());
      EXPECT_EQ(progress.events.back(), c.event);
      EXPECT_EQ(progress.DoneCount(), 0);
      EXPECT_EQ(ReadFile(source), c.content);
      EXPECT_EQ(dir.Names(), names);
      if (earlier) {
        EXPECT_EQ(ReadFile(corrected), kEarlier);
      }

      std::ostringstream out;
      std::ostringstream err;
      EXPECT_EQ(RunT310Fix(std::vector<std::string>{source}, out, err, echo, &env), 1);
      EXPECT_EQ(out.str(), "");
      EXPECT_EQ(err.str(), c.err);
      EXPECT_EQ(dir.Names(), names);
    }
  }
}

// ---------------------------------------------------------------------------
// The source changes while it is read

// An open file stays readable on Linux after its name is removed: the run
// reads it to its end and the corrected file is complete.
TEST_F(RealFaultTest, SourceDeletedWhileRead) {
  WriteFile(source, kSmallSource);
  CountingEnv env(16);
  env.after = [&](const IoPoint& p) {
    if (p.op == IoOp::Read && p.offset == 0) {
      ASSERT_EQ(::unlink(source.c_str()), 0);
    }
  };

  const RunResult r = Run(source, &env);

  EXPECT_EQ(r.Outcome, RunOutcome::Done);
  EXPECT_EQ(r.DataLines, 3);
  EXPECT_EQ(r.RepsClosed, (std::array<int, 2>{1, 1}));
  EXPECT_TRUE(progress.warnings.empty());
  EXPECT_EQ(dir.Names(), std::set<std::string>{"runFIXED.csv"});
  EXPECT_EQ(ReadFile(dir / "runFIXED.csv"), kSmallCorrected);
}

// Another program changes the source after the run's first read of 16 bytes.
// What was read would mix two versions of the file (old header and reps, new
// data lines), so the run is refused once it has read to the end, and nothing
// is written. The source's time is set far back first, so that a change shows
// in its modification time even where the clock is coarser than the run.
TEST_F(RealFaultTest, SourceChangedWhileRead) {
  std::string otherData = kSmallSource;
  otherData.replace(otherData.rfind("-50.0"), 5, "-60.0");  // the same size
  const struct {
    std::string name;
    std::function<void()> change;
  } cases[] = {
      {"cut to nothing", [&] { ASSERT_EQ(::truncate(source.c_str(), 0), 0); }},
      {"cut after the first sample",
       [&] {
         ASSERT_EQ(::truncate(source.c_str(), static_cast<off_t>(LineStart(kSmallSource, 10))), 0);
       }},
      {"grown", [&] { test::AppendToFile(source, "1600000000.0600, 1, 2, 3, 4, 5, 6, 7, 8\r\n"); }},
      {"rewritten in place at the same size",
       [&] {
         const int fd = ::open(source.c_str(), O_WRONLY);
         ASSERT_GE(fd, 0);
         ASSERT_EQ(::pwrite(fd, otherData.data(), otherData.size(), 0),
                   static_cast<ssize_t>(otherData.size()));
         ::close(fd);
       }},
      {"its modification time put back after a rewrite",
       [&] {
         const int fd = ::open(source.c_str(), O_WRONLY);
         ASSERT_GE(fd, 0);
         ASSERT_EQ(::pwrite(fd, otherData.data(), otherData.size(), 0),
                   static_cast<ssize_t>(otherData.size()));
         const struct timespec old[2] = {{1500000000, 0}, {1500000000, 0}};
         ASSERT_EQ(::futimens(fd, old), 0);
         ::close(fd);
       }},
  };
  for (bool earlier : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name + (earlier ? ", earlier corrected file" : ""));
      std::filesystem::remove(corrected);
      if (earlier) WriteFile(corrected, kEarlier);
      WriteFile(source, kSmallSource);
      const struct timespec old[2] = {{1500000000, 0}, {1500000000, 0}};
      ASSERT_EQ(::utimensat(AT_FDCWD, source.c_str(), old, 0), 0);
      const std::string before = ReadFile(source);
      CountingEnv env(16);
      env.after = [&](const IoPoint& p) {
        if (p.op == IoOp::Read && p.offset == 0) c.change();
      };
      progress = RecordingProgress();

      const RunResult r = Run(source, &env);

      EXPECT_EQ(r.Outcome, RunOutcome::Refused);
      EXPECT_THAT(progress.warnings,
                  ElementsAre("Cannot process " + source + ", it changed while it was read"));
      EXPECT_EQ(progress.DoneCount(), 0);
      EXPECT_EQ(env.Count(IoOp::Replace), 0);
      EXPECT_EQ(dir.Names(), earlier ? (std::set<std::string>{"run.csv", "runFIXED.csv"})
                                     : std::set<std::string>{"run.csv"});
      if (earlier) {
        EXPECT_EQ(ReadFile(corrected), kEarlier);
      }
    }
  }
}

// On a file system that keeps its times to the second only (ext4 with
// 128-byte inodes, as ext3, FAT and many USB sticks and network shares do), a
// rewrite of the source at the same size within the second it was written
// changes neither its size nor its times. After the run's first 16 bytes the
// file is rewritten, its key number among them, so that the lines read hold
// the old key number and the new data. Reading the bytes a second time shows
// it: the run is refused rather than repaired from two versions mixed. A
// trial whose rewrite fell into the next second proves nothing about that and
// is tried again.
TEST_F(RealFaultTest, SameSizeRewriteUnseenByTimesOfWholeSeconds) {
  test::LoopMountedImage image;
  std::string why;
  if (!image.Mount(dir / "image", dir / "mnt", "ext4", "-I 128", 16, &why)) GTEST_SKIP() << why;
  const std::string source = dir / "mnt/run.csv";
  std::string otherData = kSmallSource;
  ASSERT_EQ(otherData.find("Number,12"), 4u);
  otherData.replace(4, 9, "Number,13");                     // already read
  otherData.replace(otherData.rfind("-50.0"), 5, "-60.0");  // not yet read
  auto same = [](const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
  };
  int unseen = 0;
  for (int trial = 1; trial <= 20 && unseen == 0; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    std::filesystem::remove(dir / "mnt/runFIXED.csv");
    WriteFile(source, kSmallSource);
    struct stat before;
    ASSERT_EQ(::stat(source.c_str(), &before), 0);
    ASSERT_EQ(before.st_mtim.tv_nsec, 0) << "the image keeps times to the second";
    CountingEnv env(16);
    env.after = [&](const IoPoint& p) {
      if (p.op != IoOp::Read || p.offset != 0) return;
      const int fd = ::open(source.c_str(), O_WRONLY);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(::pwrite(fd, otherData.data(), otherData.size(), 0),
                static_cast<ssize_t>(otherData.size()));
      ::close(fd);
    };
    progress = RecordingProgress();

    const RunResult r = Run(source, &env);

    struct stat after;
    ASSERT_EQ(::stat(source.c_str(), &after), 0);
    if (same(before.st_mtim, after.st_mtim) && same(before.st_ctim, after.st_ctim)) ++unseen;
    ASSERT_EQ(after.st_size, before.st_size);
    ASSERT_EQ(ReadFile(source), otherData);
    EXPECT_EQ(r.Outcome, RunOutcome::Refused);
    EXPECT_THAT(progress.warnings,
                ElementsAre("Cannot process " + source + ", it changed while it was read"));
    EXPECT_EQ(progress.DoneCount(), 0);
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir / "mnt")) {
      names.insert(e.path().filename().string());
    }
    EXPECT_EQ(names, (std::set<std::string>{"lost+found", "run.csv"}));
  }
  EXPECT_GT(unseen, 0) << "every rewrite moved the file's times to another second";
}

// Reports the state a source had when it was opened at every later look, as
// a file system whose times are too coarse to show a change would.
class FrozenStateEnv : public EnvWrapper {
 public:
  FrozenStateEnv() : EnvWrapper(Env::Default()) {}
  IoStatus OpenForReading(Folder& folder, const std::string& name,
                          std::unique_ptr<SequentialFile>* file) override {
    std::unique_ptr<SequentialFile> real;
    IoStatus s = folder.OpenForReading(name, &real);
    if (!s.ok()) return s;
    auto frozen = std::make_unique<Frozen>(std::move(real));
    if (s = frozen->real->GetState(&frozen->state); s.ok()) *file = std::move(frozen);
    return s;
  }

 private:
  struct Frozen : SequentialFile {
    explicit Frozen(std::unique_ptr<SequentialFile> real) : real(std::move(real)) {}
    IoStatus Read(char* buf, std::size_t n, std::size_t* got) override {
      return real->Read(buf, n, got);
    }
    IoStatus Rewind() override { return real->Rewind(); }
    IoStatus GetState(FileState* s) override {
      *s = state;
      return {};
    }
    std::unique_ptr<SequentialFile> real;
    FileState state;
  };
};

// What the second read decides on its own, with the file's state showing no
// change at all: a rewrite of bytes the run had already read is refused, and
// so is a file cut short once read; a rewrite of bytes it had not yet read
// leaves what it read one version (the new one), and so does a change past a
// Ctrl-Z, which no line is made of.
TEST_F(RealFaultTest, TheSecondReadDecidesWhereTheStateShowsNothing) {
  auto replaced = [](std::string text, const std::string& from, const std::string& to) {
    text.replace(text.rfind(from), from.size(), to);
    return text;
  };
  const std::string laterSample = replaced(kSmallSource, "-50.0", "-60.0");
  const std::string withTrailer = kSmallSource + "\x1A" + "trailer";
  const struct {
    std::string name;
    std::string before;
    bool atEnd;            // rewritten once the first read found the end, else after 16 bytes
    std::string after;     // what is written over the source then
    std::string repaired;  // "" when refused
  } cases[] = {
      {"bytes already read rewritten", kSmallSource, false,
       replaced(laterSample, "Number,12", "Number,13"), ""},
      {"only bytes not yet read rewritten", kSmallSource, false, laterSample,
       replaced(kSmallCorrected, " -50.0,", " -60.0,")},
      {"cut short once read", kSmallSource, true, kSmallSource.substr(0, 100), ""},
      {"bytes past a Ctrl-Z rewritten", withTrailer, true, kSmallSource + "\x1A" + "TRAILER",
       kSmallCorrected},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(corrected);
    WriteFile(source, c.before);
    FrozenStateEnv frozen;
    CountingEnv env(16, &frozen);
    int rewrites = 0;
    env.after = [&](const IoPoint& p) {
      const bool now = c.atEnd ? p.op == IoOp::Rewind : p.op == IoOp::Read && p.offset == 0;
      if (now && rewrites++ == 0) WriteFile(source, c.after);
    };
    progress = RecordingProgress();

    const RunResult r = Run(source, &env);

    EXPECT_EQ(rewrites, 1);
    if (c.repaired.empty()) {
      EXPECT_EQ(r.Outcome, RunOutcome::Refused);
      EXPECT_THAT(progress.warnings,
                  ElementsAre("Cannot process " + source + ", it changed while it was read"));
      EXPECT_EQ(dir.Names(), std::set<std::string>{"run.csv"});
    } else {
      EXPECT_EQ(r.Outcome, RunOutcome::Done);
      EXPECT_THAT(progress.warnings, ::testing::IsEmpty());
      EXPECT_EQ(ReadFile(corrected), c.repaired);
    }
  }
}

// A source whose other names come and go while it is read is still the same
// content: a new link, or a rename of the source itself, leaves what was read
// whole. (A rename also moves the change time, so it is refused as a change;
// a link added or removed is not.)
TEST_F(RealFaultTest, SourceLinkedWhileRead) {
  WriteFile(source, kSmallSource);
  CountingEnv env(16);
  env.after = [&](const IoPoint& p) {
    if (p.op == IoOp::Read && p.offset == 0) {
      ASSERT_EQ(::link(source.c_str(), (dir / "copy.csv").c_str()), 0);
    }
  };

  const RunResult r = Run(source, &env);

  EXPECT_EQ(r.Outcome, RunOutcome::Done);
  EXPECT_EQ(ReadFile(dir / "runFIXED.csv"), kSmallCorrected);
}

// ---------------------------------------------------------------------------
// The source's folder is renamed during the run

// A front end that calls a hook after each echo line it records.
class HookedProgress : public RecordingProgress {
 public:
  void AppendLine(std::string_view line) override {
    RecordingProgress::AppendLine(line);
    if (onLine) onLine(lines.size());
  }
  std::function<void(std::size_t)> onLine;  // given the number of lines so far
};

std::set<std::string> NamesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    names.insert(e.path().filename().string());
  }
  return names;
}

// A file manager or a sync client renames or moves the source's folder while
// the run reads it. The run works in the folder it opened, wherever that is
// now: the corrected file is complete in the folder under its new name (an
// earlier one there replaced), nothing is left under either name, and the
// run names the corrected file where it is.
TEST_F(RealFaultTest, SourceFolderRenamedDuringTheRun) {
  const std::string before = dir / "f";
  const struct {
    std::string name;
    std::size_t atLine;  // the echo line after which the folder moves
    std::string after;   // where it moves to
    bool earlier;
  } cases[] = {
      {"renamed while the header is read", 1, dir / "g", false},
      {"renamed at the first data line", 6, dir / "g", false},
      {"renamed, with an earlier corrected file", 6, dir / "g", true},
      {"moved into another folder", 2, dir / "elsewhere/h", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(before);
    std::filesystem::remove_all(dir / "g");
    std::filesystem::remove_all(dir / "elsewhere");
    ASSERT_EQ(::mkdir(before.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((dir / "elsewhere").c_str(), 0755), 0);
    WriteFile(before + "/run.csv", kSmallSource);
    if (c.earlier) WriteFile(before + "/runFIXED.csv", kEarlier);
    HookedProgress hooked;
    int moves = 0;
    hooked.onLine = [&](std::size_t lines) {
      if (lines != c.atLine) return;
      ASSERT_EQ(::rename(before.c_str(), c.after.c_str()), 0) << std::strerror(errno);
      ++moves;
    };

    const RunResult r = RepairEngine().ProcessFile(before + "/run.csv", echo, hooked);

    ASSERT_EQ(moves, 1);
    EXPECT_EQ(r.Outcome, RunOutcome::Done);
    EXPECT_THAT(hooked.warnings, ::testing::IsEmpty());
    EXPECT_EQ(hooked.DoneCount(), 1);
    EXPECT_FALSE(Exists(before));
    EXPECT_EQ(NamesIn(c.after), (std::set<std::string>{"run.csv", "runFIXED.csv"}));
    EXPECT_EQ(ReadFile(c.after + "/runFIXED.csv"), kSmallCorrected);
    EXPECT_EQ(ReadFile(c.after + "/run.csv"), kSmallSource);
    EXPECT_EQ(r.CorrectedPath, (std::filesystem::canonical(c.after) / "runFIXED.csv").string());
  }
}

// A run that fails after its folder moved leaves nothing behind in it, and
// names the files where they are: the corrected file it could not write, and
// an unfinished file it could not remove.
TEST_F(RealFaultTest, FailureAfterTheFolderWasRenamed) {
  const std::string before = dir / "f";
  const std::string after = dir / "g";
  // The point of the one write of the corrected file, from a clean run.
  int write = 0;
  {
    ASSERT_EQ(::mkdir(before.c_str(), 0755), 0);
    WriteFile(before + "/run.csv", kSmallSource);
    CountingEnv clean(4096);
    ASSERT_EQ(RepairEngine(&clean).ProcessFile(before + "/run.csv", echo, progress).Outcome,
              RunOutcome::Done);
    write = clean.LastPoint(IoOp::Append);
    ASSERT_EQ(clean.Count(IoOp::Append), 1);
  }
  for (const bool removable : {true, false}) {
    SCOPED_TRACE(removable ? "the unfinished file can be removed" : "it cannot be removed");
    std::filesystem::remove_all(before);
    std::filesystem::remove_all(after);
    ASSERT_EQ(::mkdir(before.c_str(), 0755), 0);
    WriteFile(before + "/run.csv", kSmallSource);
    CountingEnv env(4096);
    std::string temp;
    env.after = [&](const IoPoint& p) {
      if (p.op != IoOp::Create) return;
      for (const std::string& name : NamesIn(before)) {
        if (name.rfind(".t310correx-", 0) == 0) temp = name;
      }
      ASSERT_EQ(::rename(before.c_str(), after.c_str()), 0) << std::strerror(errno);
    };
    env.FailAt(write, kIoDiskFull);
    if (!removable) env.FailRemovals(kIoWriteProtected);
    HookedProgress hooked;

    const RunResult r = RepairEngine(&env).ProcessFile(before + "/run.csv", echo, hooked);

    ASSERT_EQ(env.failedPoint(), write);
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ(r.Outcome, RunOutcome::Failed);
    const std::string now = std::filesystem::canonical(after).string();
    std::vector<std::string> warnings{"Cannot write " + now + "/runFIXED.csv, IOResult = 112"};
    std::vector<RunReason> reasons{RunReason::CannotWrite};
    std::vector<std::string> paths{now + "/runFIXED.csv"};
    if (!removable) {
      warnings.push_back("Cannot remove the unfinished file " + now + "/" + temp +
                         ", IOResult = 19");
      reasons.push_back(RunReason::CannotRemoveUnfinished);
      paths.push_back(now + "/" + temp);
    }
    EXPECT_EQ(hooked.warnings, warnings);
    EXPECT_EQ(hooked.reasons, reasons);
    EXPECT_EQ(hooked.warnedPaths, paths);
    // What ended the run, not the warning that followed it.
    EXPECT_EQ(r.Reason, RunReason::CannotWrite);
    EXPECT_EQ(r.ReasonPath, now + "/runFIXED.csv");
    const std::set<std::string> left =
        removable ? std::set<std::string>{"run.csv"} : std::set<std::string>{"run.csv", temp};
    EXPECT_EQ(NamesIn(after), left);
  }
}

// ---------------------------------------------------------------------------
// The source is its own corrected file

// Through a link, the source and the corrected file can be one file: writing
// the corrected file would replace the only copy of the data with what was
// read from it. The run is refused before anything is written.
TEST_F(RealFaultTest, SourceThatIsItsOwnCorrectedFile) {
  const struct {
    std::string name;
    std::function<void()> make;  // the data ends up in runFIXED.csv, run.csv leads to it
  } cases[] = {
      {"the source is a symbolic link to the corrected name",
       [&] { ASSERT_EQ(::symlink("runFIXED.csv", source.c_str()), 0); }},
      {"the source is a link to a link to it",
       [&] {
         ASSERT_EQ(::symlink("runFIXED.csv", (dir / "middle").c_str()), 0);
         ASSERT_EQ(::symlink(dir.str().append("/middle").c_str(), source.c_str()), 0);
       }},
      {"the corrected name is a hard link to the source",
       [&] { ASSERT_EQ(::link(corrected.c_str(), source.c_str()), 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& name : dir.Names()) std::filesystem::remove(dir / name);
    WriteFile(corrected, kSmallSource);
    c.make();
    const std::set<std::string> names = dir.Names();
    progress = RecordingProgress();

    const RunResult r = Run(source);

    EXPECT_EQ(r.Outcome, RunOutcome::Refused);
    EXPECT_THAT(progress.warnings,
                ElementsAre("Cannot process " + source +
                            ", it is the same file as its corrected file " + corrected));
    EXPECT_TRUE(progress.lines.empty());
    EXPECT_EQ(ReadFile(corrected), kSmallSource);
    EXPECT_EQ(dir.Names(), names);
  }
}

// ---------------------------------------------------------------------------
// The corrected file's name is taken

// A folder of that name refuses the run and stays as it was. A symbolic link
// of that name is itself replaced by the corrected file, wherever it points:
// what it points to is never written.
TEST_F(RealFaultTest, CorrectedNameTakenByAFolderOrALink) {
  const std::string elsewhere = dir / "elsewhere";
  const struct {
    std::string name;
    std::function<void()> make;  // puts something at the corrected file's name
    bool repaired;
  } cases[] = {
      {"a folder",
       [&] {
         ASSERT_EQ(::mkdir(corrected.c_str(), 0755), 0);
         WriteFile(corrected + "/inside.txt", "inside");
       },
       false},
      {"a link to a file",
       [&] { ASSERT_EQ(::symlink((elsewhere + "/target.csv").c_str(), corrected.c_str()), 0); },
       true},
      {"a dangling link",
       [&] { ASSERT_EQ(::symlink((elsewhere + "/missing.csv").c_str(), corrected.c_str()), 0); },
       true},
      {"a link to a folder", [&] { ASSERT_EQ(::symlink(elsewhere.c_str(), corrected.c_str()), 0); },
       true},
      {"a link to itself", [&] { ASSERT_EQ(::symlink("runFIXED.csv", corrected.c_str()), 0); },
       true},
      // The link is replaced, never written through: the source stays.
      {"a link to the source", [&] { ASSERT_EQ(::symlink("run.csv", corrected.c_str()), 0); },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(corrected);
    std::filesystem::remove_all(elsewhere);
    ASSERT_EQ(::mkdir(elsewhere.c_str(), 0755), 0);
    WriteFile(elsewhere + "/target.csv", kEarlier);
    WriteFile(source, kSmallSource);
    c.make();
    progress = RecordingProgress();

    const RunResult r = Run(source);

    EXPECT_EQ(ReadFile(source), kSmallSource);
    EXPECT_EQ(dir.Names(), (std::set<std::string>{"elsewhere", "run.csv", "runFIXED.csv"}));
    std::set<std::string> inElsewhere;
    for (const auto& e : std::filesystem::directory_iterator(elsewhere)) {
      inElsewhere.insert(e.path().filename().string());
    }
    EXPECT_EQ(inElsewhere, std::set<std::string>{"target.csv"});
    EXPECT_EQ(ReadFile(elsewhere + "/target.csv"), kEarlier);
    if (c.repaired) {
      EXPECT_EQ(r.Outcome, RunOutcome::Done);
      EXPECT_TRUE(IsRegularFile(corrected));
      EXPECT_EQ(ReadFile(corrected), kSmallCorrected);
    } else {
      EXPECT_EQ(r.Outcome, RunOutcome::Refused);
      // A folder where the file is to be written: access denied.
      EXPECT_THAT(progress.warnings, ElementsAre("Cannot create " + corrected + ", IOResult = 5"));
      EXPECT_EQ(progress.DoneCount(), 0);
      EXPECT_TRUE(std::filesystem::is_directory(corrected));
      EXPECT_EQ(ReadFile(corrected + "/inside.txt"), "inside");
      EXPECT_FALSE(Exists(corrected + "/runFIXED.csv"));
    }
  }
}

// The longest file name the file system takes, for the corrected file. It can
// be created, so the run must not refuse it; the name of the temporary file
// the engine writes first must not stand in the way.
TEST_F(RealFaultTest, LongestCorrectedName) {
  const long nameMax = ::pathconf(dir.str().c_str(), _PC_NAME_MAX);
  if (nameMax < 10) GTEST_SKIP() << "the file system gives no usable name limit";
  const std::string stem(static_cast<std::size_t>(nameMax) - std::string("FIXED.csv").size(), 'a');
  const std::string source = dir / (stem + ".csv");
  const std::string corrected = dir / (stem + "FIXED.csv");
  WriteFile(source, kSmallSource);
  WriteFile(corrected, kEarlier);
  ASSERT_EQ(ReadFile(corrected), kEarlier) << "a name of " << nameMax << " bytes is allowed";

  const RunResult r = Run(source);

  EXPECT_EQ(r.Outcome, RunOutcome::Done);
  EXPECT_THAT(progress.warnings, ::testing::IsEmpty());
  EXPECT_EQ(ReadFile(corrected), kSmallCorrected);
  EXPECT_EQ(dir.Names(), (std::set<std::string>{stem + ".csv", stem + "FIXED.csv"}));
}

}  // namespace
}  // namespace t310
