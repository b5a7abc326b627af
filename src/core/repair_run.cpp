#include "repair_run.h"

#include <algorithm>
#include <new>
#include <optional>
#include <thread>
#include <type_traits>
#include <vector>

#include "io_result.h"
#include "line_reader.h"
#include "messages.h"
#include "number_format.h"
#include "output_file.h"
#include "repair_report.h"
#include "sample_rows.h"
#include "source_format.h"
#include "unix_time.h"

namespace t310 {

namespace {

const FormatPattern& RepEchoPattern() {
  static const FormatPattern pattern(
      "%d%s %5.1f%s %5.1f%s %1.4f%s %1.4f%s %2.3f%s %2.3f%s %4.2f%s %4.2f%s %s%s %s%s %6.1f%s "
      "%6.1f%s %3.2f%s %3.2f");
  return pattern;
}

// The on-screen line of a rep line: its number and the left and right values
// of its entry, the times as local date-times, with the user's separators.
std::string RepEchoLine(std::int32_t number, const TRepSummary& l, const TRepSummary& r,
                        const EchoSettings& echo) {
  using Arg = FormatPattern::Arg;
  const std::string leftTime = UnixToLocalText(l.PeakPowerTime, echo.Time, echo.Screen);
  const std::string rightTime = UnixToLocalText(r.PeakPowerTime, echo.Time, echo.Screen);
  const std::vector<Arg> values{
      Arg{std::int64_t{number}},
      Arg{l.PeakPower},
      Arg{r.PeakPower},
      Arg{l.PeakPowerPosition},
      Arg{r.PeakPowerPosition},
      Arg{l.PeakPowerVelocity},
      Arg{r.PeakPowerVelocity},
      Arg{l.PeakPowerForce},
      Arg{r.PeakPowerForce},
      Arg{leftTime},
      Arg{rightTime},
      Arg{l.TotalWork},
      Arg{r.TotalWork},
      Arg{l.ReactionTime},
      Arg{r.ReactionTime},
  };
  std::vector<Arg> args;
  args.reserve(2 * values.size() - 1);
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) args.emplace_back(std::string_view(echo.ListSeparator));
    args.push_back(values[i]);
  }
  std::string line;
  RepEchoPattern().AppendTo(line, args, echo.Screen.DecimalSeparator);
  return line;
}

}  // namespace

// One run of ProcessFile(). Each phase returns false once the run has ended
// early; Stop() has then told the user.
class RepairEngine::Run {
 public:
  Run(RepairEngine& engine, const std::string& path, const EchoSettings& echo, Progress& progress,
      RepairDetails* details)
      : engine_(engine), path_(path), echo_(echo), progress_(progress), details_(details) {
    // Filled as the run goes and handed over only once it is Done.
    if (details != nullptr) seen_ = std::make_unique<RepairDetails>();
    // What ChangedReps compares is kept in any case; where the front end
    // asked for details, there.
    if (!seen_) ownTables_ = std::make_unique<RepairDetails>();
    tables_ = seen_ ? seen_.get() : ownTables_.get();
    left_->fill(ZeroRepSummary);
    right_->fill(ZeroRepSummary);
    // Slots past those the last run filled still hold the zero record.
    std::fill_n(engine.samples_, engine.samplesInUse_, ZeroSample);
    engine.samplesInUse_ = 0;
  }

  bool OpenSource();
  bool ReadFirstLine();
  bool CreateCorrectedFile();
  bool CopyHeader();
  bool ReadRepLines();
  bool ReadDataLines();
  bool CheckSourceUnchanged();
  bool DetectReps();
  bool WriteAndCommit();
  void HandOver();
  // Ends the run that an allocation failed, once the stack has given back
  // what the failed step held.
  void OutOfMemory() {
    Stop({RunOutcome::Failed, RunReason::NotEnoughMemory, {}, kIoNotEnoughMemory});
  }

  const RunResult& Result() const { return result_; }

 private:
  // How a failure is told: a warning of its reason, or the error report of
  // an I/O code.
  struct Failure {
    RunOutcome outcome;
    RunReason reason;
    RunReasonValues values;
    int errorReport = 0;
  };

