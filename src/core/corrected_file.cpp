#include "corrected_file.h"

#include <charconv>
#include <cstring>
#include <string_view>

#include "fixed_text.h"
#include "number_format.h"

namespace t310 {

namespace {

// One row's text, built in a buffer on the stack and appended to the line in
// one go. The rare number the quick writer declines (near a half at its last
// decimal, huge, NaN or infinite) is appended by the exact writer straight to
// the line, after the row so far; so is every number when the decimal
// separator is not one byte.
class RowText {
 public:
  RowText(std::string& line, std::string_view decimalSeparator)
      : line_(line),
        separator_(decimalSeparator),
        oneByteSeparator_(decimalSeparator.size() == 1) {}
  RowText(const RowText&) = delete;
  RowText& operator=(const RowText&) = delete;

  // A "%Width.Precisionf" field.
  template <int Width, int Precision>
  void Fixed(double value) {
    if (oneByteSeparator_) {
      char* end = detail::WriteFixedFast<Precision, Width>(at_, value, separator_[0]);
      if (end != nullptr) {
        at_ = end;
        return;
      }
    }
    Flush();
    AppendFixed(line_, value, Width, Precision, separator_);
  }

  // ", " and a "%Width.Precisionf" field of the left side, then the same of
  // the right side.
  template <int Width, int Precision>
  void Pair(double left, double right) {
    Comma();
    Fixed<Width, Precision>(left);
    Comma();
    Fixed<Width, Precision>(right);
  }

  // A "%d" field.
  void Integer(int value) { at_ = std::to_chars(at_, at_ + kMaxIntegerText, value).ptr; }

  // The ", " between fields.
  void Comma() {
    std::memcpy(at_, ", ", 2);
    at_ += 2;
  }

  // Appends the rest of the row to the line.
  void Flush() {
    line_.append(text_, at_);
    at_ = text_;
  }

 private:
  static constexpr int kMaxIntegerText = 11;  // "-2147483648"
  // Room for the rep row, the longer one: a %d and 24 numbers, with the
  // ", " before each.
  static constexpr int kCapacity = kMaxIntegerText + 24 * (2 + detail::kMaxFastFixedText);

  std::string& line_;
  const std::string_view separator_;
  const bool oneByteSeparator_;
  char text_[kCapacity];
  char* at_ = text_;
};

}  // namespace

const TFormatSettings& CorrectedFileFormat() {
  static const TFormatSettings format{std::string(kFileDecimalSeparator), ",", "/", ":", ","};
  return format;
}

// "%d, %4.1f, %4.1f, %1.4f, %1.4f, %1.4f, %1.4f, %4.3f, %4.3f, %7.3f, %7.3f, %4.1f, %4.1f, %1.4f,
//  %1.4f, %1.4f, %1.4f, %4.3f, %4.3f, %7.3f, %7.3f, %6.1f, %6.1f, %3.2f, %3.2f"
void AppendRepRow(std::string& out, int entry, const TRepSummary& l, const TRepSummary& r,
                  const TFormatSettings& format) {
  RowText row(out, format.DecimalSeparator);
  row.Integer(entry);
  row.Pair<4, 1>(l.PeakPower, r.PeakPower);
  row.Pair<1, 4>(l.PeakPowerPosition, r.PeakPowerPosition);
  row.Pair<1, 4>(l.PeakPowerVelocity, r.PeakPowerVelocity);
  row.Pair<4, 3>(l.PeakPowerForce, r.PeakPowerForce);
  row.Pair<7, 3>(l.PeakPowerTime, r.PeakPowerTime);
  // The peak-velocity columns, always zeros.
  row.Pair<4, 1>(0.0, 0.0);
  row.Pair<1, 4>(0.0, 0.0);
  row.Pair<1, 4>(0.0, 0.0);
  row.Pair<4, 3>(0.0, 0.0);
  row.Pair<7, 3>(0.0, 0.0);
  row.Pair<6, 1>(l.TotalWork, r.TotalWork);
  row.Pair<3, 2>(l.ReactionTime, r.ReactionTime);
  row.Flush();
}

// "%7.4f, %4.3f, %2.4f, %4.4f, %3.1f, %4.3f, %2.4f, %4.4f, %3.1f, %2.2f, %2.2f"
void AppendSampleRow(std::string& out, const TSample& s, const TFormatSettings& format) {
  RowText row(out, format.DecimalSeparator);
  row.Fixed<7, 4>(s.DateTime);
  row.Comma();
  row.Fixed<4, 3>(s.LeftForce);
  row.Comma();
  row.Fixed<2, 4>(s.LeftPosition);
  row.Comma();
  row.Fixed<4, 4>(s.LeftVelocity);
  row.Comma();
  row.Fixed<3, 1>(s.LeftPower);
  row.Comma();
  row.Fixed<4, 3>(s.RightForce);
  row.Comma();
  row.Fixed<2, 4>(s.RightPosition);
  row.Comma();
  row.Fixed<4, 4>(s.RightVelocity);
  row.Comma();
  row.Fixed<3, 1>(s.RightPower);
  row.Comma();
  row.Fixed<2, 2>(s.LeftAccel);
  row.Comma();
  row.Fixed<2, 2>(s.RightAccel);
  row.Flush();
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
