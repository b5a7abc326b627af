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

}  // namespace t310::bench
