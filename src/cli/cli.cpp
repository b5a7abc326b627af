#include "cli.h"

#include <ostream>
#include <string_view>
#include <vector>

#include "progress.h"
#include "repair_report.h"
#include "version.h"

namespace t310 {

namespace {

constexpr std::string_view kUsage = "Usage: t310fix [--echo] [--report] [--] FILE...";

constexpr std::string_view kHelp =
    "Repairs T310 data files: recomputes each side's peak-power summary of every\n"
    "rep from the recorded samples and writes a corrected copy beside each FILE\n"
    "(run.csv gives runFIXED.csv). The source files are only read.\n"
    "\n"
    "  --echo     print the lines read, as the window shows them, instead of one\n"
    "             summary line per repaired file\n"
    "  --report   print, for each repaired file, a table of every rep's peak\n"
    "             power on both sides as the source had it and as recomputed\n"
    "             (instead of the summary line)\n"
    "  --help     print this help and exit\n"
    "  --version  print the version and exit\n"
    "  --         treat every later argument as a FILE\n"
    "\n"
    "Exit status: 0 when every FILE was repaired, 1 when any was refused or\n"
    "failed, 2 for a usage error.\n";

// Prints what a run reports. Warnings go to err at once; out is flushed first
// so that, on a terminal, a warning shows after the lines that led to it.
class StreamProgress final : public Progress {
 public:
  StreamProgress(std::ostream& out, std::ostream& err, bool echo)
      : out_(out), err_(err), echo_(echo) {}

  void SetLabel(ProgressLabel, std::string_view) override {}

  void AppendLine(std::string_view line) override {
    if (echo_) out_ << line << '\n';
  }

  void Warn(std::string_view message) override { Complain(message, ""); }

  void ReportIoError(int code) override { Complain(IoErrorText(code), "."); }

 private:
  void Complain(std::string_view message, std::string_view end) {
    out_.flush();
    err_ << "t310fix: " << message << end << '\n';
  }

  std::ostream& out_;
  std::ostream& err_;
  bool echo_;
};

int UsageError(std::ostream& err, std::string_view what) {
  err << "t310fix: " << what << '\n' << kUsage << '\n';
  return 2;
}

}  // namespace

int RunT310Fix(std::span<const std::string> args, std::ostream& out, std::ostream& err,
               const EchoSettings& echo, Env* env) {
  bool echoLines = false;
  bool report = false;
  std::vector<std::string> files;
  bool optionsEnded = false;
  for (const std::string& arg : args) {
    // A lone "-" is no option; it is left to the run like any other name.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      files.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--echo") {
      echoLines = true;
    } else if (arg == "--report") {
      report = true;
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
  }
  if (files.empty()) return UsageError(err, "no FILE given");

  RepairEngine engine(env);
  StreamProgress progress(out, err, echoLines);
  int status = 0;
  RepairDetails details;
  for (const std::string& file : files) {
    const RunResult result = engine.ProcessFile(file, echo, progress, report ? &details : nullptr);
    if (result.Outcome != RunOutcome::Done) {
      status = 1;
      continue;
    }
    if (report) {
      out << ReportText(details) << '\n';
    } else if (!echoLines) {
      out << file << " -> " << result.CorrectedPath << ": " << result.RepLines << " rep lines, "
          << result.DataLines << " data lines, reps closed: left "
          << result.RepsClosed[static_cast<std::size_t>(Side::Left)] << ", right "
          << result.RepsClosed[static_cast<std::size_t>(Side::Right)] << '\n';
    }
  }

  // A full disk or a closed pipe must not pass for success.
  out.flush();
  if (!out) {
    err << "t310fix: cannot write to the standard output\n";
    return 1;
  }
  return status;
}

}  // namespace t310
