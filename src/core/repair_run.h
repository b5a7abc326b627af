// The repair run: reads a source data file, recomputes both sides' peak-power
// summaries of every rep and writes the corrected file beside the source.
//
// A run reads the source's lines 1 to 5 (copying 1 to 3 and an empty line to
// the corrected file, echoing 1 to 4), then the rep lines up to the first rep
// number 0 (each echoed), drops one line and reads every data line to the end
// (each echoed). After the rep detection the tables are written, the
// corrected file is moved into place and "Done" ends the echo.
//
// A run refuses, in this order: a path containing "FIXED", a source that
// cannot be opened, a source that is where the front end's standard output
// goes (when it names one), a first line longer than a line may be, without
// "Key Number" or with "Translated", a corrected file that is the source
// itself (through a link), one that this engine has just written from another
// source when asked to guard them, and a corrected file that cannot be
// created; and after the reading, a source that changed while it was read.
// A check-only run (CheckOnly) creates no file, so the refusals about the
// corrected file do not apply; all others do.
//
// The failure policy, applied in one place (RepairEngine::Run::Stop()):
// - every early end has a RunReason, carried by the result and the warning;
// - a refusal is a warning, with the outcome Refused;
// - an I/O failure while lines 1 to 5 are read or copied goes to the front
//   end's error report (Progress::ReportIoError), with the outcome Failed;
// - any other failure (an I/O failure after line 5, a line too long, a table
//   limit) is a warning, with the outcome Failed;
// - running out of memory anywhere in the run goes to the error report as
//   the I/O code for it (8, "Not enough memory"), with the outcome Failed;
// - whatever ends a run early, the unfinished corrected file is removed (a
//   further warning names it when it cannot be) and "Done" is not added.
//
// The corrected file is written under a temporary name in its folder, private
// to the user until it is complete, synced and only then moved over the final
// name, and the move is synced too (OutputFile). A run that fails or refuses
// leaves no partial file behind, a corrected file of an earlier run stays as
// it was unless the move itself succeeded, and "Done" is only added once the
// new file is complete and durable in its place. The source is only ever
// read.
#pragma once

#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "corrected_file.h"
#include "datadefs.h"
#include "env.h"
#include "messages.h"
#include "page_block.h"
#include "progress.h"
#include "regional_settings.h"
#include "rep_detector.h"
#include "sample_rows.h"
#include "unix_time.h"

namespace t310 {

// How the echo of rep lines looks on screen.
struct EchoSettings {
  // Put, with a blank, between two values of a rep echo line (the window
  // captures it once when it is created).
  std::string ListSeparator = ",";
  // The user's current settings: decimal separator, short date format and
  // separators of the on-screen numbers and timestamps.
  RegionalSettings Screen = {};
  // The UTC offset and system decimal separator of the timestamps, fixed at
  // program start.
  TimeSettings Time = {};
};

enum class RunOutcome {
  Done,     // the corrected file is complete in its place
  Refused,  // the file was not processed; nothing was written
  Failed,   // an I/O failure or a limit of the tables ended the run
};

struct RunResult {
  RunOutcome Outcome = RunOutcome::Refused;
  // What ended the run early, and the file it concerns as its warning names
  // it ("" for none); unset once Done, and for a failure the engine does not
  // know (an exception that escaped it).
  std::optional<RunReason> Reason;
  std::string ReasonPath;
  // Empty until the source's first line passed; once Done, where the file is
  // (its folder may have been moved during the run).
  std::string CorrectedPath;
  int RepLines = 0;
  int DataLines = 0;
  std::array<int, 2> RepsClosed{0, 0};  // by Side
  int RepRows = 0;
  // Once Done: the rep entries (1 up) whose values in the corrected file
  // differ from the source's rep lines, by Side, in rising order; as the
  // before/after report marks them (ReportRow::Changed). Both empty: the
  // source's rep table already was the recomputed one.
  std::array<std::vector<int>, 2> ChangedReps;
};

// What a successful run read and recomputed, for front ends that show it.
struct RepairDetails {
  // Where the files are when the run ends.
  std::string SourcePath;
  std::string CorrectedPath;
  // Whether CorrectedPath was written: false for the details of a check,
  // which writes nothing.
  bool CorrectedWritten = true;
  // The source's lines 1 to 5 and the column header of its data section (the
  // line dropped after the rep section), as read.
  std::vector<std::string> HeaderLines;
  std::string DataHeader;
  // The rep tables as the source's rep lines left them, before the detection.
  RepTable SourceLeft{};
  RepTable SourceRight{};
  std::array<bool, MaxReps> SourceHasEntry{};  // a rep line set the entry
  // The rep tables as written to the corrected file (entries 1..RowCount).
  RepTable Left{};
  RepTable Right{};
  int RowCount = 0;
  DetectionLog Closed;  // by Side; its indices are those of Samples
  // One slot per data line. A line that is no sample line holds the zero
  // record (it took part in the detection as such) and is marked false.
  std::vector<TSample> Samples;
  std::vector<bool> IsSample;
};

// The corrected files a batch has written, shared by the engines that run
// its files (on any threads).
class WrittenFiles {
 public:
  bool Contains(const FileState& file) const;
  // Room for one more entry, made before a corrected file is moved into
  // place: the Add() after the move then needs no memory.
  void Reserve();
  void Add(const FileState& file);

