// The corrected file's rows, written by AppendSampleRow() and AppendRepRow(),
// held byte for byte against two other routes on random records: the rows'
// printf-style patterns filled through FormatPattern, and the same patterns
// with every number made by the exact digit-string writer alone. The values
// are built where number texts go wrong: bit patterns of any kind, halves at
// the cut of each precision and their neighbours, carries of nines, 15 to 18
// digit values, zeros of either sign, subnormals, infinities, NaNs, and the
// edges of the quick writer (2^50 after scaling) and of the exponent form
// (1e18). Stops at the first mismatch, printing it.
//
//   t310_write_differential [--seconds S] [--min-rows N] [--seed N]
//
// Writes at least N rows of each kind (default 20000), then goes on until S
// seconds (default 0) have passed; the outcome never depends on the time, only
// how many rows are checked. The seed is random unless given, and printed, so
// that a failure can be run again.
#include <bit>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "corrected_file.h"
#include "datadefs.h"
#include "fixed_text.h"
#include "number_format.h"

namespace {

using namespace t310;

constexpr std::string_view kSamplePattern =
    "%7.4f, %4.3f, %2.4f, %4.4f, %3.1f, %4.3f, %2.4f, %4.4f, %3.1f, %2.2f, %2.2f";
constexpr std::string_view kRepPattern =
    "%d, %4.1f, %4.1f, %1.4f, %1.4f, %1.4f, %1.4f, %4.3f, %4.3f, %7.3f, %7.3f, %4.1f, %4.1f, "
    "%1.4f, %1.4f, %1.4f, %1.4f, %4.3f, %4.3f, %7.3f, %7.3f, %6.1f, %6.1f, %3.2f, %3.2f";

// The precisions of the sample row's fields, in TSample's member order
// (DateTime, LeftForce, LeftPosition, LeftVelocity, LeftPower, LeftAccel,
// RightForce, RightPosition, RightVelocity, RightPower, RightAccel).
constexpr int kSamplePrecisions[] = {4, 3, 4, 4, 1, 2, 3, 4, 4, 1, 2};
// Those of a rep summary's fields, in TRepSummary's member order
// (PeakPowerTime, PeakPowerForce, PeakPowerPosition, PeakPowerVelocity,
// PeakPower, TotalWork, ReactionTime).
constexpr int kRepPrecisions[] = {3, 3, 4, 4, 1, 1, 2};

// ---- The exact route: the pattern read here, every number by digits -------

struct Piece {
  char conversion;  // 0 for a literal, 'd' or 'f'
  std::string literal;
  int width = 0;
  int precision = 0;
};

std::vector<Piece> ParsePattern(std::string_view pattern) {
  std::vector<Piece> pieces;
  std::size_t i = 0;
  while (i < pattern.size()) {
    if (pattern[i] != '%') {
      if (pieces.empty() || pieces.back().conversion != 0) pieces.push_back(Piece{0, {}});
      pieces.back().literal.push_back(pattern[i++]);
      continue;
    }
    Piece p{0, {}};
    ++i;
    while (pattern[i] >= '0' && pattern[i] <= '9') p.width = p.width * 10 + (pattern[i++] - '0');
    if (pattern[i] == '.') {
      ++i;
      while (pattern[i] >= '0' && pattern[i] <= '9') {
        p.precision = p.precision * 10 + (pattern[i++] - '0');
      }
    }
    p.conversion = pattern[i++];
    pieces.push_back(p);
  }
  return pieces;
}

// Fills pieces with numbers (the %d one as the first, when there is one).
std::string ByDigits(const std::vector<Piece>& pieces, const std::vector<double>& numbers,
                     std::int64_t integer, std::string_view separator) {
  std::string out;
  std::size_t next = 0;
  for (const Piece& p : pieces) {
    if (p.conversion == 0) {
      out += p.literal;
    } else if (p.conversion == 'd') {
      AppendInteger(out, integer);
    } else {
      detail::AppendFixedByDigits(out, numbers[next++], p.width, p.precision, separator);
    }
  }
  return out;
}

// ---- Values ------------------------------------------------------------------

class Values {
 public:
  explicit Values(std::uint64_t seed) : random_(seed) {}