  // The failure policy (repair_run.h), in one place: tells the user, removes
  // the unfinished corrected file and says so when it cannot.
  bool Stop(Failure failure);
  bool Refuse(RunReason reason, RunReasonValues values = {}) {
    return Stop({RunOutcome::Refused, reason, std::move(values)});
  }
  bool Fail(RunReason reason, RunReasonValues values) {
    return Stop({RunOutcome::Failed, reason, std::move(values)});
  }
  // An I/O failure (CannotRead or CannotWrite) of the file at path: while the
  // header section (lines 1 to 5) is read or copied it goes to the error
  // report, later to a warning.
  bool FailIo(IoStatus status, RunReason reason, std::string path) {
    return Stop({RunOutcome::Failed,
                 reason,
                 {.Path = std::move(path), .Code = status.code},
                 inHeader_ ? status.code : 0});
  }

  // Reads the next line into line_; false once the run has stopped (a read
  // failure or a line past the limit).
  bool ReadLine();
  // Where the source and the corrected file are now, for messages: the paths
  // the run was given, unless their folder has been moved since it was opened.
  std::string SourceNow() const { return folder_->PathOf(sourceName_); }
  std::string CorrectedNow() const { return folder_->PathOf(correctedName_); }
  // Fills in what the front end asked to see of a run about to be done.
  void KeepDetails();

  RepairEngine& engine_;
  const std::string& path_;
  const EchoSettings& echo_;
  Progress& progress_;
  RepairDetails* details_;
  std::unique_ptr<RepairDetails> seen_;
  std::unique_ptr<RepairDetails> ownTables_;
  RepairDetails* tables_;  // the rep tables before and after: seen_ or ownTables_

  RunResult result_;
  std::unique_ptr<RepTable> left_ = std::make_unique<RepTable>();
  std::unique_ptr<RepTable> right_ = std::make_unique<RepTable>();
  // The source's folder, which the files below are named in; it outlives them.
  std::unique_ptr<Folder> folder_;
  std::string sourceName_;
  std::string correctedName_;
  std::unique_ptr<SequentialFile> source_;
  FileState atOpen_;
  std::unique_ptr<LineReader> reader_;
  std::unique_ptr<OutputFile> out_;
  // Declared after out_: it stops before the file goes.
  std::unique_ptr<SampleRowFormatter> sampleRows_;
  std::string_view sampleText_;  // the sample table's rows, once all are made
  bool inHeader_ = true;
  // Past the first line's checks: a later end is a failure, not a refusal.
  bool started_ = false;
  std::string line_;
  int dataLines_ = 0;
  DetectionResult detection_;
};

RunResult RepairEngine::ProcessFile(const std::string& path, const EchoSettings& echo,
                                    Progress& progress, RepairDetails* details) {
  std::optional<Run> run;
  try {
    run.emplace(*this, path, echo, progress, details);
    if (run->OpenSource() && run->ReadFirstLine() && run->CreateCorrectedFile() &&
        run->CopyHeader() && run->ReadRepLines() && run->ReadDataLines() &&
        run->CheckSourceUnchanged() && run->DetectReps() && run->WriteAndCommit()) {
      run->HandOver();
    }
  } catch (const std::bad_alloc&) {
    if (!run) {
      progress.ReportIoError(kIoNotEnoughMemory);
      RunResult failed;
      failed.Outcome = RunOutcome::Failed;
      failed.Reason = RunReason::NotEnoughMemory;
      return failed;
    }
    run->OutOfMemory();
  }
  return run->Result();
}

bool RepairEngine::Run::Stop(Failure failure) {
  result_.Outcome = failure.outcome;
  result_.Reason = failure.reason;
  if (failure.errorReport != 0) {
    result_.ReasonPath = std::move(failure.values.Path);
    progress_.ReportIoError(failure.errorReport);
  } else {
    const RunWarning warning = MakeRunWarning(failure.reason, std::move(failure.values));
    result_.ReasonPath = warning.Path;
    progress_.Warn(warning);
  }
  if (out_) {
    if (IoStatus s = out_->Discard(); !s.ok()) {
      progress_.Warn(MakeRunWarning(RunReason::CannotRemoveUnfinished,
                                    {.Path = out_->TempPath(), .Code = s.code}));
    }
  }
  return false;
}