 private:
  mutable std::mutex mutex_;
  std::vector<FileState> files_;
  std::size_t reserved_ = 0;  // Reserve() calls not yet followed by Add()
};

// Told when a run starts and ends waiting for the disk to store its
// corrected file (the syncs and the move into place, which take several
// milliseconds and no processor): a batch on several threads can give the
// processor to another file meanwhile.
class DiskWait {
 public:
  virtual ~DiskWait() = default;
  virtual void Begins() = 0;
  virtual void Ends() = 0;
};

class RepairEngine {
 public:
  // env must outlive the engine; nullptr means Env::Default(). Every number
  // of a corrected file is written with outputFormat.
  explicit RepairEngine(Env* env = nullptr, TFormatSettings outputFormat = CorrectedFileFormat());
  ~RepairEngine();

  // Runs one repair of the file at path. Every outcome is told to progress;
  // the result is a summary for front ends that need one. When details is
  // given and the run is Done, it is replaced by what the run read and
  // recomputed; otherwise it is left as it was. Asking for details changes
  // nothing else.
  RunResult ProcessFile(const std::string& path, const EchoSettings& echo, Progress& progress,
                        RepairDetails* details = nullptr);

  // The sample table of the last run (slots past its data lines hold zeros).
  std::span<const TSample> Samples() const { return {samples_, MaxSamples}; }

  // When on, a run refuses to replace a corrected file that an earlier run of
  // this engine wrote since: in a batch, two sources with one corrected name
  // (run.csv and run.csv.bak) must not silently overwrite each other's repair.
  void GuardWrittenFiles(bool on) { written_ = on ? std::make_shared<WrittenFiles>() : nullptr; }
  // The same with a record several engines share, so that a batch run on
  // several threads guards as one engine does; nullptr guards nothing.
  void GuardWrittenFiles(std::shared_ptr<WrittenFiles> written) { written_ = std::move(written); }

  // Whether the sample rows are formatted on a second thread while the data
  // lines are read (on by default where the machine has more than one
  // processor). The corrected file is the same either way.
  void FormatRowsAlongside(bool on) { formatAlongside_ = on; }

  // When on, a run reads and recomputes the source as a repair does but
  // creates no file: Done then means checked, and the result's ChangedReps
  // say what a repair would change. No "Done" line ends the echo.
  void CheckOnly(bool on) { checkOnly_ = on; }

  // Where a run says it waits for the disk (nullptr: nowhere); it must
  // outlive the runs.
  void TellDiskWaits(DiskWait* wait) { diskWait_ = wait; }

  // A run refuses a source that is this file, where the front end's
  // standard output goes (as cat refuses "input file is output file"): it
  // would read its own echo back and grow the source, or get a summary
  // appended. A state that does not exist guards nothing.
  void GuardStandardOutput(const FileState& output) { standardOutput_ = output; }

 private:
  class Run;  // one run of ProcessFile(), phase by phase

  Env* env_;
  TFormatSettings outputFormat_;
  bool formatAlongside_;
  bool checkOnly_ = false;
  DiskWait* diskWait_ = nullptr;
  std::shared_ptr<WrittenFiles> written_;  // corrected files written while guarding
  FileState standardOutput_;               // refused as a source
  PageBlock sampleBlock_;
  SampleRowBlocks rowBlocks_;     // what the last run's row formatter left
  TSample* samples_;              // FSamples, in sampleBlock_: one slot per data line
  std::size_t samplesInUse_ = 0;  // slots past this hold the zero record
  RepDetector detector_;
};

}  // namespace t310