  // A value of a random kind, for a field written with this precision.
  double Next(int precision) {
    if (Below(8) == 0) precision = static_cast<int>(Below(10));  // now and then, another cut
    const double scale = std::pow(10.0, precision);
    double v = 0.0;
    switch (Below(10)) {
      case 0:  // any bit pattern
        v = std::bit_cast<double>(random_());
        break;
      case 1:  // an everyday value: up to 10 whole digits, any decimals
        v = Uniform(-1, 1) * std::pow(10.0, Uniform(-6, 10));
        break;
      case 2:  // a half at the cut, up to 16 digits in all
        v = (std::floor(Uniform(0, 1) * std::pow(10.0, Below(17))) + 0.5) / scale;
        break;
      case 3:  // a carry through nines: 9.99995 at %1.4f, 999.96 at %3.1f
        v = std::pow(10.0, Below(19)) - (Below(2) == 0 ? 0.5 : Uniform(0, 1)) / scale;
        break;
      case 4: {  // 15 to 18 significant digits, the point anywhere among them
        const int digits = 15 + static_cast<int>(Below(4));
        const double mantissa = std::floor(Uniform(0.1, 1) * std::pow(10.0, digits));
        v = mantissa / std::pow(10.0, Below(static_cast<std::uint64_t>(digits) + 3));
        break;
      }
      case 5:  // the quick writer's bound
        v = (0x1p50 + static_cast<double>(Below(7)) - 3) / scale;
        break;
      case 6:  // the exponent form's bound
        v = 1e18 * (1 + (Uniform(-1, 1) * std::pow(10.0, -static_cast<double>(Below(18)))));
        break;
      case 7:  // a timestamp at a 1 kHz sample rate
        v = 1608336000.0 + static_cast<double>(Below(40001)) * 0.001;
        break;
      case 8:  // zeros, subnormals, infinities, NaNs and the extremes
        v = Special();
        break;
      default:  // a small integer or a short decimal, the zero record's kin
        v = static_cast<double>(Below(2001)) / std::pow(10.0, Below(5));
        break;
    }
    // A few ulps either way, and either sign.
    const int nudge = static_cast<int>(Below(9)) - 4;
    for (int k = 0; k < std::abs(nudge) && std::isfinite(v); ++k) {
      v = std::nextafter(v, nudge > 0 ? INFINITY : -INFINITY);
    }
    return Below(2) == 0 ? -v : v;
  }

  std::int64_t Entry() {
    switch (Below(8)) {
      case 0:
        return INT_MIN;
      case 1:
        return INT_MAX;
      case 2:
        return static_cast<int>(static_cast<std::uint32_t>(random_()));
      default:
        return static_cast<int>(Below(MaxReps));
    }
  }

  std::uint64_t Below(std::uint64_t n) { return random_() % n; }

 private:
  double Uniform(double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random_);
  }

  double Special() {
    using Limits = std::numeric_limits<double>;
    switch (Below(8)) {
      case 0:
        return 0.0;
      case 1:
        return Limits::denorm_min() * static_cast<double>(1 + Below(1000));
      case 2:
        return std::bit_cast<double>(random_() & 0x000FFFFFFFFFFFFFu);  // any subnormal
      case 3:
        return Limits::min();
      case 4:
        return Limits::infinity();
      case 5:
        return Limits::quiet_NaN();
      case 6:  // a NaN with a payload
        return std::bit_cast<double>(0x7FF0000000000000u | (1 + Below(0x000FFFFFFFFFFFFFu)));
      default:
        return Limits::max();
    }
  }

  std::mt19937_64 random_;
};

// ---- Checks --------------------------------------------------------------

