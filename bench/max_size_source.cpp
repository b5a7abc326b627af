#include "max_size_source.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <numbers>
#include <string>

#include "datadefs.h"

namespace t310::bench {
namespace {

constexpr int kRepLines = kMaxSizeReps;
// One up-and-down movement per cycle: 99 whole cycles take 39,996 samples, so
// the last 5 samples only start a 100th rise, which closes nothing.
constexpr int kCycleSamples = 404;
constexpr double kStartTime = 1765900000.0;
constexpr double kSampleStep = 0.01;  // seconds, 100 Hz

// Writes CR LF lines through a small buffer, so that making the file leaves
// no large allocation behind to blur the memory figures of the first repair.
class LineWriter {
 public:
  explicit LineWriter(std::FILE* file) : file_(file) {}
  ~LineWriter() { Flush(); }

  __attribute__((format(printf, 2, 3))) void Line(const char* pattern, ...) {
    char text[1024];
    std::va_list args;
    va_start(args, pattern);
    const int n = std::vsnprintf(text, sizeof text, pattern, args);
    va_end(args);
    const std::size_t length = std::min(static_cast<std::size_t>(std::max(n, 0)), sizeof text - 1);
    longest_ = std::max(longest_, length);
    buffer_.append(text, length);
    buffer_.append("\r\n");
    if (buffer_.size() >= 60 * 1024) Flush();
  }

  bool Flush() {
    const bool ok = std::fwrite(buffer_.data(), 1, buffer_.size(), file_) == buffer_.size();
    buffer_.clear();
    ok_ = ok_ && ok;
    return ok_;
  }

  std::size_t longest() const { return longest_; }

 private:
  std::FILE* file_;
  std::string buffer_;
  std::size_t longest_ = 0;
  bool ok_ = true;
};

// One side's movement at sample i: a smooth cycle between about 0.1 and 0.8
// with a wobble far inside the detector's band, and force, velocity, power and
// acceleration that go with it.
struct SideValues {
  double force, position, velocity, power, accel;
};

SideValues SideAt(int i, double phaseShift, double middle, double amplitude, double baseForce) {
  const double omega = 2 * std::numbers::pi / (kCycleSamples * kSampleStep);
  const double phase = 2 * std::numbers::pi * i / kCycleSamples + phaseShift;
  SideValues v;
  v.position = middle - amplitude * std::cos(phase) + 0.004 * std::sin(i * 1.7);
  v.velocity = amplitude * omega * std::sin(phase);
  v.force = baseForce + 110 * std::sin(phase) + 6 * std::sin(i * 0.37);
  v.power = v.force * v.velocity;
  v.accel = 1.5 * amplitude * omega * omega * std::cos(phase);
  return v;
}

}  // namespace

bool WriteMaxSizeSource(const std::string& path, std::size_t* longestLine) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  bool ok;
  {
    LineWriter w(file);
    w.Line("Key Number, 0031042, Serial, T310-00417, Firmware, 2.3.1");
    w.Line("Subject, Bench Athlete, Date, 12/16/2025, Time, 15:46:40");
    w.Line("Exercise, Back Squat, Load, 80.0 kg, Mode, Isotonic");
    w.Line("Comments, max-size file: 99 reps and 40001 samples");
    w.Line(
        "Rep #, L-R Peak PWR Pwr,, L-R Peak PWR Pos,, L-R Peak PWR Vel,, L-R Peak PWR Force,, "
        "L-R Peak PWR Time,, L-R Peak VEL Pwr,, L-R Peak VEL Pos,, L-R Peak VEL Vel,, "
        "L-R Peak VEL Force,, L-R Peak VEL Time,, L-R Total Work,, L-R Reaction Time");
    for (int rep = 1; rep <= kRepLines; ++rep) {
      // Plausible left values; right values as scrambled as in a damaged file.
      const double time =
          kStartTime + (kCycleSamples / 2 + (rep - 1) * kCycleSamples) * kSampleStep;
      w.Line(
          "%d, %.1f, %.1f, %.4f, %.4f, %.4f, %.4f, %.3f, %.3f, %.4f, %.4f, %.1f, %.1f, %.4f, %.4f, "
          "%.4f, %.4f, %.3f, %.3f, %.4f, %.4f, %.1f, %.1f, %.2f, %.2f",
          rep, 455.0 + rep % 7, -31744.0 + rep, 0.4512, 6553.5, 0.5441, -0.0001, 781.234,
          -1.0e6 + rep, time, 12.5 * rep, 470.2, 0.0, 0.4601, 0.0, 0.5512, 0.0, 775.120, 0.0,
          time + 0.02, 0.0, 612.4 + rep, 598.7 + rep, 0.21, 0.24);
    }
    w.Line("%s", "");
    w.Line(
        "DateTime, Left Force, Left Position, Left Velocity, Left Power, Right Force, "
        "Right Position, Right Velocity, Right Power, Left Accel, Right Accel");
    for (int i = 0; i < t310::MaxSamples; ++i) {
      const SideValues l = SideAt(i, 0.0, 0.45, 0.35, 700.0);
      const SideValues r = SideAt(i, 0.05, 0.43, 0.33, 680.0);
      w.Line("%.4f, %.3f, %.4f, %.4f, %.1f, %.3f, %.4f, %.4f, %.1f, %.2f, %.2f",
             kStartTime + i * kSampleStep, l.force, l.position, l.velocity, l.power, r.force,
             r.position, r.velocity, r.power, l.accel, r.accel);
    }
    ok = w.Flush();
    if (longestLine != nullptr) *longestLine = w.longest();
  }
  return (std::fclose(file) == 0) && ok;
}

}  // namespace t310::bench
