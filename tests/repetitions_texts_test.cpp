/*
 * Checks the wording of titles and notes, the marking of cells and the choice of a shared scale on
 * values built by hand, with no file repaired. Each test sets up its own units or values, lists
 * its cases in a local table and loops over them, so the tests share no state and can run in any
 * order. Units start from one common set, which a test then changes on one side to make the two
 * sides differ.
 */
#include "repetitions_texts.h"

#include <gtest/gtest.h>

#include <string>

namespace t310 {
namespace {

// The list has to follow the order of Quantity, since the tests overwrite single entries by that
// index. The loop takes each side by reference; a copy would leave the units blank.
FileUnits SampleUnits() {
  FileUnits units;
  for (auto& side : units.Units) side = {"N", "m", "m/s", "W", "m/s2"};
  return units;
}

TEST(RepetitionsTexts, TitlesWithTheFilesUnits) {
  FileUnits mixed = SampleUnits();
  mixed.Units[SideIndex(Side::Right)][static_cast<std::size_t>(Quantity::Power)] = "kW";
  // An empty unit must drop the brackets as well, giving "Position" and not "Position ()".
  mixed.Units[SideIndex(Side::Right)][static_cast<std::size_t>(Quantity::Position)] = "";
  const FileUnits none;

  EXPECT_EQ(WithUnit("Position", "m"), "Position (m)");
  EXPECT_EQ(WithUnit("Position", ""), "Position");
  const struct {
    Side side;
    int axis;
    // Held by reference, so every case sees the units as they are when the loop runs; changing
    // mixed after the table would alter all the cases that use it.
    const FileUnits& units;
    const char* title;
  } scales[] = {
      {Side::Left, 0, mixed, "Position (m)"}, {Side::Left, 1, mixed, "Power (W)"},
      {Side::Right, 0, mixed, "Position"},    {Side::Right, 1, mixed, "Power (kW)"},
      {Side::Left, 1, none, "Power"},
  };
  for (const auto& c : scales) EXPECT_EQ(ScaleTitle(c.side, c.axis, c.units), c.title);

  const struct {
    Side side;
    ReportField field;
    bool recomputed;
    const FileUnits& units;
    const char* title;
  } columns[] = {
      {Side::Left, ReportField::Power, false, mixed, "Left power (W)\nsource"},
      {Side::Right, ReportField::Power, true, mixed, "Right power (kW)\nrecomputed"},
      {Side::Right, ReportField::Position, false, mixed, "Right position\nsource"},
      {Side::Left, ReportField::Velocity, true, mixed, "Left velocity (m/s)\nrecomputed"},
      {Side::Left, ReportField::Force, false, mixed, "Left force (N)\nsource"},
      // Seconds from the first sample, with or without the file's units.
      {Side::Left, ReportField::Time, false, mixed, "Left time (s)\nsource"},
      {Side::Right, ReportField::Time, true, none, "Right time (s)\nrecomputed"},
      {Side::Left, ReportField::Power, false, none, "Left power\nsource"},
  };
  for (const auto& c : columns) {
    EXPECT_EQ(RepColumnTitle(c.side, c.field, c.recomputed, c.units), c.title);
  }
}

TEST(RepetitionsTexts, OnlyValuesAreMarked) {
  const struct {
    const char* name;
    // Source text, recomputed text and whether they differ. A "-" outweighs the flag: {"30.0",
    // "-", true} is changed, yet its recomputed cell is Missing while the source cell is Replaced.
    ReportValue value;
    CellMark source, recomputed;
  } cases[] = {
      {"unchanged", {"450.0", "450.0", false}, CellMark::Plain, CellMark::Plain},
      {"changed", {"500.0", "450.0", true}, CellMark::Replaced, CellMark::Recomputed},
      {"no row written", {"30.0", "-", true}, CellMark::Replaced, CellMark::Missing},
      {"no rep line", {"-", "70.0", true}, CellMark::Missing, CellMark::Recomputed},
      {"neither", {"-", "-", false}, CellMark::Missing, CellMark::Missing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SourceMark(c.value), c.source);
    EXPECT_EQ(RecomputedMark(c.value), c.recomputed);
  }
  // The second argument tells the recomputed column from the source one, and for a Missing cell it
  // decides which note applies.
  EXPECT_EQ(CellNote(CellMark::Missing, false), "No rep line for this rep in the source");
  EXPECT_EQ(CellNote(CellMark::Missing, true), "No row for this rep in the corrected file");
  EXPECT_EQ(CellNote(CellMark::Recomputed, true), "Changed by the repair");
  EXPECT_EQ(CellNote(CellMark::Replaced, false), "");
  EXPECT_EQ(CellNote(CellMark::Plain, true), "");
}

TEST(RepetitionsTexts, SidesShareAScaleOfOneUnit) {
  FileUnits mixed = SampleUnits();
  mixed.Units[SideIndex(Side::Right)][static_cast<std::size_t>(Quantity::Power)] = "kW";
  // Only the left side gets a unit here. A blank against "m" counts as different and prevents
  // sharing, while two blanks, as in none, count as equal and allow it.
  FileUnits oneSided;
  oneSided.Units[SideIndex(Side::Left)][static_cast<std::size_t>(Quantity::Position)] = "m";
  const FileUnits none;
  const struct {
    const char* name;
    const FileUnits& units;
    Quantity quantity;
    // Wins over matching units: position is in m on both sides, but with this set the scale is not
    // shared.
    bool eachSideOwn;
    bool shared;
  } cases[] = {
      {"one unit", mixed, Quantity::Position, false, true},
      {"asked for each side's own", mixed, Quantity::Position, true, false},
      {"W and kW", mixed, Quantity::Power, false, false},
      {"no units", none, Quantity::Power, false, true},
      {"a unit on one side only", oneSided, Quantity::Position, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SharedScale(c.units, c.quantity, c.eachSideOwn), c.shared);
  }
}

}  // namespace
}  // namespace t310
