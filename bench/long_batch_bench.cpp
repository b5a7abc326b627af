// A long batch of max-size files through the Qt window, offscreen: the
// window's resident memory after 300 files and after all of them (2,000 by
// default), against the text box's budget, then Select All and Copy of the
// text box at the copy limit and just past it.
//
// Usage: t310_bench_long_batch [--files N]
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "long_batch_support.h"
#include "main_form.h"
#include "max_size_source.h"
#include "unix_time.h"
#include "window_bench_support.h"

namespace {

namespace fs = std::filesystem;
using t310::bench::Clock;
using t310::bench::Milliseconds;

// The process's resident memory now and at its peak, in MB.
struct Resident {
  double now = 0, peak = 0;
};
// Reads the status file word by word: a word that is one of the two keys is followed by its number
// in kB, and other words are passed over. A value that is not found stays 0. MB here means 1e6
// bytes, so 250000 kB becomes 256.0 MB.
Resident ResidentMemory() {
  Resident r;
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    double kb = 0;
    if (key == "VmRSS:" && status >> kb) r.now = kb * 1024 / 1e6;
    if (key == "VmHWM:" && status >> kb) r.peak = kb * 1024 / 1e6;
  }
  return r;
}

void PrintMemory(const char* when, const Resident& r, const t310::EchoModel& echo) {
  std::printf(
      "  %-22s resident %7.1f MB (peak %7.1f MB); text box %7.1f MB in %zu lines, "
      "%zu files' echo dropped\n",
      when, r.now, r.peak, echo.MemoryBytes() / 1e6, echo.LineCount(), echo.Store().DroppedFiles());
}

}  // namespace

