// TakeReal() against detail::TakeRealExact() on millions of random lines.
//
// TakeReal() converts most fields with a shortcut of its own and leaves the
// rest to the library's correctly rounded conversion; TakeRealExact() sends
// every field there. Both must read the same bytes and give the same bits
// (-0.0 and 0.0 apart) for every line. The lines mix fields a data file holds
// with the ones where a shortcut goes wrong: values halfway between two
// doubles and just beside them, runs of nines, 15 to 20 and more digits, many
// decimals, subnormals, huge and tiny magnitudes, leading zeros, and '-' and
// '.' anywhere, among separators of any byte value.
//
//   t310_read_differential [--seconds N] [--fields N] [--seed S]
//
// Runs until N seconds have passed or N fields are checked (20 s when neither
// is given, no time limit when only a count is),
// from seed S (drawn from the clock by default; printed either way, so that a
// failure can be run again). Prints the count of fields checked; on the first
// mismatch prints the line and both values and exits with status 1.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>

#include "strops.h"

namespace {

using Rng = std::mt19937_64;

// A number below n; the bias of the remainder (n / 2^64) is of no account.
std::uint64_t Below(Rng& rng, std::uint64_t n) {
  return rng() % n;
}

bool OneIn(Rng& rng, std::uint64_t n) {
  return Below(rng, n) == 0;
}

char Digit(Rng& rng) {
  return static_cast<char>('0' + Below(rng, 10));
}

void AppendDigits(std::string& out, Rng& rng, std::size_t count) {
  // Nineteen digits from each draw.
  while (count > 0) {
    std::uint64_t bits = rng();
    for (int i = 0; i < 19 && count > 0; ++i, --count) {
      out.push_back(static_cast<char>('0' + bits % 10));
      bits /= 10;
    }
  }
}

// A double of any finite magnitude, from its bit pattern.
double AnyFinite(Rng& rng) {
  for (;;) {
    const std::uint64_t bits = rng() & ~(std::uint64_t{1} << 63);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    if (std::isfinite(d)) return d;
  }
}

// A double of magnitude near 10^e for e in [lo, hi].
double Near(Rng& rng, int lo, int hi) {
  const int e = lo + static_cast<int>(Below(rng, static_cast<std::uint64_t>(hi - lo + 1)));
  return std::uniform_real_distribution<double>(1.0, 10.0)(rng) * std::pow(10.0, e);
}

// value's exact decimal expansion without an exponent (glibc's printf writes
// every digit exactly), trailing fraction zeros and a bare point dropped.
std::string Exact(long double value) {
  // Bits down to 2^(e - 64) need at most 64 - e decimals.
  int e = 0;
  std::frexp(value, &e);
  char text[6000];
  std::snprintf(text, sizeof text, "%.*Lf", e < 64 ? 64 - e : 0, value);
  std::string s = text;
  const std::size_t last = s.find_last_not_of('0');
  s.erase(last + 1);
  if (s.back() == '.') s.pop_back();
  return s;
}

// The exact decimal text of the point halfway between d and the next double
// up, or a text just below or above it (digits cut or added at the end).
std::string Tie(Rng& rng, double d) {
  std::string text;
  if constexpr (std::numeric_limits<long double>::digits >= 64) {
    // 64 mantissa bits hold the midpoint of two 53-bit neighbours exactly.
    const long double low = d;
    const long double high = std::nextafter(d, std::numeric_limits<double>::infinity());
    text = Exact(low + (high - low) / 2);
  } else {
    text = Exact(d);
  }
  switch (Below(rng, 4)) {
    case 0:  // just above
      if (text.find('.') == std::string::npos) text.push_back('.');
      text.append(Below(rng, 5), '0');
      text.push_back('1');
      break;
    case 1:  // just below, or a little away: the end cut off
      if (text.size() > 2) text.resize(text.size() - 1 - Below(rng, text.size() / 2));
      break;
    default:
      break;
  }
  if (!text.empty() && text.back() == '.' && OneIn(rng, 2)) text.pop_back();
  return text;
}

// Digits around runs of nines, which carry all the way up when rounded.
std::string Nines(Rng& rng) {
  std::string text;
  if (OneIn(rng, 2)) text.push_back(static_cast<char>('1' + Below(rng, 9)));
  text.append(Below(rng, 25), '9');
  if (OneIn(rng, 2)) {
    text.push_back('.');
    text.append(1 + Below(rng, 25), '9');
    if (OneIn(rng, 2)) text.push_back(Digit(rng));
  }
  return text;
}

// digits[.digits] with w whole and f fraction digits, leading zeros sometimes.
std::string Digits(Rng& rng, std::size_t whole, std::size_t fraction) {
  std::string text;
  if (OneIn(rng, 4)) text.append(Below(rng, 6), '0');
  AppendDigits(text, rng, whole);
  if (fraction > 0 || OneIn(rng, 3)) {
    text.push_back('.');
    if (OneIn(rng, 4)) text.append(Below(rng, 25), '0');
    AppendDigits(text, rng, fraction);
    if (OneIn(rng, 4)) text.append(Below(rng, 8), '0');
  }
  return text;
}

// A field as a data file's sample lines hold them.
std::string SampleLike(Rng& rng) {
  char text[64];
  switch (Below(rng, 4)) {
    case 0:  // a timestamp, "1608336000.123"
      std::snprintf(text, sizeof text, "%.*f", static_cast<int>(Below(rng, 5)),
                    1.5e9 + std::uniform_real_distribution<double>(0, 3e8)(rng));
      break;
    case 1:  // "-12.3456"
      std::snprintf(text, sizeof text, "%.*f", static_cast<int>(Below(rng, 5)),
                    std::uniform_real_distribution<double>(-1000, 1000)(rng));
      break;
    case 2:  // what a double prints as, shortest
      std::snprintf(text, sizeof text, "%.*f", static_cast<int>(Below(rng, 8)), Near(rng, -4, 6));
      break;
    default:  // "0.0300", "-999999.000"
      std::snprintf(text, sizeof text, "%.*f", static_cast<int>(1 + Below(rng, 4)),
                    static_cast<double>(Below(rng, 2000000)) / 1000.0 - 1000.0);
      break;
  }
  return text;
}

// A number text of one of the kinds above, without its sign.
std::string Unsigned(Rng& rng) {
  switch (Below(rng, 24)) {
    case 0:
    case 1:
    case 2:
      return Tie(rng, Near(rng, -25, 25));
    case 3:  // any magnitude: hundreds of digits, slow to write, so fewer
      return Tie(rng, OneIn(rng, 4) ? AnyFinite(rng) : Near(rng, -40, 40));
    case 4:
    case 5:
      return Nines(rng);
    case 6:
    case 7:
    case 8:  // 15 to 18 significant digits, the point anywhere
    {
      const std::size_t n = 15 + Below(rng, 4);
      const std::size_t whole = Below(rng, n + 1);
      return Digits(rng, whole, n - whole);
    }
    case 9:
    case 10:  // 19 to 40 digits
    {
      const std::size_t n = 19 + Below(rng, 22);
      const std::size_t whole = Below(rng, n + 1);
      return Digits(rng, whole, n - whole);
    }
    case 11:
    case 12:  // many decimals
      return Digits(rng, Below(rng, 4), 15 + Below(rng, 20));
    case 13:  // tiny: subnormals and below
      return "0." + std::string(300 + Below(rng, 30), '0') + Digits(rng, 1 + Below(rng, 20), 0);
    case 14:  // huge: up to and past the largest double
      return Digits(rng, 290 + Below(rng, 30), Below(rng, 5));
    case 15:
    case 16:  // around the shortcut's edges: 2^53 and ten to the 22
    {
      const std::uint64_t m = (std::uint64_t{1} << 53) - 3 + Below(rng, 7);
      std::string text = std::to_string(m);
      const std::size_t k = 18 + Below(rng, 8);
      if (k >= text.size()) text.insert(0, k - text.size() + 1, '0');
      text.insert(text.size() - k, ".");
      if (OneIn(rng, 2)) text.append(Below(rng, 4), '0');
      return text;
    }
    default:
      return SampleLike(rng);
  }
}

// A field: a number text with a sign sometimes, and now and then a '-' or a
// '.' put in or a digit taken out.
std::string Field(Rng& rng) {
  std::string text = Unsigned(rng);
  if (OneIn(rng, 3)) text.insert(0, "-");
  if (OneIn(rng, 8) && !text.empty()) {
    const std::size_t at = Below(rng, text.size() + 1);
    switch (Below(rng, 3)) {
      case 0:
        text.insert(at, "-");
        break;
      case 1:
        text.insert(at, ".");
        break;
      default:
        if (at < text.size()) text.erase(at, 1);
        break;
    }
  }
  if (OneIn(rng, 40)) text = OneIn(rng, 2) ? "-" : (OneIn(rng, 2) ? "-." : ".");
  return text;
}

// Bytes between fields: mostly ", ", sometimes anything.
std::string Separator(Rng& rng) {
  if (!OneIn(rng, 4)) return OneIn(rng, 2) ? ", " : ",";
  std::string text;
  const std::size_t n = Below(rng, 4);
  for (std::size_t i = 0; i < n; ++i) text.push_back(static_cast<char>(Below(rng, 256)));
  return text;
}

std::string Printable(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out.push_back(static_cast<char>(c));
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", c);
      out += escape;
    }
  }
  return out;
}

