#include "corrected_file.h"

#include <array>

#include "number_format.h"

namespace t310 {

namespace {

const FormatPattern& RepRowPattern() {
  static const FormatPattern pattern(
      "%d, %4.1f, %4.1f, %1.4f, %1.4f, %1.4f, %1.4f, %4.3f, %4.3f, %7.3f, %7.3f, %4.1f, %4.1f, "
      "%1.4f, %1.4f, %1.4f, %1.4f, %4.3f, %4.3f, %7.3f, %7.3f, %6.1f, %6.1f, %3.2f, %3.2f");
  return pattern;
}

const FormatPattern& SampleRowPattern() {
  static const FormatPattern pattern(
      "%7.4f, %4.3f, %2.4f, %4.4f, %3.1f, %4.3f, %2.4f, %4.4f, %3.1f, %2.2f, %2.2f");
  return pattern;
}

}  // namespace

const TFormatSettings& CorrectedFileFormat() {
  static const TFormatSettings format{std::string(kFileDecimalSeparator), ",", "/", ":", ","};
  return format;
}

void AppendRepRow(std::string& out, int entry, const TRepSummary& l, const TRepSummary& r,
                  const TFormatSettings& format) {
  using Arg = FormatPattern::Arg;
  const std::array<Arg, 25> args{
      Arg{std::int64_t{entry}},
      Arg{l.PeakPower},
      Arg{r.PeakPower},
      Arg{l.PeakPowerPosition},
      Arg{r.PeakPowerPosition},
      Arg{l.PeakPowerVelocity},
      Arg{r.PeakPowerVelocity},
      Arg{l.PeakPowerForce},
      Arg{r.PeakPowerForce},
      Arg{l.PeakPowerTime},
      Arg{r.PeakPowerTime},
      Arg{0.0},
      Arg{0.0},
      Arg{0.0},
      Arg{0.0},
      Arg{0.0},
      Arg{0.0},
      Arg{0.0},
      Arg{0.0},
      Arg{0.0},
      Arg{0.0},
      Arg{l.TotalWork},
      Arg{r.TotalWork},
      Arg{l.ReactionTime},
      Arg{r.ReactionTime},
  };
  RepRowPattern().AppendTo(out, args, format.DecimalSeparator);
}

void AppendSampleRow(std::string& out, const TSample& s, const TFormatSettings& format) {
  using Arg = FormatPattern::Arg;
  const std::array<Arg, 11> args{
      Arg{s.DateTime},   Arg{s.LeftForce},  Arg{s.LeftPosition},  Arg{s.LeftVelocity},
      Arg{s.LeftPower},  Arg{s.RightForce}, Arg{s.RightPosition}, Arg{s.RightVelocity},
      Arg{s.RightPower}, Arg{s.LeftAccel},  Arg{s.RightAccel},
  };
  SampleRowPattern().AppendTo(out, args, format.DecimalSeparator);
}

void WriteRepTable(OutputFile& out, const RepTable& left, const RepTable& right, int rows,
                   const TFormatSettings& format) {
  out.WriteLine(kRepTableHeader);
  for (int e = 1; e <= rows && e < MaxReps; ++e) {
    AppendRepRow(out.LineBuffer(), e, left[static_cast<std::size_t>(e)],
                 right[static_cast<std::size_t>(e)], format);
    out.EndLine();
  }
  out.WriteLine("");
  out.WriteLine(kSampleTableHeader);
}

}  // namespace t310
