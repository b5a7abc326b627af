#include "cli.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <ostream>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "batch_summary.h"
#include "data_files.h"
#include "io_result.h"
#include "messages.h"
#include "progress.h"
#include "progress_line.h"
#include "repair_report.h"
#include "source_format.h"
#include "version.h"

namespace t310 {

namespace {

constexpr std::string_view kUsage =
    "Usage: t310fix [--check] [--echo] [--report] [--quiet] [-j N] [--] FILE|FOLDER...";

constexpr std::string_view kHelp =
    "Repairs T310 data files: recomputes each side's peak-power summary of every\n"
    "rep from the recorded samples and writes a corrected copy beside each FILE\n"
    "(run.csv gives runFIXED.csv). The source files are only read. A FOLDER\n"
    "stands for every file under it whose name ends in .csv (in any case),\n"
    "corrected files left out, in the byte order of the names.\n"
    "\n"
    "  --check    write nothing: print for each file whether its rep table\n"
    "             agrees with the recomputation, or which reps would change\n"
    "             (\"run.csv: rep table would change: left reps 3, 7; right reps\n"
    "             1-12, 15\")\n"
    "  --echo     print the lines read, as the window shows them, instead of one\n"
    "             summary line per repaired file (with --check, before each\n"
    "             file's line)\n"
    "  --report   print, for each repaired file, a table of every rep's peak\n"
    "             power on both sides as the source had it and as recomputed\n"
    "             (instead of the summary line; with --check, after the line of\n"
    "             each file that would change)\n"
    "  --quiet    print only warnings and errors, and the closing summary only\n"
    "             when a file was refused or failed\n"
    "  -j N, --jobs=N\n"
    "             run N files at once (default: one per processor, at most 64);\n"
    "             the output is the same as with -j 1\n"
    "  --help     print this help and exit\n"
    "  --version  print the version and exit\n"
    "  --         treat every later argument as a FILE\n"
    "\n"
    "With more than one file, a closing summary goes to the standard error:\n"
    "\"N files: R repaired, U already correct, F refused, E failed\" (with\n"
    "--check: \"C would change\").\n"
    "\n"
    "Exit status: 0 when every file was repaired, 1 when any was refused or\n"
    "failed, 2 for a usage error. With --check: 0 when no file would change, 1\n"
    "when some would, 2 when any could not be checked or for a usage error.\n";

int UsageError(std::ostream& err, std::string_view what) {
  err << "t310fix: " << EscapeControlCharacters(what) << '\n' << kUsage << '\n';
  return 2;
}

constexpr int kMaxJobs = 64;

struct Options {
  bool echoLines = false;
  bool report = false;
  bool check = false;
  bool quiet = false;
  int jobs = 0;  // 0: one per processor
  std::vector<std::string> files;
};

// N of "-j N": a whole number from 1 up, kMaxJobs for any larger one; 0 for
// anything else.
int ParseJobs(std::string_view text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return 0;
  int n = 0;
  for (const char c : text) n = std::min(n * 10 + (c - '0'), kMaxJobs + 1);
  return std::min(n, kMaxJobs);
}

int DefaultJobs() {
  const unsigned processors = std::thread::hardware_concurrency();
  return processors == 0 ? 1 : static_cast<int>(std::min<unsigned>(processors, kMaxJobs));
}

// Reads the options and files; returns an exit status when the call is
// answered here (--help, --version, a usage error), or -1 to go on.
int ParseArguments(std::span<const std::string> args, std::ostream& out, std::ostream& err,
                   Options* options) {
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" is no option; it is left to the run like any other name.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      options->files.push_back(arg);
      continue;
    }
    std::optional<std::string> jobs;
    if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--echo") {
      options->echoLines = true;
    } else if (arg == "--report") {
      options->report = true;
    } else if (arg == "--check") {
      options->check = true;
    } else if (arg == "--quiet") {
      options->quiet = true;
    } else if (arg == "-j" || arg == "--jobs") {
      if (i + 1 == args.size()) return UsageError(err, "option '" + arg + "' needs a number");
      jobs = args[++i];
    } else if (arg.starts_with("--jobs=")) {
      jobs = arg.substr(7);
    } else if (arg.starts_with("-j")) {
      jobs = arg.substr(2);
    } else if (arg == "--help") {
      out << kUsage << '\n' << kHelp;
      out.flush();
      return 0;
    } else if (arg == "--version") {
      out << "t310fix " << kVersion << '\n';
      out.flush();
      return 0;
    } else {
      return UsageError(err, "unknown option '" + arg + "'");
    }
    if (jobs) {
      options->jobs = ParseJobs(*jobs);
      if (options->jobs == 0) {
        return UsageError(
            err, "the number of jobs must be a whole number from 1 up, not '" + *jobs + "'");
      }
    }
  }
  if (options->quiet && (options->echoLines || options->report)) {
    return UsageError(err, "--quiet cannot go with --echo or --report");
  }
  if (options->files.empty()) return UsageError(err, "no FILE given");
  return -1;
}

