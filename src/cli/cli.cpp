#include "cli.h"

#include <new>
#include <ostream>
#include <string_view>
#include <vector>

#include "io_result.h"
#include "messages.h"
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
// With several files given, every message must say which file it is about:
// one that names neither the source nor its corrected file is put behind the
// source's name.
class StreamProgress final : public Progress {
 public:
  StreamProgress(std::ostream& out, std::ostream& err, bool echo)
      : out_(out), err_(err), echo_(echo) {}

  void StartFile(const std::string& path) { path_ = path; }

  void SetLabel(ProgressLabel, std::string_view) override {}
  void SetCount(ProgressLabel, std::string_view, int) override {}

  void AppendLine(std::string_view line) override {
    if (echo_) out_ << line << '\n';
  }

  void Warn(const RunWarning& warning) override {
    Complain(warning.Text, "", NamesSourceOrCorrectedFile(warning.Reason));
  }

  void ReportIoError(int code) override { Complain(IoErrorText(code), ".", false); }

 private:
  void Complain(std::string_view message, std::string_view end, bool namesFile) {
    out_.flush();
    err_ << "t310fix: ";
    if (!namesFile) err_ << EscapeControlCharacters(path_) << ": ";
    err_ << EscapeControlCharacters(message) << end << '\n';
  }

  std::ostream& out_;
  std::ostream& err_;
  bool echo_;
  std::string path_;
};

int UsageError(std::ostream& err, std::string_view what) {
  err << "t310fix: " << EscapeControlCharacters(what) << '\n' << kUsage << '\n';
  return 2;
}

// The length of the well-formed UTF-8 sequence that text starts with (no
// overlong form, surrogate or code point past U+10FFFF), or 0 for none.
std::size_t Utf8SequenceAt(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0xC2 || lead > 0xF4) return 0;
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  if (text.size() < length) return 0;
  // Where the second byte may lie; later ones are any continuation byte.
  const auto second = static_cast<unsigned char>(text[1]);
  const unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
  const unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
  if (second < low || second > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 0;
  }
  return length;
}

void AppendHex(std::string& out, std::string_view prefix, unsigned char byte) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += prefix;
  out += kHex[byte >> 4];
  out += kHex[byte & 15];
}

}  // namespace

std::string EscapeControlCharacters(std::string_view text, std::string_view delimiters) {
  // Where a backslash separates folders it is never part of a name, and
  // doubling it would make every path hard to read.
  const bool doubleBackslash = delimiters.find('\\') == std::string_view::npos;
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      // C1 controls (U+0080 to U+009F) act like ESC sequences on some
      // terminals, as UTF-8 and, on 8-bit terminals, as single bytes.
      const std::size_t length = Utf8SequenceAt(text.substr(i));
      if (length == 0) {
        if (c <= 0x9F) {
          AppendHex(out, "\\x", c);
        } else {
          out += static_cast<char>(c);
        }
        ++i;
        continue;
      }
      const auto second = static_cast<unsigned char>(text[i + 1]);
      if (c == 0xC2 && second <= 0x9F) {
        AppendHex(out, "\\u00", second);
      } else {
        out.append(text.substr(i, length));
      }
      i += length;
      continue;
    }
    if (c == '\\') {
      out += doubleBackslash ? "\\\\" : "\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      AppendHex(out, "\\x", c);
    } else {
      out += static_cast<char>(c);
    }
    ++i;
  }
  return out;
}

namespace {

struct Options {
  bool echoLines = false;
  bool report = false;
  std::vector<std::string> files;
};

// Reads the options and files; returns an exit status when the call is
// answered here (--help, --version, a usage error), or -1 to go on.
int ParseArguments(std::span<const std::string> args, std::ostream& out, std::ostream& err,
                   Options* options) {
  bool optionsEnded = false;
  for (const std::string& arg : args) {
    // A lone "-" is no option; it is left to the run like any other name.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      options->files.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--echo") {
      options->echoLines = true;
    } else if (arg == "--report") {
      options->report = true;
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
  if (options->files.empty()) return UsageError(err, "no FILE given");
  return -1;
}

// "<source> -> <corrected>: <R> rep lines, <D> data lines, reps closed: ..."
void PrintSummary(std::ostream& out, const std::string& file, const RunResult& result) {
  out << EscapeControlCharacters(file) << " -> " << EscapeControlCharacters(result.CorrectedPath)
      << ": " << result.RepLines << " rep lines, " << result.DataLines
      << " data lines, reps closed: left " << result.RepsClosed[SideIndex(Side::Left)] << ", right "
      << result.RepsClosed[SideIndex(Side::Right)] << '\n';
}

}  // namespace

int RunT310Fix(std::span<const std::string> args, std::ostream& out, std::ostream& err,
               const EchoSettings& echo, Env* env, const FileState& outputFile) {
  Options options;
  if (int status = ParseArguments(args, out, err, &options); status >= 0) return status;

  RepairEngine engine(env);
  // As cp will not overwrite a file it has just created: a later FILE whose
  // corrected name an earlier one already wrote is refused.
  engine.GuardWrittenFiles(true);
  engine.GuardStandardOutput(outputFile);
  StreamProgress progress(out, err, options.echoLines);
  int status = 0;
  RepairDetails details;
  for (const std::string& file : options.files) {
    progress.StartFile(file);
    try {
      const RunResult result =
          engine.ProcessFile(file, echo, progress, options.report ? &details : nullptr);
      if (result.Outcome != RunOutcome::Done) {
        status = 1;
      } else if (options.report) {
        details.SourcePath = EscapeControlCharacters(details.SourcePath);
        details.CorrectedPath = EscapeControlCharacters(details.CorrectedPath);
        out << ReportText(details) << '\n';
      } else if (!options.echoLines) {
        PrintSummary(out, file, result);
      }
    } catch (const std::bad_alloc&) {
      // What the run could not report itself, or the report table: the file
      // is named, and the next one gets the memory back.
      status = 1;
      progress.ReportIoError(kIoNotEnoughMemory);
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
