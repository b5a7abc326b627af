// The batch table: what the window holds after a batch of the project's
// archive with its table filled, and how long the table takes to sort.
//
// Makes the archive (scripts/make-sample-data --archive, FILES data files in
// nested folders, 2,000 unless given) in a fresh temporary folder, then
// drops it on the window, driven offscreen, and prints the window process's
// resident memory before and after the batch (VmRSS, and its peak VmHWM),
// what the table holds and takes a row, and what the text box's echo holds
// (the echo is most of it). Then the time of a click on a column's title to
// the table shown again in that order, for the archive's table, and the time
// of the table's own sort of ROWS rows (100,000 unless given) by each column,
// both ways, with paths, outcomes and rep lists like the archive's; medians of
// RUNS.
//
//   t310_bench_batch_table [--files N] [--rows N] [--runs N]
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <QApplication>
#include <QHeaderView>
#include <QMimeData>
#include <QTableView>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <QDropEvent>

#include "batch_table.h"
#include "batch_table_window.h"
#include "main_form.h"
#include "unix_time.h"
#include "window_bench_support.h"

namespace {

namespace fs = std::filesystem;
using t310::bench::Clock;
using t310::bench::Milliseconds;

// A line of /proc/self/status, in kB; -1 when it cannot be read.
long StatusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string key = std::string(field) + ":";
  while (std::getline(status, line)) {
    if (line.compare(0, key.size(), key) == 0) return std::atol(line.c_str() + key.size());
  }
  return -1;
}

double Mb(double bytes) {
  return bytes / (1024.0 * 1024.0);
}

// The processor time (user and system) this process has taken, in ms.
double ProcessCpuMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  if (!(in >> one >> five >> fifteen)) return "unknown";
  return one + " " + five + " " + fifteen;
}

// Runs the sample generator to make an archive of files files in folder.
bool MakeArchive(const std::string& folder, int files) {
  const std::string count = std::to_string(files);
  std::vector<char*> args;
  for (const char* arg :
       {"python3", T310_SAMPLE_GENERATOR, "--archive", folder.c_str(), count.c_str()}) {
    args.push_back(const_cast<char*>(arg));
  }
  args.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawnp(&child, "python3", nullptr, nullptr, args.data(), environ) != 0) return false;
  int status = 0;
  return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A table of rows rows whose paths, outcomes and changed reps look like an
// archive's: year/month/subject/session, a quarter repaired (reps on the
// right), a few problems, the rest already correct.
t310::BatchTable SyntheticTable(int rows) {
  std::mt19937 random(310);
  t310::BatchTable table;
  for (int i = 0; i < rows; ++i) {
    char path[128];
    std::snprintf(path, sizeof path, "/data/archive/%d/%02d/subject-%03d/session-%04d.csv",
                  2015 + static_cast<int>(random() % 10), 1 + static_cast<int>(random() % 12),
                  static_cast<int>(random() % 400), i);
    t310::BatchRowData row{.Path = path, .ShownFrom = 14};
    const unsigned kind = random() % 100;
    std::string message;
    if (kind < 25) {
      row.Outcome = t310::FileOutcome::Repaired;
      const int first = 1 + static_cast<int>(random() % 5);
      for (int rep = first; rep < first + 1 + static_cast<int>(random() % 8); ++rep) {
        row.ChangedReps[1].push_back(rep);
      }
    } else if (kind < 27) {
      row.Outcome = t310::FileOutcome::Refused;
      message = "File format not recognized";
    } else if (kind < 28) {
      row.Outcome = t310::FileOutcome::Failed;
      message = std::string("Cannot process ") + path + ", rep number 100 exceeds the limit";
    } else {
      row.Outcome = t310::FileOutcome::AlreadyCorrect;
    }
    row.Message = message;
    table.Add(row);
  }
  return table;
}

}  // namespace