// "<source> -> <corrected>: <R> rep lines, <D> data lines, reps closed: ..."
std::string SummaryLine(const std::string& file, const RunResult& result) {
  return EscapeControlCharacters(file) + " -> " + EscapeControlCharacters(result.CorrectedPath) +
         ": " + std::to_string(result.RepLines) + " rep lines, " +
         std::to_string(result.DataLines) + " data lines, reps closed: left " +
         std::to_string(result.RepsClosed[SideIndex(Side::Left)]) + ", right " +
         std::to_string(result.RepsClosed[SideIndex(Side::Right)]) + "\n";
}

// "<source>: rep table agrees", or "<source>: rep table would change: " and
// "left reps <list>", "right reps <list>" for each side that would, joined
// by "; ".
std::string CheckLine(const std::string& file, const RunResult& result) {
  std::string line = EscapeControlCharacters(file) + ": rep table ";
  const std::vector<int>& left = result.ChangedReps[SideIndex(Side::Left)];
  const std::vector<int>& right = result.ChangedReps[SideIndex(Side::Right)];
  if (left.empty() && right.empty()) return line + "agrees\n";
  line += "would change: ";
  if (!left.empty()) line += "left reps " + RepList(left);
  if (!left.empty() && !right.empty()) line += "; ";
  if (!right.empty()) line += "right reps " + RepList(right);
  return line + "\n";
}

