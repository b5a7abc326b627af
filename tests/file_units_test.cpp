/*
 * Checks how the units of a data file's quantities are found, from the Units field of its header
 * and from bracketed units in the data section's column header. The first test feeds header lines
 * and column text straight to UnitsFromHeader and compares ten answers a case, five quantities for
 * each side. The second writes a small file, repairs it, and asks UnitsOf for the units out of the
 * details the run filled in. An empty string stands for a unit that is not known.
 */
#include "file_units.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "recording_progress.h"
#include "repair_run.h"
#include "run_fixture.h"
#include "test_files.h"

namespace t310 {
namespace {

using Five = std::array<const char*, kQuantityCount>;  // force, position, velocity, power, accel

// The Units field sits in the fourth line with its five units in one blank-separated field, in the
// order of Five.
const std::vector<std::string> kSampleHeader = {
    "Key Number,1042,Name,Sample User", "Test Date,06/15/2020,Start Time,10:30:00",
    "Exercise,Bilateral Leg Press,Mode,Isotonic,Load,75 kg",
    "Sample Rate,50 Hz,Units,N m m/s W m/s2", "Rep #, L-R Peak PWR Pwr,, L-R Peak PWR Pos"};
// No column carries a bracketed unit, so a case using these columns gets its units from the header
// lines alone.
const char* const kPlainColumns =
    "DateTime, Left Force, Left Position, Left Velocity, Left Power, Right Force, Right Position, "
    "Right Velocity, Right Power, Left Accel, Right Accel";

// The other four lines hold no units, so a case's result depends on line4 and the columns. Commas
// inside line4 split it into fields, as in a real header line.
std::vector<std::string> HeaderWith(const std::string& line4) {
  return {"Key Number,1", "Test Date,06/15/2020", "Exercise,Squat", line4, "Rep #"};
}

// The two sides are listed separately because a column's unit counts for its own side only: over a
// Units field giving m and W, "Left Position (cm)" and "Right Pwr (kW)" make the left side cm and
// W, the right side m and kW.
TEST(FileUnits, FromTheHeader) {
  const struct {
    const char* name;
    std::vector<std::string> header;
    std::string columns;
    Five left, right;
  } cases[] = {
      {"a Units field, blank-separated",
       kSampleHeader,
       kPlainColumns,
       {"N", "m", "m/s", "W", "m/s2"},
       {"N", "m", "m/s", "W", "m/s2"}},
      {"one unit to a field; the field after them is no unit",
       HeaderWith("Units,N,m,m/s,W,m/s2,Load,75 kg"),
       kPlainColumns,
       {"N", "m", "m/s", "W", "m/s2"},
       {"N", "m", "m/s", "W", "m/s2"}},
      {"a named field after single units stops them",
       HeaderWith("UNITS:,lbf,in,in/s,W,Load 75 kg"),
       "",
       {"lbf", "in", "in/s", "W", ""},
       {"lbf", "in", "in/s", "W", ""}},
      {"four units: no acceleration unit",
       HeaderWith("Rate,100 Hz, units , N  m m/s  W "),
       "",
       {"N", "m", "m/s", "W", ""},
       {"N", "m", "m/s", "W", ""}},
      {"three units say too little",
       HeaderWith("Units,kg m s"),
       kPlainColumns,
       {"", "", "", "", ""},
       {"", "", "", "", ""}},
      {"an empty Units field",
       HeaderWith("Units,,N"),
       "",
       {"", "", "", "", ""},
       {"", "", "", "", ""}},
      {"a word that only contains Units",
       HeaderWith("Metric Units,N m m/s W m/s2"),
       "",
       {"", "", "", "", ""},
       {"", "", "", "", ""}},
      {"a unit too long or with a control character is none",
       HeaderWith("Units,N mmmmmmmmmmmmmmmmm m/s W m\x01s2"),
       "",
       {"N", "", "m/s", "W", ""},
       {"N", "", "m/s", "W", ""}},
      {"column names with units in brackets, each side its own",
       HeaderWith("Sample Rate,100 Hz"),
       "DateTime (s), Left Force (N), Left Position [mm], Left Velocity (mm/s), Left Power (W), "
       "Right Force (N), Right Position [mm], Right Velocity (mm/s), Right Power (kW),"
       "Left Accel (m/s2), Right Accel",
       {"N", "mm", "mm/s", "W", "m/s2"},
       {"N", "mm", "mm/s", "kW", ""}},
      {"a column's own unit wins over the Units field",
       kSampleHeader,
       "DateTime, Left Position (cm), Right Pwr (kW)",
       {"N", "cm", "m/s", "W", "m/s2"},
       {"N", "m", "m/s", "kW", "m/s2"}},
      {"columns that name no side or no quantity, or end past the bracket",
       HeaderWith(""),
       "Position (m), Left Right Power (W), Left Torque (Nm), Left Power (W) avg, Right Force ()",
       {"", "", "", "", ""},
       {"", "", "", "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FileUnits units = UnitsFromHeader(c.header, c.columns);
    for (Quantity q : kQuantities) {
      // The enumerator's value is the index into Five, so the order of Quantity must match the
      // order in which the expected units are written.
      const auto i = static_cast<std::size_t>(q);
      EXPECT_EQ(units.Of(Side::Left, q), c.left[i]) << "left " << i;
      EXPECT_EQ(units.Of(Side::Right, q), c.right[i]) << "right " << i;
    }
  }
}

// A run hands over the header lines and the data section's column header as
// it read them, and so the units of the file.
TEST(FileUnits, OfARepair) {
  test::TempDir dir;
  // Five header lines, then an empty line that ends the rep section with no rep lines, the column
  // header and one data line.
  test::WriteFile(dir / "run.csv",
                  "Key Number,7\r\nTwo\r\nThree\r\nRate,50 Hz,Units,N m m/s W m/s2\r\nRep #\r\n"
                  "\r\nDateTime, Left Power (kW)\r\n"
                  "1608336000.00, 1, 0.5, 1, 10, 1, 0.5, 1, 10\r\n");
  RepairEngine engine;
  test::RecordingProgress progress;
  RepairDetails d;
  // An assertion that stops the test, since the checks below need the details of a completed run.
  ASSERT_EQ(engine.ProcessFile(dir / "run.csv", EchoSettings{}, progress, &d).Outcome,
            RunOutcome::Done);
  // The lines come without their CR LF, and the empty line after "Rep #" is not among them.
  EXPECT_EQ(d.HeaderLines, (std::vector<std::string>{"Key Number,7", "Two", "Three",
                                                     "Rate,50 Hz,Units,N m m/s W m/s2", "Rep #"}));
  EXPECT_EQ(d.DataHeader, "DateTime, Left Power (kW)");
  const FileUnits units = UnitsOf(d);
  // The column's own kW replaces the W of the Units field.
  EXPECT_EQ(units.Of(Side::Left, Quantity::Power), "kW");
  // No right column names a unit, so the fourth unit of the field, W, stands.
  EXPECT_EQ(units.Of(Side::Right, Quantity::Power), "W");
  EXPECT_EQ(units.Of(Side::Right, Quantity::Position), "m");
}

}  // namespace
}  // namespace t310