bool RepairEngine::Run::ReadLine() {
  if (reader_->ReadLine(&line_)) return true;
  if (reader_->TooLong()) {
    // Nothing is known of the file past the limit: refused while nothing has
    // been written yet, failed afterwards.
    return Stop({started_ ? RunOutcome::Failed : RunOutcome::Refused,
                 RunReason::LineTooLong,
                 {.Path = SourceNow(),
                  .Number = reader_->LineNumber(),
                  .Limit = static_cast<std::int64_t>(reader_->MaxLineLength())}});
  }
  return FailIo(reader_->status(), RunReason::CannotRead, SourceNow());
}

bool RepairEngine::Run::OpenSource() {
  if (path_.find("FIXED") != std::string::npos) {
    return Refuse(RunReason::AlreadyProcessed, {.Path = path_});
  }
  // Everything else happens by names in the source's folder, wherever it is
  // moved during the run.
  const std::string folderPath = FolderOf(path_);
  sourceName_ = path_.substr(folderPath.size());
  IoStatus opened = engine_.env_->OpenFolder(folderPath, &folder_);
  if (opened.ok()) opened = folder_->OpenForReading(sourceName_, &source_);
  if (opened.ok()) opened = source_->GetState(&atOpen_);
  if (!opened.ok()) return Refuse(RunReason::CannotOpen, {.Path = path_, .Code = opened.code});
  if (SameFile(atOpen_, engine_.standardOutput_)) {
    return Refuse(RunReason::SourceIsStandardOutput, {.Path = path_});
  }
  progress_.SetLabel(ProgressLabel::NameLabel, std::string(kNameCaption) + path_);
  reader_ = std::make_unique<LineReader>(source_.get());
  return true;
}

bool RepairEngine::Run::ReadFirstLine() {
  if (!ReadLine()) return false;
  if (line_.find("Key Number") == std::string::npos) return Refuse(RunReason::FormatNotRecognized);
  if (line_.find("Translated") != std::string::npos) return Refuse(RunReason::TranslatedFile);
  return true;
}

bool RepairEngine::Run::CreateCorrectedFile() {
  result_.CorrectedPath = CorrectedFilePath(path_);
  correctedName_ = result_.CorrectedPath.substr(path_.size() - sourceName_.size());
  started_ = true;
  // A check writes nothing, so nothing it could write can be in the way.
  if (engine_.checkOnly_) return true;
  const std::string correctedPath = CorrectedNow();
  // Writing the corrected file must never destroy the source: a source that
  // is a link to its own corrected file, or a corrected name that is another
  // link to the source, would be replaced by what is read from it.
  FileState target;
  if (IoStatus s = folder_->GetFileState(correctedName_, &target); !s.ok()) {
    return Refuse(RunReason::CannotCreate, {.Path = correctedPath, .Code = s.code});
  }
  if (SameFile(target, atOpen_)) {
    return Refuse(RunReason::SameFile, {.Path = SourceNow(), .CorrectedPath = correctedPath});
  }
  if (engine_.written_ && engine_.written_->Contains(target)) {
    return Refuse(RunReason::AlreadyWrittenInBatch,
                  {.Path = SourceNow(), .CorrectedPath = correctedPath});
  }
  if (IoStatus s = OutputFile::Create(folder_.get(), correctedName_, atOpen_.permissions, &out_);
      !s.ok()) {
    return Refuse(RunReason::CannotCreate, {.Path = CorrectedNow(), .Code = s.code});
  }
  return true;
}

bool RepairEngine::Run::CopyHeader() {
  // A check has no file to copy to.
  const bool copy = out_ != nullptr;
  if (copy) {
    out_->WriteLine(line_);
    if (!out_->status().ok()) return FailIo(out_->status(), RunReason::CannotWrite, CorrectedNow());
  }
  progress_.AppendLine(line_);
  if (seen_) seen_->HeaderLines.push_back(line_);
  for (int lineNumber = 2; lineNumber <= 5; ++lineNumber) {
    if (!ReadLine()) return false;
    if (seen_) seen_->HeaderLines.push_back(line_);
    if (copy) {
      if (lineNumber <= 3) out_->WriteLine(line_);
      if (lineNumber == 3) out_->WriteLine("");
      if (!out_->status().ok())
        return FailIo(out_->status(), RunReason::CannotWrite, CorrectedNow());
    }
    if (lineNumber <= 4) progress_.AppendLine(line_);
  }
  inHeader_ = false;
  return true;
}

