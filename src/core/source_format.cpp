/*
 * Turns source lines into records and derives the corrected file's name. Both parsers consume
 * their view from the left: each Take call removes what it read, so the order of the calls is the
 * column order. The name is worked out from the path text alone.
 */
#include "source_format.h"

#include "strops.h"

namespace t310 {

RepLine ParseRepLine(std::string_view line) {
  RepLine rep{TakeInteger(line), ZeroRepSummary, ZeroRepSummary};
  // Two statements fix left before right; as arguments of one call, the reads could run in either
  // order.
  auto pair = [&line](double& left, double& right) {
    left = TakeReal(line);
    right = TakeReal(line);
  };
  pair(rep.Left.PeakPower, rep.Right.PeakPower);
  pair(rep.Left.PeakPowerPosition, rep.Right.PeakPowerPosition);
  pair(rep.Left.PeakPowerVelocity, rep.Right.PeakPowerVelocity);
  pair(rep.Left.PeakPowerForce, rep.Right.PeakPowerForce);
  pair(rep.Left.PeakPowerTime, rep.Right.PeakPowerTime);
  // Skipping these reads would shift total work onto a peak-velocity column.
  for (int i = 0; i < 10; ++i) TakeReal(line);  // the peak-velocity columns
  pair(rep.Left.TotalWork, rep.Right.TotalWork);
  pair(rep.Left.ReactionTime, rep.Right.ReactionTime);
  return rep;
}

bool IsSampleLine(std::string_view line) {
  std::size_t dot = line.find('.');
  // Counted from 0: "1234567.5" passes, "123456.5" does not.
  return dot != std::string_view::npos && dot >= 7;
}

TSample ParseSampleLine(std::string_view line) {
  TSample s = ZeroSample;
  s.DateTime = TakeReal(line);
  s.LeftForce = TakeReal(line);
  s.LeftPosition = TakeReal(line);
  s.LeftVelocity = TakeReal(line);
  s.LeftPower = TakeReal(line);
  s.RightForce = TakeReal(line);
  s.RightPosition = TakeReal(line);
  s.RightVelocity = TakeReal(line);
  s.RightPower = TakeReal(line);
  std::size_t start = 0;
  // Stopping at '-' keeps a negative acceleration's sign.
  while (start < line.size() && !(line[start] >= '0' && line[start] <= '9') && line[start] != '-') {
    ++start;
  }
  line.remove_prefix(start);
  if (!line.empty()) {
    s.LeftAccel = TakeReal(line);
    s.RightAccel = TakeReal(line);
  }
  return s;
}

std::string CorrectedFilePath(const std::string& sourcePath, std::string_view delimiters) {
  const std::size_t nameStart = FolderOf(sourcePath, delimiters).size();
  // Searching the name alone keeps a folder like "/d/a.csv/" whole; lowering ASCII letters
  // preserves length, so ext also fits sourcePath.
  std::string lowered = sourcePath.substr(nameStart);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  std::size_t ext = lowered.find(".csv");
  std::size_t keep = ext == std::string::npos ? 0 : ext;
  return sourcePath.substr(0, nameStart + keep) + "FIXED.csv";
}

}  // namespace t310
