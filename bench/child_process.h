// What the whole-process benchmarks share: running a program as a child and
// measuring it, medians, the load average.
#pragma once

#include <string>
#include <vector>

namespace t310::bench {

struct Cost {
  double wallMs = 0;
  double cpuMs = 0;  // user + system of the child and all its threads
};

// Runs args as a child process with its output going nowhere and adds its
// wall-clock and CPU time to *cost. False (with a message on stderr) when it
// cannot start or exits with a status not in accepted.
bool RunChild(const std::vector<std::string>& args, Cost* cost,
              const std::vector<int>& accepted = {0});

double Median(std::vector<double> values);

// "0.52 0.61 0.70", or "unknown".
std::string LoadAverage();

// The absolute path of the t310fix at path, so that a child finds it
// without a PATH search; "" (with a message naming bench on stderr) when
// there is no program there.
std::string ProgramPath(const std::string& path, const char* bench);

// A fresh folder "<bench>-XXXXXX" in the temporary folder; "" (with a
// message) when none can be made.
std::string ScratchFolder(const char* bench);

}  // namespace t310::bench