bool SameBits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Walks line with both and reports the first field they disagree on.
bool CheckLine(std::string_view line, std::uint64_t seed, std::uint64_t* fields) {
  std::string_view fast = line;
  std::string_view exact = line;
  while (!exact.empty()) {
    const std::string_view before = exact;
    const double want = t310::detail::TakeRealExact(exact);
    const double got = t310::TakeReal(fast);
    ++*fields;
    if (!SameBits(got, want) || fast.size() != exact.size()) {
      const std::string_view field = before.substr(0, before.size() - exact.size());
      std::printf(
          "read differential: MISMATCH (seed %llu) on the field \"%s\" of the line \"%s\":\n"
          "  TakeReal %a (%.17g), %zu bytes left\n  exact    %a (%.17g), %zu bytes left\n",
          static_cast<unsigned long long>(seed), Printable(field).c_str(), Printable(line).c_str(),
          got, got, fast.size(), want, want, exact.size());
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = -1;
  std::uint64_t maxFields = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t seed =
      static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--seconds") {
      seconds = std::strtod(argv[i + 1], nullptr);
    } else if (option == "--fields") {
      maxFields = std::strtoull(argv[i + 1], nullptr, 10);
    } else if (option == "--seed") {
      seed = std::strtoull(argv[i + 1], nullptr, 10);
    } else {
      std::fprintf(stderr, "usage: %s [--seconds N] [--fields N] [--seed S]\n", argv[0]);
      return 2;
    }
  }
  if (argc % 2 == 0) {
    std::fprintf(stderr, "usage: %s [--seconds N] [--fields N] [--seed S]\n", argv[0]);
    return 2;
  }
  // A count alone runs to the count, whatever the machine's speed.
  if (seconds < 0) seconds = maxFields == std::numeric_limits<std::uint64_t>::max() ? 20 : 1e9;
  std::printf("read differential: seed %llu\n", static_cast<unsigned long long>(seed));
  std::fflush(stdout);

  Rng rng(seed);
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(seconds));
  std::uint64_t fields = 0;
  std::string line;
  for (std::uint64_t lines = 0; fields < maxFields; ++lines) {
    if (lines % 1024 == 0 && std::chrono::steady_clock::now() >= deadline) break;
    line.clear();
    if (OneIn(rng, 3)) line += Separator(rng);
    const std::size_t n = 1 + Below(rng, 4);
    for (std::size_t i = 0; i < n; ++i) {
      if (i > 0) line += Separator(rng);
      line += Field(rng);
    }
    if (OneIn(rng, 3)) line += Separator(rng);
    if (!CheckLine(line, seed, &fields)) return 1;
  }
  std::printf("read differential: %llu fields checked, no difference (seed %llu)\n",
              static_cast<unsigned long long>(fields), static_cast<unsigned long long>(seed));
  return 0;
}