int main(int argc, char** argv) {
  int files = 2000;
  int rows = 100000;
  int runs = 5;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--files") == 0 && i + 1 < argc) {
      files = std::max(2, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--rows") == 0 && i + 1 < argc) {
      rows = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: t310_bench_batch_table [--files N] [--rows N] [--runs N]\n");
      return 2;
    }
  }
  t310::bench::UseOffscreenUnlessAsked();
  QApplication app(argc, argv);
  t310::bench::ForgetOffscreenScreen();
  std::printf("t310_bench_batch_table: load average %s\n", LoadAverage().c_str());

  std::string scratch = (fs::temp_directory_path() / "t310_bench_batch_table-XXXXXX").string();
  if (mkdtemp(scratch.data()) == nullptr || scratch.find("FIXED") != std::string::npos) {
    std::fprintf(stderr, "t310_bench_batch_table: cannot make a temporary folder\n");
    return 1;
  }
  const std::string archive = scratch + "/archive";
  std::printf("making %d files with %s ...\n", files, T310_SAMPLE_GENERATOR);
  std::fflush(stdout);
  if (!MakeArchive(archive, files)) {
    std::fprintf(stderr, "t310_bench_batch_table: the archive could not be made\n");
    fs::remove_all(scratch);
    return 1;
  }
  std::uintmax_t archiveBytes = 0;
  for (const auto& entry : fs::recursive_directory_iterator(archive)) {
    if (entry.is_regular_file()) archiveBytes += entry.file_size();
  }

  int status = 0;
  {
    t310::bench::SilentDialogs dialogs;
    t310::TMainForm form(t310::CaptureTimeSettings(), &dialogs);
    t310::bench::ShowAndWaitForExposure(form);
    const long rssBefore = StatusKb("VmRSS");

    // The folder dropped on the window, as a file manager drops it.
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(archive))});
    QDragEnterEvent enter(QPoint(100, 150), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &enter);
    QDropEvent drop(QPointF(100, 150), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    const Clock::time_point start = Clock::now();
    const double cpuStart = ProcessCpuMs();
    QApplication::sendEvent(&form, &drop);
    do {
      QApplication::processEvents(QEventLoop::AllEvents, 20);
    } while (form.Controller().Busy() || form.Controller().HasQueuedFiles());
    const double batchMs = Milliseconds(Clock::now() - start);
    const double batchCpuMs = ProcessCpuMs() - cpuStart;
    QApplication::processEvents();
    const long rssAfter = StatusKb("VmRSS");
    const long rssPeak = StatusKb("VmHWM");

    const t310::BatchTable* table = form.Controller().Table();
    if (table == nullptr || table->Size() != static_cast<std::size_t>(files) ||
        dialogs.complained) {
      std::fprintf(stderr,
                   "t310_bench_batch_table: the batch did not run as it should (%zu rows)\n",
                   table != nullptr ? table->Size() : 0);
      status = 1;
    } else {
      const double tableBytes = static_cast<double>(table->MemoryBytes());
      std::printf("batch of %d files (%.1f MB): %.2f s, %.2f s of processor time\n", files,
                  Mb(static_cast<double>(archiveBytes)), batchMs / 1000, batchCpuMs / 1000);
      std::printf(
          "window resident memory: before %.1f MB, after %.1f MB (%.1f MB more), "
          "peak %.1f MB\n",
          rssBefore / 1024.0, rssAfter / 1024.0, (rssAfter - rssBefore) / 1024.0, rssPeak / 1024.0);
      std::printf(
          "the table: %zu rows in %.3f MB, %.0f bytes a row (%zu fixed, the rest its "
          "path, rep list and message)\n",
          table->Size(), Mb(tableBytes), tableBytes / static_cast<double>(table->Size()),
          t310::BatchTable::kRowBytes);
      std::printf("the text box's echo: %.1f MB of text in %.1f MB\n",
                  Mb(static_cast<double>(form.SummaryData->Model().EchoBytes())),
                  Mb(static_cast<double>(form.SummaryData->Model().MemoryBytes())));

      // A click on a column's title until the table is painted in its order.
      t310::BatchTableWindow* window = form.BatchTable();
      QHeaderView* header = window->Table->horizontalHeader();
      std::vector<double> clickMs;
      for (int run = 0; run < runs; ++run) {
        for (int column = 0; column < t310::kBatchColumnCount; ++column) {
          const Clock::time_point clicked = Clock::now();
          emit header->sectionClicked(column);
          window->Table->viewport()->repaint();
          clickMs.push_back(Milliseconds(Clock::now() - clicked));
        }
      }
      std::printf("a click on a column's title to the %d rows shown in order: median %.2f ms\n",
                  files, t310::bench::Median(clickMs));
    }
  }
  fs::remove_all(scratch);

  // The table's sort by itself, at the size of a very large archive.
  t310::BatchTable big = SyntheticTable(rows);
  std::printf("a table of %d rows: %.1f MB, %.0f bytes a row\n", rows,
              Mb(static_cast<double>(big.MemoryBytes())),
              static_cast<double>(big.MemoryBytes()) / rows);
  for (int column = 0; column < t310::kBatchColumnCount; ++column) {
    for (const bool ascending : {true, false}) {
      std::vector<double> ms;
      for (int run = 0; run < runs; ++run) {
        const Clock::time_point sortStart = Clock::now();
        big.SortBy(static_cast<t310::BatchColumn>(column), ascending);
        ms.push_back(Milliseconds(Clock::now() - sortStart));
      }
      std::printf(
          "sort %d rows by %-12s %-7s median %7.1f ms\n", rows,
          std::string(t310::BatchColumnTitle(static_cast<t310::BatchColumn>(column))).c_str(),
          ascending ? "rising" : "falling", t310::bench::Median(ms));
    }
  }
  std::printf("load average %s\n", LoadAverage().c_str());
  return status;
}