struct Counts {
  std::uint64_t sampleRows = 0;
  std::uint64_t repRows = 0;
  std::uint64_t quick = 0;     // numbers the quick writer took
  std::uint64_t declined = 0;  // numbers it left to the exact writer
};

void CountPaths(const std::vector<double>& numbers, const std::vector<Piece>& pieces,
                Counts* counts) {
  std::size_t next = 0;
  for (const Piece& p : pieces) {
    if (p.conversion != 'f') continue;
    char text[64];
    if (detail::WriteFixedFast(text, numbers[next++], p.precision, '.') != nullptr) {
      ++counts->quick;
    } else {
      ++counts->declined;
    }
  }
}

[[noreturn]] void Mismatch(const char* what, const char* route, const std::string& got,
                           const std::string& expected, const std::vector<double>& numbers,
                           std::uint64_t seed) {
  std::fprintf(stderr, "MISMATCH in a %s row (seed %llu), against %s:\n  row:      \"%s\"\n", what,
               static_cast<unsigned long long>(seed), route, got.c_str());
  std::fprintf(stderr, "  expected: \"%s\"\n  values, in the pattern's order:\n", expected.c_str());
  for (double v : numbers) std::fprintf(stderr, "    %a  %.17g\n", v, v);
  std::exit(1);
}

// The row appended after text already in the line, which it must leave alone.
template <typename Append>
std::string Appended(Append append) {
  std::string line = "keep|";
  append(line);
  if (line.compare(0, 5, "keep|") != 0) {
    std::fprintf(stderr, "a row changed the text before it: \"%s\"\n", line.c_str());
    std::exit(1);
  }
  return line.substr(5);
}

void Check(const char* what, const std::string& row, const FormatPattern& pattern,
           const std::vector<Piece>& pieces, const std::vector<FormatPattern::Arg>& args,
           const std::vector<double>& numbers, std::int64_t integer, std::string_view separator,
           std::uint64_t seed) {
  std::string viaPattern;
  pattern.AppendTo(viaPattern, args, separator);
  if (row != viaPattern) Mismatch(what, "FormatPattern", row, viaPattern, numbers, seed);
  const std::string exact = ByDigits(pieces, numbers, integer, separator);
  if (row != exact) Mismatch(what, "the exact writer", row, exact, numbers, seed);
}

std::string_view PickSeparator(Values& values) {
  // Mostly the corrected file's; now and then a comma and the two-byte
  // Arabic decimal separator, which the rows write by another way.
  switch (values.Below(16)) {
    case 0:
      return ",";
    case 1:
      return "\xD9\xAB";
    default:
      return ".";
  }
}

void CheckSampleRow(Values& values, std::uint64_t seed, const FormatPattern& pattern,
                    const std::vector<Piece>& pieces, Counts* counts) {
  TSample s{};
  double* fields[] = {&s.DateTime,      &s.LeftForce,  &s.LeftPosition, &s.LeftVelocity,
                      &s.LeftPower,     &s.LeftAccel,  &s.RightForce,   &s.RightPosition,
                      &s.RightVelocity, &s.RightPower, &s.RightAccel};
  for (int k = 0; k < 11; ++k) *fields[k] = values.Next(kSamplePrecisions[k]);
  TFormatSettings format = CorrectedFileFormat();
  format.DecimalSeparator = std::string(PickSeparator(values));

  // The pattern's order, which is not the record's.
  const std::vector<double> numbers{s.DateTime,   s.LeftForce,  s.LeftPosition,  s.LeftVelocity,
                                    s.LeftPower,  s.RightForce, s.RightPosition, s.RightVelocity,
                                    s.RightPower, s.LeftAccel,  s.RightAccel};
  const std::vector<FormatPattern::Arg> args(numbers.begin(), numbers.end());
  const std::string row = Appended([&](std::string& line) { AppendSampleRow(line, s, format); });
  Check("sample", row, pattern, pieces, args, numbers, 0, format.DecimalSeparator, seed);
  CountPaths(numbers, pieces, counts);
  ++counts->sampleRows;
}