bool RepairEngine::Run::ReadRepLines() {
  for (;;) {
    if (!ReadLine()) return false;
    const RepLine rep = ParseRepLine(line_);
    if (rep.Number >= MaxReps) {
      return Fail(RunReason::RepNumberBeyondLimit,
                  {.Path = SourceNow(), .Number = rep.Number, .Limit = MaxReps - 1});
    }
    const auto entry = static_cast<std::size_t>(rep.Number);
    (*left_)[entry] = rep.Left;
    (*right_)[entry] = rep.Right;
    if (rep.Number == 0) break;
    tables_->SourceHasEntry[entry] = true;
    ++result_.RepLines;
    progress_.SetCount(ProgressLabel::RepLinesLabel, kRepLinesCaption, result_.RepLines);
    progress_.AppendLine(RepEchoLine(rep.Number, rep.Left, rep.Right, echo_));
  }
  if (!ReadLine()) return false;  // the data section's column header, dropped
  if (seen_) seen_->DataHeader = line_;
  return true;
}

bool RepairEngine::Run::ReadDataLines() {
  TSample* samples = engine_.samples_;
  const auto threads = engine_.formatAlongside_ ? SampleRowFormatter::Threads::Two
                                                : SampleRowFormatter::Threads::One;
  // A check needs the samples only, not their rows.
  if (!engine_.checkOnly_) {
    sampleRows_ =
        std::make_unique<SampleRowFormatter>(samples, MaxSamples, engine_.outputFormat_, threads);
    sampleRows_->ReuseBlocks(&engine_.rowBlocks_);
  }
  while (!reader_->AtEnd()) {
    if (!ReadLine()) return false;
    if (dataLines_ == MaxSamples) {
      return Fail(RunReason::DataSectionBeyondLimit, {.Path = SourceNow(), .Limit = MaxSamples});
    }
    progress_.AppendLine(line_);
    const bool isSample = IsSampleLine(line_);
    if (isSample) {
      const auto slot = static_cast<std::size_t>(dataLines_);
      if (!sampleRows_ || !sampleRows_->Take(slot, line_)) samples[slot] = ParseSampleLine(line_);
      engine_.samplesInUse_ = slot + 1;
    }
    if (seen_) seen_->IsSample.push_back(isSample);
    result_.DataLines = ++dataLines_;
    if (sampleRows_) sampleRows_->Publish(static_cast<std::size_t>(dataLines_));
    progress_.SetCount(ProgressLabel::DataLinesLabel, kDataLinesCaption, dataLines_);
  }
  // Looking for the end reads ahead, and that read can fail too.
  if (!reader_->status().ok()) return FailIo(reader_->status(), RunReason::CannotRead, SourceNow());
  return true;
}

bool RepairEngine::Run::CheckSourceUnchanged() {
  // What was read must be one version of the file: a source rewritten while
  // it was read would give a corrected file of two versions mixed. The bytes
  // the lines came from are read a second time and must be the same, which
  // shows a rewrite at the same size even where the file system keeps times
  // to the second only; then what the file system says of the file must be
  // as at the start (a change past those bytes, or during the second read).
  bool same = false;
  if (IoStatus s = reader_->CompareWithSecondRead(&same); !s.ok()) {
    return FailIo(s, RunReason::CannotRead, SourceNow());
  }
  if (!same) return Refuse(RunReason::ChangedWhileRead, {.Path = SourceNow()});
  FileState atEnd;
  if (IoStatus s = source_->GetState(&atEnd); !s.ok())
    return FailIo(s, RunReason::CannotRead, SourceNow());
  if (ChangedBetween(atOpen_, atEnd)) {
    return Refuse(RunReason::ChangedWhileRead, {.Path = SourceNow()});
  }
  reader_.reset();
  source_.reset();
  return true;
}

