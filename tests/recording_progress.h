// A front end that records everything a run tells it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "progress.h"

namespace t310::test {

// Everything a run tells its front end, in order, as "kind: text" in events;
// label captions go there too ("DataLinesLabel: ...") when asked for. Echo
// lines longer than kKeep bytes are kept as their length and first bytes, so
// that a run over a long line does not hold another copy of it.
class RecordingProgress : public Progress {
 public:
  static constexpr std::size_t kKeep = 4096;

  explicit RecordingProgress(bool recordLabels = false) : recordLabels_(recordLabels) {}

  void SetLabel(ProgressLabel label, std::string_view caption) override {
    static const char* const names[] = {"NameLabel", "RepLinesLabel", "DataLinesLabel"};
    lastCaption[static_cast<int>(label)] = std::string(caption);
    if (recordLabels_) {
      events.push_back(std::string(names[static_cast<int>(label)]) + ": " + std::string(caption));
    }
  }
  void AppendLine(std::string_view line) override {
    lineLengths.push_back(line.size());
    std::string kept = line.size() <= kKeep ? std::string(line)
                                            : "[" + std::to_string(line.size()) + " bytes] " +
                                                  std::string(line.substr(0, 64));
    events.push_back("line: " + kept);
    lines.push_back(std::move(kept));
  }
  void Warn(const RunWarning& warning) override {
    events.push_back("warning: " + warning.Text);
    warnings.push_back(warning.Text);
    reasons.push_back(warning.Reason);
    warnedPaths.push_back(warning.Path);
  }
  void ReportIoError(int code) override {
    events.push_back("error: " + std::to_string(code));
    ioErrors.push_back(code);
  }

  // How many times "Done" was added.
  long DoneCount() const { return std::count(lines.begin(), lines.end(), "Done"); }

  std::vector<std::string> events;
  std::vector<std::string> lines;
  std::vector<std::size_t> lineLengths;
  std::vector<std::string> warnings;     // as the user reads them
  std::vector<RunReason> reasons;        // of the warnings, in order
  std::vector<std::string> warnedPaths;  // the files they concern
  std::vector<int> ioErrors;
  std::string lastCaption[3];  // by ProgressLabel

 private:
  bool recordLabels_;
};

}  // namespace t310::test