TRepSummary RandomSummary(Values& values) {
  TRepSummary r{};
  double* fields[] = {&r.PeakPowerTime,     &r.PeakPowerForce, &r.PeakPowerPosition,
                      &r.PeakPowerVelocity, &r.PeakPower,      &r.TotalWork,
                      &r.ReactionTime};
  for (int k = 0; k < 7; ++k) *fields[k] = values.Next(kRepPrecisions[k]);
  return r;
}

void CheckRepRow(Values& values, std::uint64_t seed, const FormatPattern& pattern,
                 const std::vector<Piece>& pieces, Counts* counts) {
  const TRepSummary l = RandomSummary(values);
  const TRepSummary r = RandomSummary(values);
  const std::int64_t entry = values.Entry();
  TFormatSettings format = CorrectedFileFormat();
  format.DecimalSeparator = std::string(PickSeparator(values));

  std::vector<double> numbers{l.PeakPower,         r.PeakPower,         l.PeakPowerPosition,
                              r.PeakPowerPosition, l.PeakPowerVelocity, r.PeakPowerVelocity,
                              l.PeakPowerForce,    r.PeakPowerForce,    l.PeakPowerTime,
                              r.PeakPowerTime};
  numbers.insert(numbers.end(), 10, 0.0);  // the peak-velocity columns
  numbers.insert(numbers.end(), {l.TotalWork, r.TotalWork, l.ReactionTime, r.ReactionTime});
  std::vector<FormatPattern::Arg> args{entry};
  args.insert(args.end(), numbers.begin(), numbers.end());
  const std::string row = Appended(
      [&](std::string& line) { AppendRepRow(line, static_cast<int>(entry), l, r, format); });
  Check("rep", row, pattern, pieces, args, numbers, entry, format.DecimalSeparator, seed);
  CountPaths(numbers, pieces, counts);
  ++counts->repRows;
}

std::uint64_t Argument(int argc, char** argv, const char* name, std::uint64_t fallback) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], name) == 0) return std::strtoull(argv[i + 1], nullptr, 10);
  }
  return fallback;
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t seed = Argument(argc, argv, "--seed", std::random_device{}());
  const std::uint64_t minRows = Argument(argc, argv, "--min-rows", 20000);
  const auto seconds = std::chrono::seconds(Argument(argc, argv, "--seconds", 0));
  std::printf("row differential: seed %llu\n", static_cast<unsigned long long>(seed));
  std::fflush(stdout);

  const FormatPattern samplePattern(kSamplePattern);
  const FormatPattern repPattern(kRepPattern);
  const std::vector<Piece> samplePieces = ParsePattern(kSamplePattern);
  const std::vector<Piece> repPieces = ParsePattern(kRepPattern);
  Values values(seed);
  Counts counts;
  const auto start = std::chrono::steady_clock::now();
  while (counts.sampleRows < minRows || counts.repRows < minRows ||
         std::chrono::steady_clock::now() - start < seconds) {
    for (int k = 0; k < 100; ++k) {
      CheckSampleRow(values, seed, samplePattern, samplePieces, &counts);
      CheckRepRow(values, seed, repPattern, repPieces, &counts);
    }
  }
  std::printf(
      "row differential: %llu sample rows and %llu rep rows alike on all three routes; "
      "numbers: %llu by the quick writer, %llu by the exact one\n",
      static_cast<unsigned long long>(counts.sampleRows),
      static_cast<unsigned long long>(counts.repRows),
      static_cast<unsigned long long>(counts.quick),
      static_cast<unsigned long long>(counts.declined));
  // Both ways of writing a number must have been exercised, or the rows
  // compared say little.
  const std::uint64_t numbers = counts.quick + counts.declined;
  if (counts.quick < numbers / 4 || counts.declined < numbers / 50) {
    std::fprintf(stderr, "row differential: too few numbers on one of the two ways\n");
    return 1;
  }
  return 0;
}