// A corrected file's name as two sources that could share that file would
// both have it, whatever the folder they are named through: ASCII letters
// in one case, and every run of other characters the same (a file system
// may fold any of them).
std::string CorrectedNameKey(const std::string& path) {
  const std::string corrected = CorrectedFilePath(path);
  std::string key;
  for (std::size_t i = FolderOf(corrected).size(); i < corrected.size(); ++i) {
    const auto c = static_cast<unsigned char>(corrected[i]);
    if (c >= 0x80) {
      if (key.empty() || key.back() != '\x80') key += '\x80';
    } else {
      key += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
  }
  return key;
}

// Runs a batch's files on one or more threads, each with its own engine, and
// prints what each run reports in the order of the files: the file first in
// that order prints straight away, the others keep their stdout and stderr
// texts, in the order they came, until it is their turn. Two files that
// could have one corrected file never run at once, so that an engine's
// guard sees every earlier file's corrected file, as in a run of one file
// after another.
class Batch {
 public:
  Batch(const Options& options, std::ostream& out, std::ostream& err, const EchoSettings& echo,
        Env* env, const FileState& outputFile, const std::vector<BatchItem>& items,
        ProgressLine* line)
      : options_(options),
        out_(out),
        err_(err),
        echo_(echo),
        env_(env),
        outputFile_(outputFile),
        line_(line) {
    entries_.reserve(items.size());
    for (const BatchItem& item : items) {
      Entry& entry = entries_.emplace_back();
      entry.item = item;
      // A check writes nothing, and a folder that could not be read is no file.
      if (!options.check && item.ErrorCode == 0) entry.key = CorrectedNameKey(item.Path);
    }
    flush_.reserve(entries_.size() + 1);
  }

  // Runs every file with up to jobs of them on the processors at once, the
  // calling thread among those that run them. With more than one, a file
  // that waits for the disk to store its corrected file lets another one
  // have its processor meanwhile, on a thread of its own.
  void Run(int jobs) {
    jobs_ = jobs;
    const std::size_t threadCount =
        jobs == 1 ? 1 : std::min(entries_.size(), 2 * static_cast<std::size_t>(jobs));
    // How far past the file being printed the others may go: far enough to
    // keep every thread busy behind a long file, near enough that what they
    // keep to print stays small (an echo is up to 40,000 lines a file).
    lookahead_ = threadCount * (options_.echoLines ? 2 : 16);
    std::vector<std::thread> threads;
    for (std::size_t i = 1; i < threadCount; ++i) {
      try {
        threads.emplace_back([this] { Work(); });
      } catch (const std::system_error&) {
        break;  // fewer threads do the same work
      }
    }
    Work();
    for (std::thread& thread : threads) thread.join();
  }

  const BatchCounts& Counts() const { return counts_; }

 private:
  enum class State { Waiting, Running, Finished };
  struct Piece {
    bool toErr;
    std::string text;
  };
  struct Entry {
    BatchItem item;
    std::string key;  // CorrectedNameKey(); "" when nothing is written
    State state = State::Waiting;
    std::vector<Piece> pieces;  // kept until the file is first in order
    bool memoryNote = false;    // "Not enough memory" could not be kept
  };

  // What one file's run reports, through Print().
  class FileProgress final : public Progress {
   public:
    FileProgress(Batch& batch, std::size_t index)
        : batch_(batch), index_(index), path_(batch.entries_[index].item.Path) {}

    void SetLabel(ProgressLabel, std::string_view) override {}
    void SetCount(ProgressLabel, std::string_view, int) override {}

    void AppendLine(std::string_view line) override {
      if (!batch_.options_.echoLines) return;
      std::string text(line);
      text += '\n';
      batch_.Print(index_, false, text);
    }

    void Warn(const RunWarning& warning) override {
      Complain(warning.Text, "", NamesSourceOrCorrectedFile(warning.Reason));
    }

    void ReportIoError(int code) override { Complain(IoErrorText(code), ".", false); }

    // With several files given, every message must say which file it is
    // about: one that names neither the source nor its corrected file is put
    // behind the source's name.
    void Complain(std::string_view message, std::string_view end, bool namesFile) {
      std::string text = "t310fix: ";
      if (!namesFile) text += EscapeControlCharacters(path_) + ": ";
      text += EscapeControlCharacters(message);
      text += end;
      text += '\n';
      batch_.Print(index_, true, text);
    }

   private:
    Batch& batch_;
    std::size_t index_;
    const std::string& path_;
  };

  void Work() {
    std::unique_ptr<RepairEngine> engine;
    for (;;) {
      std::size_t index = 0;
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] {
          return next_ == entries_.size() || (busy_ < jobs_ && MayStart(next_));
        });
        if (next_ == entries_.size()) return;
        index = next_++;
        entries_[index].state = State::Running;
        ++busy_;
      }
      Finish(index, RunOne(index, engine));
    }
  }

  // With mutex_ held.
  bool MayStart(std::size_t index) const {
    if (index >= head_ + lookahead_) return false;
    const std::string& key = entries_[index].key;
    if (key.empty()) return true;
    for (std::size_t i = head_; i < index; ++i) {
      if (entries_[i].state != State::Finished && entries_[i].key == key) return false;
    }
    return true;
  }

  // A failure of any kind ends this file only.
  BatchOutcome RunOne(std::size_t index, std::unique_ptr<RepairEngine>& engine) {
    FileProgress progress(*this, index);
    try {
      const BatchItem& item = entries_[index].item;
      // With several files, each file's echo begins with a line naming it.
      if (options_.echoLines && entries_.size() > 1) {
        Print(index, false,
              BatchFileLine(static_cast<int>(index + 1), static_cast<int>(entries_.size()),
                            EscapeControlCharacters(item.Path)) +
                  '\n');
      }
      if (item.ErrorCode != 0) {
        progress.ReportIoError(item.ErrorCode);
        return BatchOutcome::Failed;
      }
      if (!engine) engine = MakeEngine();
      return RunFile(index, *engine, progress);
    } catch (const std::bad_alloc&) {
      // What the run could not report itself, or the report table: the file
      // is named, and the next one gets the memory back.
      try {
        progress.ReportIoError(kIoNotEnoughMemory);
      } catch (const std::bad_alloc&) {
        const std::lock_guard lock(mutex_);
        entries_[index].memoryNote = true;
      }
    } catch (const std::exception& e) {
      try {
        progress.Complain(e.what(), "", false);
      } catch (const std::bad_alloc&) {
        const std::lock_guard lock(mutex_);
        entries_[index].memoryNote = true;
      }
    }
    return BatchOutcome::Failed;
  }

  std::unique_ptr<RepairEngine> MakeEngine() {
    auto engine = std::make_unique<RepairEngine>(env_);
    // As cp will not overwrite a file it has just created: a later FILE whose
    // corrected name an earlier one already wrote is refused, whichever
    // engine wrote it.
    engine->GuardWrittenFiles(written_);
    engine->GuardStandardOutput(outputFile_);
    engine->CheckOnly(options_.check);
    // The files keep the processors busy already.
    if (jobs_ > 1) {
      engine->FormatRowsAlongside(false);
      engine->TellDiskWaits(&diskWaits_);
    }
    return engine;
  }

  BatchOutcome RunFile(std::size_t index, RepairEngine& engine, FileProgress& progress) {
    const std::string& path = entries_[index].item.Path;
    std::unique_ptr<RepairDetails> details;
    if (options_.report) details = std::make_unique<RepairDetails>();
    const RunResult result = engine.ProcessFile(path, echo_, progress, details.get());
    const BatchOutcome outcome = OutcomeOf(result);
    if (outcome == BatchOutcome::Refused || outcome == BatchOutcome::Failed) return outcome;
    const bool changed = outcome == BatchOutcome::Changed;
    std::string text;
    if (options_.check && !options_.quiet) text = CheckLine(path, result);
    if (options_.report && (changed || !options_.check)) {
      details->SourcePath = EscapeControlCharacters(details->SourcePath);
      details->CorrectedPath = EscapeControlCharacters(details->CorrectedPath);
      text += ReportText(*details) + '\n';
    } else if (!options_.check && !options_.echoLines && !options_.quiet) {
      text = SummaryLine(path, result);
    }
    if (!text.empty()) Print(index, false, text);
    return outcome;
  }

  void Print(std::size_t index, bool toErr, std::string_view text) {
    std::unique_lock state(mutex_);
    if (index != head_) {
      std::vector<Piece>& pieces = entries_[index].pieces;
      if (!pieces.empty() && pieces.back().toErr == toErr) {
        pieces.back().text += text;
      } else {
        pieces.push_back({toErr, std::string(text)});
      }
      return;
    }
    // The file stays first until this thread finishes it, and what it kept
    // before is written by then (its writer took outMutex_ before head_
    // was let go). A slow standard output holds up this file only.
    state.unlock();
    const std::lock_guard out(outMutex_);
    Write(toErr, text);
  }

  // With outMutex_ held: the streams are written by one thread at a time.
  // out is flushed before err is written, so that, on a terminal, a warning
  // shows after the lines that led to it.
  void Write(bool toErr, std::string_view text) {
    if (line_ != nullptr) line_->BeforeOutput(toErr);
    if (toErr) {
      out_.flush();
      err_ << text;
    } else {
      out_ << text;
    }
  }

  void Finish(std::size_t index, BatchOutcome end) {
    std::unique_lock state(mutex_);
    Entry& entry = entries_[index];
    entry.state = State::Finished;
    --busy_;
    counts_.Add(end);
    const int ended = counts_.Files();
    if (index != head_) {
      state.unlock();
      changed_.notify_all();
      if (line_ != nullptr) {
        const std::lock_guard out(outMutex_);
        line_->FileEnded(ended);
      }
      return;
    }
    // The next files in order print what they kept, and the first one still
    // running prints straight away from then on. What they kept is taken
    // here and written once the others may go on.
    const std::lock_guard out(outMutex_);
    flush_.clear();  // within the room reserved for every file
    flush_.push_back({index, {}, entry.memoryNote});
    while (++head_ < entries_.size()) {
      Entry& next = entries_[head_];
      const bool finished = next.state == State::Finished;
      flush_.push_back({head_, std::move(next.pieces), finished && next.memoryNote});
      next.pieces = {};
      if (!finished) break;
    }
    state.unlock();
    changed_.notify_all();
    for (const Kept& kept : flush_) {
      for (const Piece& piece : kept.pieces) Write(piece.toErr, piece.text);
      if (kept.memoryNote) WriteMemoryNote(entries_[kept.index].item.Path);
    }
    flush_.clear();
    if (line_ != nullptr) line_->FileEnded(ended);
  }

  void WriteMemoryNote(const std::string& path) {
    if (line_ != nullptr) line_->BeforeOutput(true);
    out_.flush();
    try {
      err_ << "t310fix: " << EscapeControlCharacters(path) << ": "
           << IoErrorText(kIoNotEnoughMemory) << ".\n";
    } catch (const std::bad_alloc&) {
      err_ << "t310fix: Not enough memory.\n";
    }
  }

  const Options& options_;
  std::ostream& out_;
  std::ostream& err_;
  const EchoSettings& echo_;
  Env* env_;
  const FileState& outputFile_;
  ProgressLine* line_;  // guarded by outMutex_
  std::shared_ptr<WrittenFiles> written_ = std::make_shared<WrittenFiles>();
  int jobs_ = 1;
  std::size_t lookahead_ = 1;

  // A file waiting for the disk is not on a processor.
  class DiskWaits final : public DiskWait {
   public:
    explicit DiskWaits(Batch& batch) : batch_(batch) {}
    void Begins() override {
      {
        const std::lock_guard lock(batch_.mutex_);
        --batch_.busy_;
      }
      batch_.changed_.notify_all();
    }
    void Ends() override {
      std::unique_lock lock(batch_.mutex_);
      batch_.changed_.wait(lock, [this] { return batch_.busy_ < batch_.jobs_; });
      ++batch_.busy_;
    }

   private:
    Batch& batch_;
  };
  DiskWaits diskWaits_{*this};

  std::mutex mutex_;  // guards the entries, next_, head_ and counts_
  std::condition_variable changed_;
  std::vector<Entry> entries_;
  std::size_t next_ = 0;  // the first file not started
  std::size_t head_ = 0;  // the first file not finished, which prints
  int busy_ = 0;          // files running and not waiting for the disk
  BatchCounts counts_;

  // Taken after mutex_ where both are held.
  std::mutex outMutex_;  // guards out_, err_ and flush_
  struct Kept {
    std::size_t index;
    std::vector<Piece> pieces;
    bool memoryNote;
  };
  std::vector<Kept> flush_;  // what Finish() writes, room for every file
};

}  // namespace

