#include "repair_run.h"

#include <algorithm>
#include <vector>

#include "corrected_file.h"
#include "line_reader.h"
#include "number_format.h"
#include "output_file.h"
#include "source_format.h"
#include "unix_time.h"

namespace t310 {

namespace {

// Messages use the program's own number texts; they only hold %s and %d.
std::string Message(std::string_view pattern, std::initializer_list<FormatPattern::Arg> args) {
  return Format(pattern, args, ".");
}

const FormatPattern& RepEchoPattern() {
  static const FormatPattern pattern(
      "%d%s %5.1f%s %5.1f%s %1.4f%s %1.4f%s %2.3f%s %2.3f%s %4.2f%s %4.2f%s %s%s %s%s %6.1f%s "
      "%6.1f%s %3.2f%s %3.2f");
  return pattern;
}

std::string RepEchoLine(std::int32_t number, const TRepSummary& l, const TRepSummary& r,
                        const EchoSettings& echo) {
  using Arg = FormatPattern::Arg;
  const std::string leftTime = UnixToLocalText(l.PeakPowerTime, echo.Screen);
  const std::string rightTime = UnixToLocalText(r.PeakPowerTime, echo.Screen);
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

// Builds "<text><count>" in caption, reusing its storage: the data-line
// caption changes on every line.
std::string_view CountCaption(std::string& caption, std::string_view text, int count) {
  caption.assign(text);
  AppendInteger(caption, count);
  return caption;
}

// The corrected file while it is written under its temporary name. Unless
// Commit() has moved it into place, Discard() or the destructor removes it.
class PendingFile {
 public:
  PendingFile(Env* env, std::string tempPath, std::unique_ptr<WritableFile> file)
      : env_(env), tempPath_(std::move(tempPath)), file_(std::move(file)) {}
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  ~PendingFile() { Discard(); }

  WritableFile* file() { return file_.get(); }
  const std::string& tempPath() const { return tempPath_; }

  // Syncs and closes the file, moves it over finalPath and makes the move
  // durable. Once the move is done the file stays in place, even when the
  // folder sync that follows fails.
  IoStatus Commit(const std::string& finalPath) {
    IoStatus s = file_->Sync();
    IoStatus c = file_->Close();
    if (s.ok()) s = c;
    if (!s.ok()) return s;
    if (s = env_->ReplaceFile(tempPath_, finalPath); !s.ok()) return s;
    moved_ = true;
    return env_->SyncFolderOf(finalPath);
  }

  // Closes and removes the temporary file unless it was moved into place;
  // the status of the removal (a second call does nothing).
  IoStatus Discard() {
    if (moved_ || discarded_) return {};
    discarded_ = true;
    file_.reset();
    return env_->RemoveFile(tempPath_);
  }

 private:
  Env* env_;
  std::string tempPath_;
  std::unique_ptr<WritableFile> file_;
  bool moved_ = false;
  bool discarded_ = false;
};

}  // namespace

RepairEngine::RepairEngine(Env* env)
    : env_(env != nullptr ? env : Env::Default()), samples_(new TSample[MaxSamples]) {
  std::fill_n(samples_.get(), MaxSamples, ZeroSample);
}

RunResult RepairEngine::ProcessFile(const std::string& path, const EchoSettings& echo,
                                    Progress& progress, RepairDetails* details) {
  RunResult result;
  auto fail = [&result](RunOutcome outcome) {
    result.Outcome = outcome;
    return result;
  };

  // Filled as the run goes and handed over only once it is Done.
  std::unique_ptr<RepairDetails> seen;
  if (details != nullptr) seen = std::make_unique<RepairDetails>();

  auto left = std::make_unique<RepTable>();
  auto right = std::make_unique<RepTable>();
  left->fill(ZeroRepSummary);
  right->fill(ZeroRepSummary);
  // Slots past those the last run filled still hold the zero record.
  std::fill_n(samples_.get(), samplesInUse_, ZeroSample);
  samplesInUse_ = 0;

  if (path.find("FIXED") != std::string::npos) {
    progress.Warn(Message("Can not process an already processed file, %s", {path}));
    return fail(RunOutcome::Refused);
  }

  std::unique_ptr<SequentialFile> source;
  FileState atOpen;
  IoStatus opened = env_->OpenForReading(path, &source);
  if (opened.ok()) opened = source->GetState(&atOpen);
  if (!opened.ok()) {
    progress.Warn(Message("Cannot open %s, IOResult = %d", {path, std::int64_t{opened.code}}));
    return fail(RunOutcome::Refused);
  }
  progress.SetLabel(ProgressLabel::NameLabel, "Current Source File = " + path);

  LineReader reader(source.get());
  auto tooLong = [&]() {
    progress.Warn(Message("Cannot process %s, line %d is longer than %d bytes",
                          {path, std::int64_t{reader.LineNumber()},
                           static_cast<std::int64_t>(reader.MaxLineLength())}));
  };
  std::string line;
  std::string caption;
  if (!reader.ReadLine(&line)) {
    if (reader.TooLong()) {
      tooLong();
      return fail(RunOutcome::Refused);
    }
    progress.ReportIoError(reader.status().code);
    return fail(RunOutcome::Failed);
  }
  if (line.find("Key Number") == std::string::npos) {
    progress.Warn("File format not recognized");
    return fail(RunOutcome::Refused);
  }
  if (line.find("Translated") != std::string::npos) {
    progress.Warn("Can not display a translated file");
    return fail(RunOutcome::Refused);
  }

  const std::string correctedPath = CorrectedFilePath(path);
  result.CorrectedPath = correctedPath;
  // Writing the corrected file must never destroy the source: a source that
  // is a link to its own corrected file, or a corrected name that is another
  // link to the source, would be replaced by what is read from it.
  FileState target;
  if (IoStatus s = env_->GetFileState(correctedPath, &target); !s.ok()) {
    progress.Warn(
        Message("Cannot create %s, IOResult = %d", {correctedPath, std::int64_t{s.code}}));
    return fail(RunOutcome::Refused);
  }
  if (SameFile(target, atOpen)) {
    progress.Warn(Message("Cannot process %s, it is the same file as its corrected file %s",
                          {path, correctedPath}));
    return fail(RunOutcome::Refused);
  }
  if (std::any_of(written_.begin(), written_.end(),
                  [&target](const FileState& w) { return SameFile(w, target); })) {
    progress.Warn(
        Message("Cannot process %s, its corrected file %s was already written in this batch",
                {path, correctedPath}));
    return fail(RunOutcome::Refused);
  }

  std::string tempPath;
  std::unique_ptr<WritableFile> tempFile;
  if (IoStatus s =
          env_->CreateTemporaryBeside(correctedPath, atOpen.permissions, &tempPath, &tempFile);
      !s.ok()) {
    progress.Warn(
        Message("Cannot create %s, IOResult = %d", {correctedPath, std::int64_t{s.code}}));
    return fail(RunOutcome::Refused);
  }
  PendingFile pending(env_, std::move(tempPath), std::move(tempFile));
  OutputFile out(pending.file());

  // From here on a failure removes the unfinished file once the user has been
  // told why, and says so if it cannot.
  auto abandon = [&](RunOutcome outcome) {
    if (IoStatus s = pending.Discard(); !s.ok()) {
      progress.Warn(Message("Cannot remove the unfinished file %s, IOResult = %d",
                            {pending.tempPath(), std::int64_t{s.code}}));
    }
    return fail(outcome);
  };

  // The header section. A failure here goes to the front end's error report.
  auto headerFailed = [&]() {
    IoStatus s = !reader.status().ok() ? reader.status() : out.status();
    if (s.ok()) return false;
    progress.ReportIoError(s.code);
    return true;
  };
  out.WriteLine(line);
  if (headerFailed()) return abandon(RunOutcome::Failed);
  progress.AppendLine(line);
  for (int lineNumber = 2; lineNumber <= 5; ++lineNumber) {
    reader.ReadLine(&line);
    if (reader.TooLong()) {
      tooLong();
      return abandon(RunOutcome::Failed);
    }
    if (lineNumber <= 3) out.WriteLine(line);
    if (lineNumber == 3) out.WriteLine("");
    if (headerFailed()) return abandon(RunOutcome::Failed);
    if (lineNumber <= 4) progress.AppendLine(line);
  }

  auto readFailed = [&]() {
    if (reader.TooLong()) {
      tooLong();
      return true;
    }
    if (reader.status().ok()) return false;
    progress.Warn(
        Message("Cannot read %s, IOResult = %d", {path, std::int64_t{reader.status().code}}));
    return true;
  };

  // The rep section, up to and including the first line of rep number 0.
  for (;;) {
    reader.ReadLine(&line);
    if (readFailed()) return abandon(RunOutcome::Failed);
    RepLine rep = ParseRepLine(line);
    if (rep.Number >= MaxReps) {
      progress.Warn(Message("Cannot process %s, rep number %d exceeds the limit of %d reps",
                            {path, std::int64_t{rep.Number}, std::int64_t{MaxReps - 1}}));
      return abandon(RunOutcome::Failed);
    }
    (*left)[static_cast<std::size_t>(rep.Number)] = rep.Left;
    (*right)[static_cast<std::size_t>(rep.Number)] = rep.Right;
    if (rep.Number == 0) break;
    if (seen) seen->SourceHasEntry[static_cast<std::size_t>(rep.Number)] = true;
    ++result.RepLines;
    progress.SetLabel(ProgressLabel::RepLinesLabel,
                      CountCaption(caption, "Rep Lines Read = ", result.RepLines));
    progress.AppendLine(RepEchoLine(rep.Number, rep.Left, rep.Right, echo));
  }

  reader.ReadLine(&line);  // the data section's column header
  if (readFailed()) return abandon(RunOutcome::Failed);

  int n = 0;
  while (!reader.AtEnd()) {
    reader.ReadLine(&line);
    if (readFailed()) return abandon(RunOutcome::Failed);
    if (n == MaxSamples) {
      progress.Warn(Message("Cannot process %s, its data section exceeds the limit of %d lines",
                            {path, std::int64_t{MaxSamples}}));
      return abandon(RunOutcome::Failed);
    }
    progress.AppendLine(line);
    const bool isSample = IsSampleLine(line);
    if (isSample) {
      samples_[static_cast<std::size_t>(n)] = ParseSampleLine(line);
      samplesInUse_ = static_cast<std::size_t>(n) + 1;
    }
    if (seen) seen->IsSample.push_back(isSample);
    ++n;
    result.DataLines = n;
    progress.SetLabel(ProgressLabel::DataLinesLabel,
                      CountCaption(caption, "Data Lines Read = ", n));
  }
  if (readFailed()) return abandon(RunOutcome::Failed);

  // What was read must be one version of the file: a source rewritten while
  // it was read would give a corrected file of two versions mixed.
  FileState atEnd;
  if (IoStatus s = source->GetState(&atEnd); !s.ok()) {
    progress.Warn(Message("Cannot read %s, IOResult = %d", {path, std::int64_t{s.code}}));
    return abandon(RunOutcome::Failed);
  }
  if (ChangedBetween(atOpen, atEnd)) {
    progress.Warn(Message("Cannot process %s, it changed while it was read", {path}));
    return abandon(RunOutcome::Refused);
  }
  source.reset();

  const std::span<const TSample> samples(samples_.get(), static_cast<std::size_t>(n));
  if (seen) {
    seen->SourceLeft = *left;
    seen->SourceRight = *right;
  }
  DetectionResult detection =
      detector_.Detect(samples, *left, *right, seen ? &seen->Closed : nullptr);
  result.RepsClosed = {detector_.State(Side::Left).FRepCount,
                       detector_.State(Side::Right).FRepCount};
  if (detection.Overflow) {
    const char* side = *detection.Overflow == Side::Left ? "left" : "right";
    progress.Warn(Message("Cannot process %s, the %s side exceeds the limit of %d reps",
                          {path, std::string_view(side), std::int64_t{MaxReps - 1}}));
    return abandon(RunOutcome::Failed);
  }
  result.RepRows = detection.RowCount;

  WriteTables(out, *left, *right, detection.RowCount, samples);
  out.Flush();
  IoStatus written = out.status();
  if (written.ok()) written = pending.Commit(correctedPath);
  if (!written.ok()) {
    progress.Warn(
        Message("Cannot write %s, IOResult = %d", {correctedPath, std::int64_t{written.code}}));
    return abandon(RunOutcome::Failed);
  }
  if (rememberWritten_) {
    FileState now;
    if (env_->GetFileState(correctedPath, &now).ok() && now.exists) written_.push_back(now);
  }

  if (seen) {
    seen->SourcePath = path;
    seen->CorrectedPath = correctedPath;
    seen->Left = *left;
    seen->Right = *right;
    seen->RowCount = detection.RowCount;
    seen->Samples.assign(samples.begin(), samples.end());
    *details = std::move(*seen);
  }
  progress.AppendLine("Done");
  result.Outcome = RunOutcome::Done;
  return result;
}

}  // namespace t310