int main(int argc, char** argv) {
  int files = 2000;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--files") == 0 && i + 1 < argc) {
      // Text that is not a number reads as 0 and is raised to 1, so the batch has at least one
      // file.
      files = std::max(1, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: t310_bench_long_batch [--files N]\n");
      return 2;
    }
  }
  // This has to come before QApplication is made, because Qt chooses its platform plugin in that
  // constructor.
  t310::bench::UseOffscreenUnlessAsked();
  QApplication app(argc, argv);
  t310::bench::ForgetOffscreenScreen();

  std::string dir = (fs::temp_directory_path() / "t310-long-batch-XXXXXX").string();
  // The folder's path is part of the path of the sources, so one that contains FIXED, the mark by
  // which the archive benchmark knows corrected files, is refused too.
  if (mkdtemp(dir.data()) == nullptr || dir.find("FIXED") != std::string::npos) {
    std::fprintf(stderr, "t310_bench_long_batch: cannot make a temporary folder\n");
    return 1;
  }
  int status = 0;
  // Notes the failure and lets the run go on to the end, where the folder is removed. A status
  // other than 0 also skips the batch, if not yet run, and the report.
  const auto fail = [&](const char* what) {
    std::fprintf(stderr, "t310_bench_long_batch: %s\n", what);
    status = 1;
  };
  const fs::path source = fs::path(dir) / "max_run.csv";
  std::vector<std::string> paths;
  if (!t310::bench::WriteMaxSizeSource(source.string()) ||
      !t310::bench::LinkLongBatch(source, dir, files, &paths,
                                  [](const fs::path& from, const fs::path& to) {
                                    // Hard links share the data of the one source, so a long batch
                                    // needs no further copies of it on the disk.
                                    return ::link(from.c_str(), to.c_str()) == 0;
                                  })) {
    fail("cannot write the sources");
  }

  // Taken after QApplication is made but before the window, so the difference to the later
  // readings leaves out Qt's own start.
  const Resident before = ResidentMemory();
  // dialogs and env are declared before form, which is given their addresses. Locals are destroyed
  // in reverse order, so both outlive it.
  t310::bench::SilentDialogs dialogs;
  t310::bench::LongBatchEnv env(paths);
  t310::TMainForm form(t310::CaptureTimeSettings(), &dialogs, &env);
  t310::bench::ShowAndWaitForExposure(form);
  // A reference to the box's own model, so later readings through echo show its current content.
  const t310::EchoModel& echo = form.SummaryData->Model();
  const Resident shown = ResidentMemory();
  Resident at300;
  std::size_t echoAt300 = 0;
  env.onOpen = [&](int opened) {
    // The opening of file 301 marks the point where 300 files are behind it. The reading is taken
    // inside the batch, without stopping it, and the report shows it only when files is more than
    // 300.
    if (opened == 301) {
      at300 = ResidentMemory();
      echoAt300 = echo.MemoryBytes();
    }
  };
  const Clock::time_point start = Clock::now();
  if (status == 0) {
    form.QueueFiles(paths);
    // The controller's work needs the event loop, so this loop runs it until the controller is
    // idle, its queue is empty and env has counted as many opens as there are files.
    while (form.Controller().Busy() || form.Controller().HasQueuedFiles() || env.opened < files) {
      QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    // Handles what is still waiting after the last file, so that it counts in the time and the
    // memory.
    QApplication::processEvents();
  }
  const double batchSeconds = Milliseconds(Clock::now() - start) / 1e3;
  const Resident after = ResidentMemory();
  if (dialogs.complained) fail("a run said something");

  // Select All, then Copy: past the limit only the box; then a selection
  // at the limit, copied.
  std::string box;
  // Stands in for the box the user would see: the text is kept, and a box that is not empty shows
  // that Copy refused.
  form.SummaryData->SetTooLargeToCopy([&](const std::string& text) { box = text; });
  Clock::time_point t = Clock::now();
  form.SummaryData->SelectAll();
  const double selectAllMs = Milliseconds(Clock::now() - t);
  const std::uint64_t all = echo.SelectedSize();
  t = Clock::now();
  form.SummaryData->Copy();
  const double refusedMs = Milliseconds(Clock::now() - t);
  // A short batch may stay within the limit, and then no box is expected.
  if (all > t310::kCopyLimitBytes && box.empty()) fail("no box past the copy limit");
  const t310::EchoPosition tail = t310::bench::TailWithin(echo, t310::kCopyLimitBytes);
  form.SummaryData->Model().Select(tail, echo.End());
  // The size is read back from the model, because the tail need not fill the limit exactly.
  const std::uint64_t atLimit = echo.SelectedSize();
  t = Clock::now();
  form.SummaryData->Copy();
  const double copyMs = Milliseconds(Clock::now() - t);
  const qsizetype copied = QApplication::clipboard()->text().size();
  // The clipboard's length is in UTF-16 units, and up to 16 fewer than the selected size are let
  // through. With 10,000,000 selected, 9,999,984 units pass and 9,999,983 fail.
  if (static_cast<std::uint64_t>(copied) + 16 < atLimit) fail("the copy is short");
  const Resident afterCopy = ResidentMemory();

  if (status == 0) {
    std::printf("%d max-size files (%ju bytes each) in one batch, %s, load %s\n", files,
                static_cast<std::uintmax_t>(fs::file_size(source)),
                qgetenv("QT_QPA_PLATFORM").startsWith("offscreen")
                    ? "offscreen"
                    : qgetenv("QT_QPA_PLATFORM").constData(),
                [] {
                  // Static, so that the pointer the lambda returns is still valid when printf
                  // reads it.
                  static char load[64] = "?";
                  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
                    if (std::fgets(load, sizeof load, f) == nullptr) load[0] = '\0';
                    std::fclose(f);
                    // Keeps the first of the averages: "0.52 0.61 0.70 ..." becomes "0.52".
                    load[std::strcspn(load, " ")] = '\0';
                  }
                  return load;
                }());
    std::printf("  budget %.0f MB, copy limit %.0f MB; batch %.0f s\n",
                t310::kEchoBudgetBytes / 1e6, t310::kCopyLimitBytes / 1e6, batchSeconds);
    std::printf("  %-22s resident %7.1f MB\n", "before the window", before.now);
    std::printf("  %-22s resident %7.1f MB\n", "window shown", shown.now);
    if (files > 300) {
      std::printf("  %-22s resident %7.1f MB (peak %7.1f MB); text box %7.1f MB\n",
                  "after 300 files", at300.now, at300.peak, echoAt300 / 1e6);
    }
    PrintMemory(("after " + std::to_string(files) + " files").c_str(), after, echo);
    std::printf("  goal: resident <= budget + 100 MB = %.0f MB\n",
                t310::kEchoBudgetBytes / 1e6 + 100);
    std::printf("  Select All:                       %8.2f ms (%.1f MB selected)\n", selectAllMs,
                all / 1e6);
    std::printf("  Copy past the limit (box only):   %8.2f ms (goal <= 100 ms)\n", refusedMs);
    std::printf("  Copy at the limit:                %8.1f ms (%.1f MB; goal <= 1000 ms)\n", copyMs,
                atLimit / 1e6);
    std::printf("  %-22s resident %7.1f MB (peak %7.1f MB)\n", "after the copy", afterCopy.now,
                afterCopy.peak);
  }
  std::error_code ignored;
  // With an error_code the removal does not throw for a file it cannot delete, and the exit status
  // stays as the run set it.
  fs::remove_all(dir, ignored);
  return status;
}