int RunT310Fix(std::span<const std::string> args, std::ostream& out, std::ostream& err,
               const EchoSettings& echo, Env* env, const FileState& outputFile,
               const Terminal& terminal) {
  Options options;
  if (int status = ParseArguments(args, out, err, &options); status >= 0) return status;

  const std::vector<BatchItem> items = CollectDataFiles(options.files, NamedFiles::AsGiven, env);
  const int jobs = options.jobs > 0 ? options.jobs : DefaultJobs();
  // Where the user watches a batch: how far it is, on a line of its own.
  std::optional<ProgressLine> line;
  if (terminal.errIsTerminal && !options.quiet && items.size() > 1) {
    line.emplace(err, terminal, static_cast<int>(items.size()));
  }
  Batch batch(options, out, err, echo, env, outputFile, items, line ? &*line : nullptr);
  batch.Run(static_cast<int>(std::clamp<std::size_t>(items.size(), 1, jobs)));
  if (line) line->End();
  const BatchCounts& counts = batch.Counts();
  const bool troubles = counts.Refused + counts.Failed > 0;
  int status = options.check ? (troubles ? 2 : counts.Changed > 0 ? 1 : 0) : (troubles ? 1 : 0);

  // A full disk or a closed pipe must not pass for success.
  out.flush();
  if (!out) {
    err << "t310fix: cannot write to the standard output\n";
    status = options.check ? 2 : 1;
  }
  if (items.size() != 1 && (!options.quiet || troubles)) {
    err << BatchSummaryText(counts, options.check ? BatchKind::Check : BatchKind::Repair) << '\n';
  }
  return status;
}

}  // namespace t310
