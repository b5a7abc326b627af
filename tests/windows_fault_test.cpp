// Faults of a real Windows file system, the counterparts of the POSIX-only
// real-fault tests: sharing with other programs, read-only attributes, a
// folder or a hard link at the corrected name, a full drive, names beyond
// ASCII, and the system's own error numbers.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "env.h"
#include "fault_env.h"
#include "fault_fixture.h"
#include "process_runner_win32.h"
#include "process_setup.h"
#include "recording_progress.h"
#include "repair_run.h"
#include "robust_fixtures.h"
#include "test_files.h"
#include "unix_time.h"

namespace t310 {
namespace {

using test::CountingEnv;
using test::IoOp;
using test::IoPoint;
using test::kEarlier;
using test::kSmallCorrected;
using test::kSmallSource;
using test::ProgramRun;
using test::ReadFile;
using test::RecordingProgress;
using test::SmallSummary;
using test::TempDir;
using test::Wide;
using test::WriteFile;
using ::testing::ElementsAre;

// A handle another program holds; closed when it goes.
class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (ok()) ::CloseHandle(h_);
  }
  bool ok() const { return h_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE h_;
};

// Opens an existing file as another program would; *error is GetLastError()
// when that fails.
HANDLE OpenAs(const std::string& path, DWORD access, DWORD share, DWORD* error = nullptr) {
  HANDLE h = ::CreateFileW(Wide(path).c_str(), access, share, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (error != nullptr) *error = h == INVALID_HANDLE_VALUE ? ::GetLastError() : 0;
  return h;
}

DWORD Attributes(const std::string& path) {
  return ::GetFileAttributesW(Wide(path).c_str());
}

void SetAttributes(const std::string& path, DWORD attributes) {
  ASSERT_TRUE(::SetFileAttributesW(Wide(path).c_str(), attributes)) << path;
}

class WindowsFaultTest : public test::FaultFixture {
 protected:
  void SetUp() override { WriteFile(source, kSmallSource); }
};

// ---------------------------------------------------------------------------
// Sharing

// Another program has the source open. A writer, whatever it shares, keeps
// the run out: the run shares reading only, so that what it reads cannot
// change under it. A reader does not.
TEST_F(WindowsFaultTest, SourceOpenInAnotherProgram) {
  const struct {
    const char* name;
    DWORD access;
    DWORD share;
    bool refused;
  } cases[] = {
      {"writer sharing reading", GENERIC_WRITE, FILE_SHARE_READ, true},
      {"writer sharing everything", GENERIC_READ | GENERIC_WRITE,
       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, true},
      {"appender sharing reading and writing", FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
       true},
      {"reader sharing reading", GENERIC_READ, FILE_SHARE_READ, false},
      {"reader sharing everything", GENERIC_READ,
       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(test::PathOf(corrected));
    progress = RecordingProgress();
    Handle other(OpenAs(source, c.access, c.share));
    ASSERT_TRUE(other.ok());

    const RunResult r = Run();

    if (c.refused) {
      EXPECT_EQ(r.Outcome, RunOutcome::Refused);
      EXPECT_THAT(progress.warnings, ElementsAre("Cannot open " + source + ", IOResult = 32"));
      EXPECT_EQ(dir.Names(), (std::set<std::string>{"run.csv"}));
    } else {
      EXPECT_EQ(r.Outcome, RunOutcome::Done);
      EXPECT_EQ(ReadFile(corrected), kSmallCorrected);
    }
    EXPECT_EQ(ReadFile(source), kSmallSource);
  }
}

// The same through the built program, which is another process than the one
// holding the file: its message and status.
TEST_F(WindowsFaultTest, ProgramOnASourceAnotherProcessWrites) {
  Handle writer(OpenAs(source, GENERIC_WRITE, FILE_SHARE_READ));
  ASSERT_TRUE(writer.ok());

  const ProgramRun run = test::RunProgram(dir.str(), {}, T310FIX_PATH, {"run.csv"});

  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "t310fix: Cannot open run.csv, IOResult = 32\n");
  EXPECT_EQ(dir.Names(), (std::set<std::string>{"run.csv", "stderr.txt"}));
}

// While the run has the source open, another program that tries to change
// it (write, append, delete or rename it) gets a sharing violation, at the
// start of the run and halfway through; one that reads it may. The run ends
// as if nobody had tried.
TEST_F(WindowsFaultTest, ProgramTryingToChangeTheSourceDuringARun) {
  const struct {
    const char* name;
    std::function<DWORD(const std::string&)> attempt;  // GetLastError() after it, 0 for success
    DWORD expected;
  } cases[] = {
      {"open for writing",
       [](const std::string& path) {
         DWORD error;
         Handle h(OpenAs(path, GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &error));
         return error;
       },
       ERROR_SHARING_VIOLATION},
      {"open for appending",
       [](const std::string& path) {
         DWORD error;
         Handle h(OpenAs(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, &error));
         return error;
       },
       ERROR_SHARING_VIOLATION},
      {"delete",
       [](const std::string& path) {
         return ::DeleteFileW(Wide(path).c_str()) ? DWORD{0} : ::GetLastError();
       },
       ERROR_SHARING_VIOLATION},
      {"rename",
       [](const std::string& path) {
         return ::MoveFileW(Wide(path).c_str(), Wide(path + ".moved").c_str()) ? DWORD{0}
                                                                               : ::GetLastError();
       },
       ERROR_SHARING_VIOLATION},
      {"open for reading",
       [](const std::string& path) {
         DWORD error;
         Handle h(OpenAs(path, GENERIC_READ, FILE_SHARE_READ, &error));
         return error;
       },
       DWORD{0}},
  };
  for (const auto& c : cases) {
    for (const IoOp when : {IoOp::Open, IoOp::Read}) {
      SCOPED_TRACE(std::string(c.name) + " after " + test::IoOpName(when));
      std::filesystem::remove(test::PathOf(corrected));
      progress = RecordingProgress();
      CountingEnv env;
      int attempts = 0;
      env.after = [&](const IoPoint& p) {
        if (p.op != when || attempts > 0) return;
        ++attempts;
        EXPECT_EQ(c.attempt(source), c.expected);
      };

      const RunResult r = Run(&env);

      EXPECT_EQ(attempts, 1);
      EXPECT_EQ(r.Outcome, RunOutcome::Done);
      EXPECT_EQ(ReadFile(source), kSmallSource);
      EXPECT_EQ(ReadFile(corrected), kSmallCorrected);
      EXPECT_EQ(dir.Names(), (std::set<std::string>{"run.csv", "runFIXED.csv"}));
    }
  }
}

// ---------------------------------------------------------------------------
// The source's folder

// Another program (a file manager, a sync client) tries to rename the
// source's folder during the run. Windows offers no public calls to create,
// rename or remove a file relative to a folder, so the run holds the folder
// open, shared with nobody who would rename or delete it: the attempt fails
// at every point of the run, the run ends as if nobody had tried, and no
// path it uses goes stale.
TEST_F(WindowsFaultTest, ProgramTryingToRenameTheSourcesFolderDuringARun) {
  const std::string folder = dir / "f";
  const std::string moved = dir / "g";
  const std::string inFolder = folder + "\\run.csv";
  ASSERT_TRUE(std::filesystem::create_directory(test::PathOf(folder)));
  for (const IoOp when : {IoOp::OpenFolder, IoOp::Read, IoOp::Create, IoOp::Close, IoOp::Replace}) {
    SCOPED_TRACE(std::string("after ") + test::IoOpName(when));
    std::filesystem::remove(test::PathOf(folder + "\\runFIXED.csv"));
    WriteFile(inFolder, kSmallSource);
    CountingEnv env;
    int attempts = 0;
    env.after = [&](const IoPoint& p) {
      if (p.op != when || attempts > 0) return;
      ++attempts;
      const bool renamed = ::MoveFileW(Wide(folder).c_str(), Wide(moved).c_str()) != 0;
      const DWORD error = renamed ? 0 : ::GetLastError();
      EXPECT_FALSE(renamed);
      // A folder held without sharing deletion, or one with an open file in
      // it, as real Windows also refuses.
      EXPECT_TRUE(error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED) << error;
    };
    progress = RecordingProgress();

    const RunResult r = RepairEngine(&env).ProcessFile(inFolder, echo, progress);

    EXPECT_EQ(attempts, 1);
    EXPECT_EQ(r.Outcome, RunOutcome::Done);
    EXPECT_THAT(progress.warnings, ::testing::IsEmpty());
    EXPECT_EQ(ReadFile(folder + "\\runFIXED.csv"), kSmallCorrected);
    EXPECT_EQ(dir.Names(), (std::set<std::string>{"f", "run.csv"}));
    // Once the run is over, the folder is the user's again.
    ASSERT_TRUE(::MoveFileW(Wide(folder).c_str(), Wide(moved).c_str())) << ::GetLastError();
    ASSERT_TRUE(::MoveFileW(Wide(moved).c_str(), Wide(folder).c_str())) << ::GetLastError();
  }
}

// ---------------------------------------------------------------------------
// The corrected file's name is taken

// What stands at the corrected name and cannot be replaced: the run is
// refused before anything is created, and it stays as it was.
TEST_F(WindowsFaultTest, CorrectedNameThatCannotBeReplaced) {
  const struct {
    const char* name;
    std::function<void()> make;
  } cases[] = {
      {"a read-only file",
       [&] {
         WriteFile(corrected, kEarlier);
         SetAttributes(corrected, FILE_ATTRIBUTE_READONLY);
       }},
      {"a read-only, hidden file",
       [&] {
         WriteFile(corrected, kEarlier);
         SetAttributes(corrected, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
       }},
      {"an empty folder",
       [&] { ASSERT_TRUE(std::filesystem::create_directory(test::PathOf(corrected))); }},
      {"a folder with a file in it",
       [&] {
         ASSERT_TRUE(std::filesystem::create_directory(test::PathOf(corrected)));
         WriteFile(corrected + "\\inside.csv", kEarlier);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.make();
    const DWORD attributes = Attributes(corrected);
    progress = RecordingProgress();

    const RunResult r = Run();

    EXPECT_EQ(r.Outcome, RunOutcome::Refused);
    EXPECT_THAT(progress.warnings, ElementsAre("Cannot create " + corrected + ", IOResult = 5"));
    EXPECT_EQ(progress.DoneCount(), 0);
    EXPECT_EQ(dir.Names(), (std::set<std::string>{"run.csv", "runFIXED.csv"}));
    EXPECT_EQ(Attributes(corrected), attributes);
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      EXPECT_EQ(ReadFile(corrected), kEarlier);
    }
    EXPECT_EQ(ReadFile(source), kSmallSource);

    SetAttributes(corrected, FILE_ATTRIBUTE_NORMAL);
    std::filesystem::remove_all(test::PathOf(corrected));
  }
}

// A hard link of the source at the corrected name is the source itself:
// writing it would replace the only copy of the data.
TEST_F(WindowsFaultTest, HardLinkOfTheSourceAtTheCorrectedName) {
  ASSERT_TRUE(::CreateHardLinkW(Wide(corrected).c_str(), Wide(source).c_str(), nullptr))
      << ::GetLastError();

  const RunResult r = Run();

  EXPECT_EQ(r.Outcome, RunOutcome::Refused);
  EXPECT_THAT(progress.warnings,
              ElementsAre("Cannot process " + source +
                          ", it is the same file as its corrected file " + corrected));
  EXPECT_TRUE(progress.lines.empty());
  EXPECT_EQ(ReadFile(source), kSmallSource);
  EXPECT_EQ(ReadFile(corrected), kSmallSource);
  EXPECT_EQ(dir.Names(), (std::set<std::string>{"run.csv", "runFIXED.csv"}));
}

// ---------------------------------------------------------------------------
// A full drive

// A source of about 150 KB: 1800 samples on which nothing closes a rep.
std::string MediumSource() {
  std::string s = test::kMinimalHeader + "\r\nDateTime\r\n";
  for (int i = 0; i < 1800; ++i) {
    s += "1600000000.0000, 10.000, 0.0100, 1.0000, 50.0, 10.000, 0.0100, 1.0000, 40.0, 0.00, "
         "0.00\r\n";
  }
  return s;
}

// The free bytes of the drive that path is on; 0 when they cannot be read.
unsigned long long FreeBytes(const std::string& path) {
  ULARGE_INTEGER free;
  return ::GetDiskFreeSpaceExW(Wide(path).c_str(), &free, nullptr, nullptr) ? free.QuadPart : 0;
}

// The build's tests give a drive of 256 KiB (a tmpfs that Wine shows as a
// drive letter) in T310_SMALL_DRIVE where the machine lets them mount one.
// The source fits it but the corrected copy does not: the write that finds
// the drive full is reported, and the space the partial copy took is given
// back.
TEST(WindowsFullDrive, NoSpaceForTheCorrectedCopy) {
  const char* drive = std::getenv("T310_SMALL_DRIVE");
  if (drive == nullptr || *drive == '\0') GTEST_SKIP() << "no small drive (T310_SMALL_DRIVE)";
  if (::GetDriveTypeW(Wide(std::string(drive) + "\\").c_str()) == DRIVE_NO_ROOT_DIR) {
    GTEST_SKIP() << "the small drive " << drive << " is not there";
  }
  // A folder of its own (the C runtime cannot list an empty drive root).
  const std::string root = std::string(drive) + "\\full\\";
  std::filesystem::remove_all(test::PathOf(root));
  ASSERT_TRUE(std::filesystem::create_directory(test::PathOf(root)));
  const std::string source = root + "run.csv";
  const std::string corrected = root + "runFIXED.csv";
  const std::string content = MediumSource();
  for (bool earlier : {false, true}) {
    SCOPED_TRACE(earlier ? "earlier corrected file" : "no earlier corrected file");
    std::filesystem::remove(test::PathOf(corrected));
    WriteFile(source, content);
    ASSERT_EQ(ReadFile(source), content) << "the source must fit the drive";
    if (earlier) WriteFile(corrected, kEarlier);
    const unsigned long long freeBefore = FreeBytes(root);
    EchoSettings echo{.Time = {0, "."}};
    RecordingProgress progress;

    const RunResult r = RepairEngine().ProcessFile(source, echo, progress);

    EXPECT_EQ(r.Outcome, RunOutcome::Failed);
    EXPECT_THAT(progress.warnings, ElementsAre("Cannot write " + corrected + ", IOResult = 112"));
    EXPECT_EQ(progress.DoneCount(), 0);
    EXPECT_EQ(ReadFile(source), content);
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(test::PathOf(root))) {
      names.insert(test::Utf8Of(e.path().filename()));
    }
    EXPECT_EQ(names, earlier ? (std::set<std::string>{"run.csv", "runFIXED.csv"})
                             : std::set<std::string>{"run.csv"});
    if (earlier) {
      EXPECT_EQ(ReadFile(corrected), kEarlier);
    }
    EXPECT_EQ(FreeBytes(root), freeBefore);
  }
}

// ---------------------------------------------------------------------------
// Names and codes

// Names beyond ASCII given to the built program on its command line (as
// UTF-16, which it turns into the engine's UTF-8) are found, repaired under
// their corrected names and printed back as they were given.
TEST_F(WindowsFaultTest, NamesBeyondAsciiThroughTheProgram) {
  const std::string mueller = "M\xC3\xBCller.csv";             // Müller.csv
  const std::string chinese = "\xE6\xB5\x8B\xE8\xAF\x95.csv";  // 测试.csv
  WriteFile(dir / mueller, kSmallSource);
  WriteFile(dir / chinese, kSmallSource);

  const ProgramRun run = test::RunProgram(dir.str(), {}, T310FIX_PATH, {mueller, chinese});

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "2 files: 2 repaired, 0 already correct, 0 refused, 0 failed\n");
  EXPECT_EQ(run.out, SmallSummary(mueller, "M\xC3\xBCllerFIXED.csv") +
                         SmallSummary(chinese,
                                      "\xE6\xB5\x8B\xE8\xAF\x95"
                                      "FIXED.csv"));
  EXPECT_EQ(ReadFile(dir / "M\xC3\xBCllerFIXED.csv"), kSmallCorrected);
  EXPECT_EQ(ReadFile(dir / "\xE6\xB5\x8B\xE8\xAF\x95"
                           "FIXED.csv"),
            kSmallCorrected);
}

// ---------------------------------------------------------------------------
// The standard output

// Started without a standard output (as a closed descriptor elsewhere; Wine
// would put a console of its own in place of a null handle), the program
// still repairs; the summary it could not write fails the call, as
// in coreutils and the Linux build. With nothing to write there, nothing
// fails for it.
TEST_F(WindowsFaultTest, NoStandardOutput) {
  const struct {
    std::string name;
    std::string file;
    std::string err;
    bool repaired;
  } cases[] = {
      {"a summary to write", source, "t310fix: cannot write to the standard output\n", true},
      {"nothing to write", dir / "absent.csv",
       "t310fix: Cannot open " + dir / "absent.csv" + ", IOResult = 2\n", false},
  };
  TempDir other;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(test::PathOf(corrected));
    HANDLE err = test::InheritableFile(other / "stderr.txt");

    HANDLE program =
        test::StartProgram(T310FIX_PATH, {c.file}, dir.str(), INVALID_HANDLE_VALUE, err);
    ::CloseHandle(err);
    ASSERT_NE(program, nullptr);
    const DWORD code = test::WaitForExit(program);

    EXPECT_EQ(code, 1u);
    EXPECT_EQ(test::WithLfLineEnds(ReadFile(other / "stderr.txt")), c.err);
    if (c.repaired) {
      EXPECT_EQ(ReadFile(corrected), kSmallCorrected);
    }
    EXPECT_EQ(dir.Names(), c.repaired ? (std::set<std::string>{"run.csv", "runFIXED.csv"})
                                      : std::set<std::string>{"run.csv"});
  }
}

// t310fix run.csv >> run.csv: the source is open for writing as the
// program's own standard output, so it cannot share it for reading only, and
// refuses it (32) before anything is written; the source stays as it was.
TEST_F(WindowsFaultTest, ASourceThatIsTheStandardOutput) {
  TempDir other;
  HANDLE out = test::InheritableFile(source, OPEN_EXISTING);
  ASSERT_NE(out, INVALID_HANDLE_VALUE);
  ::SetFilePointer(out, 0, nullptr, FILE_END);
  HANDLE err = test::InheritableFile(other / "stderr.txt");

  HANDLE program = test::StartProgram(T310FIX_PATH, {"--echo", "run.csv"}, dir.str(), out, err);
  ::CloseHandle(out);
  ::CloseHandle(err);
  ASSERT_NE(program, nullptr);
  const DWORD code = test::WaitForExit(program);

  EXPECT_EQ(code, 1u);
  EXPECT_EQ(test::WithLfLineEnds(ReadFile(other / "stderr.txt")),
            "t310fix: Cannot open run.csv, IOResult = 32\n");
  EXPECT_EQ(ReadFile(source), kSmallSource);
  EXPECT_EQ(dir.Names(), std::set<std::string>{"run.csv"});
}

// The file behind the standard output, as the file-access layer names files
// (volume and file index), for the refusal of a source that is that file;
// nothing for a pipe.
TEST_F(WindowsFaultTest, StandardOutputFile) {
  HANDLE saved = ::GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE file = test::InheritableFile(dir / "out.txt");
  HANDLE pipeRead = nullptr;
  HANDLE pipeWrite = nullptr;
  ASSERT_TRUE(::CreatePipe(&pipeRead, &pipeWrite, nullptr, 0));

  ::SetStdHandle(STD_OUTPUT_HANDLE, file);
  const FileState ofFile = StandardOutputFile();
  ::SetStdHandle(STD_OUTPUT_HANDLE, pipeWrite);
  const FileState ofPipe = StandardOutputFile();
  ::SetStdHandle(STD_OUTPUT_HANDLE, saved);
  ::CloseHandle(file);
  ::CloseHandle(pipeRead);
  ::CloseHandle(pipeWrite);

  FileState expected;
  FileState another;
  std::unique_ptr<Folder> folder;
  ASSERT_TRUE(Env::Default()->OpenFolder(FolderOf(source), &folder).ok());
  ASSERT_TRUE(folder->GetFileState("out.txt", &expected).ok());
  ASSERT_TRUE(folder->GetFileState(source.substr(FolderOf(source).size()), &another).ok());
  EXPECT_TRUE(SameFile(ofFile, expected));
  EXPECT_FALSE(SameFile(ofFile, another));
  EXPECT_FALSE(ofPipe.exists);
}

// The Windows file-access layer's codes are the system's error numbers.
TEST(WindowsEnvCodes, MissingFileFolderAndNotAFile) {
  TempDir dir;
  Env* env = Env::Default();
  const struct {
    const char* name;
    std::string path;
    int code;
  } cases[] = {
      {"missing file", dir / "none.csv", 2},
      {"missing folder", dir / "nowhere\\none.csv", 3},
      {"missing folder, forward slash", dir / "nowhere/none.csv", 3},
      {"a folder", dir.str(), 5},
  };
  // A folder that is not there is no failure of its own: what is done in it
  // fails with the code it would have had.
  auto folderOf = [env](const std::string& path) {
    std::unique_ptr<Folder> folder;
    EXPECT_EQ(env->OpenFolder(FolderOf(path), &folder).code, 0) << path;
    return folder;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<Folder> folder = folderOf(c.path);
    std::unique_ptr<SequentialFile> file;
    EXPECT_EQ(folder->OpenForReading(c.path.substr(FolderOf(c.path).size()), &file).code, c.code);
    EXPECT_EQ(file, nullptr);
  }
  std::string tempName;
  std::unique_ptr<WritableFile> out;
  EXPECT_EQ(folderOf(dir / "nowhere\\runFIXED.csv")
                ->CreateTemporary("runFIXED.csv", 0644, &tempName, &out)
                .code,
            3);
  FileState state;
  EXPECT_EQ(folderOf(dir / "none.csv")->GetFileState("none.csv", &state).code, 0);
  EXPECT_FALSE(state.exists);
}

}  // namespace
}  // namespace t310