bool RepairEngine::Run::DetectReps() {
  // Every slot is final once the rows are made: some lines are read into
  // their slots where the rows are formatted.
  if (sampleRows_) sampleText_ = sampleRows_->Finish(static_cast<std::size_t>(dataLines_));
  const std::span<const TSample> samples(engine_.samples_, static_cast<std::size_t>(dataLines_));
  tables_->SourceLeft = *left_;
  tables_->SourceRight = *right_;
  detection_ = engine_.detector_.Detect(samples, *left_, *right_, seen_ ? &seen_->Closed : nullptr);
  result_.RepsClosed = {engine_.detector_.State(Side::Left).FRepCount,
                        engine_.detector_.State(Side::Right).FRepCount};
  if (detection_.Overflow) {
    const RunReason reason = *detection_.Overflow == Side::Left ? RunReason::LeftRepsBeyondLimit
                                                                : RunReason::RightRepsBeyondLimit;
    return Fail(reason, {.Path = SourceNow(), .Limit = MaxReps - 1});
  }
  result_.RepRows = detection_.RowCount;
  tables_->Left = *left_;
  tables_->Right = *right_;
  tables_->RowCount = detection_.RowCount;
  for (const ReportRow& row : BuildReport(*tables_)) {
    for (Side side : kSides) {
      if (row.Changed(side)) result_.ChangedReps[SideIndex(side)].push_back(row.Entry);
    }
  }
  KeepDetails();
  return true;
}

void RepairEngine::Run::KeepDetails() {
  // Before the file is moved into place: a run short of memory for them
  // fails with nothing changed.
  if (!seen_) return;
  seen_->SourcePath = path_;
  seen_->CorrectedPath = result_.CorrectedPath;
  seen_->Samples.assign(engine_.samples_, engine_.samples_ + dataLines_);
}

bool RepairEngine::Run::WriteAndCommit() {
  if (engine_.checkOnly_) return true;
  WriteRepTable(*out_, *left_, *right_, detection_.RowCount, engine_.outputFormat_);
  out_->WriteLines(sampleText_);
  // Room for the file's entry before it is moved into place: once it is,
  // the batch must know it, even short of memory.
  if (engine_.written_) engine_.written_->Reserve();
  DiskWait* wait = engine_.diskWait_;
  if (wait != nullptr) wait->Begins();
  const IoStatus committed = out_->Commit();
  if (wait != nullptr) wait->Ends();
  if (!committed.ok()) return FailIo(committed, RunReason::CannotWrite, CorrectedNow());
  // Where the files are now, should their folder have moved during the run.
  // Short of memory for the new names, the run keeps those it was given:
  // the file is in place, and the run must not be reported as failed.
  try {
    std::string source = SourceNow();
    std::string corrected = CorrectedNow();
    if (seen_) {
      seen_->SourcePath = std::move(source);
      seen_->CorrectedPath = corrected;
    }
    result_.CorrectedPath = std::move(corrected);
  } catch (const std::bad_alloc&) {
  }
  if (engine_.written_) {
    FileState now;
    if (folder_->GetFileState(correctedName_, &now).ok() && now.exists) {
      engine_.written_->Add(now);
    }
  }
  return true;
}

void RepairEngine::Run::HandOver() {
  if (seen_) *details_ = std::move(*seen_);
  if (!engine_.checkOnly_) progress_.AppendLine(kDoneLine);
  result_.Outcome = RunOutcome::Done;
}

bool WrittenFiles::Contains(const FileState& file) const {
  const std::lock_guard lock(mutex_);
  return std::any_of(files_.begin(), files_.end(),
                     [&file](const FileState& w) { return SameFile(w, file); });
}

void WrittenFiles::Reserve() {
  const std::lock_guard lock(mutex_);
  files_.reserve(files_.size() + reserved_ + 1);
  ++reserved_;
}

void WrittenFiles::Add(const FileState& file) {
  const std::lock_guard lock(mutex_);
  // Within the room a Reserve() made (a run whose move failed leaves its
  // room unused, which only keeps more than needed).
  if (reserved_ > 0) --reserved_;
  files_.push_back(file);
}

RepairEngine::RepairEngine(Env* env, TFormatSettings outputFormat)
    : env_(env != nullptr ? env : Env::Default()),
      outputFormat_(std::move(outputFormat)),
      formatAlongside_(std::thread::hardware_concurrency() > 1),
      // All bits zero is the zero record, and the block's pages are zeroed
      // when first touched: a small file pays only for the slots it fills.
      sampleBlock_(MaxSamples * sizeof(TSample)),
      samples_(reinterpret_cast<TSample*>(sampleBlock_.data())) {
  static_assert(std::is_trivially_copyable_v<TSample> && std::is_standard_layout_v<TSample>);
}

RepairEngine::~RepairEngine() = default;

}  // namespace t310
