/*
 * Builds the titles, cell marks and notes that describe a repair's values, from the side, the
 * field and the file's units. Titles all go through WithUnit, while a cell's mark is chosen first
 * and its note then follows from the mark.
 */
#include "repetitions_texts.h"

#include <array>
#include <optional>

#include "messages.h"

namespace t310 {

namespace {

// Indexed by FieldIndex(), so the order here must match it.
constexpr std::array<std::string_view, kReportFieldCount> kFieldNames{"power", "position",
                                                                      "velocity", "force", "time"};

// The quantity of a report field; times have none of the file's.
std::optional<Quantity> QuantityOf(ReportField field) {
  switch (field) {
    case ReportField::Power:
      return Quantity::Power;
    case ReportField::Position:
      return Quantity::Position;
    case ReportField::Velocity:
      return Quantity::Velocity;
    case ReportField::Force:
      return Quantity::Force;
    case ReportField::Time:
      break;
  }
  return std::nullopt;
}

std::string_view SideName(Side side) {
  return side == Side::Left ? "Left" : "Right";
}

// Missing wins over changed: a value absent from the source but filled in by the repair is Missing
// in the source column and Recomputed in the other.
CellMark Mark(const std::string& text, bool changed, CellMark changedMark) {
  if (text == kReportMissing) return CellMark::Missing;
  return changed ? changedMark : CellMark::Plain;
}

}  // namespace

std::string WithUnit(std::string_view name, std::string_view unit) {
  std::string text(name);
  if (!unit.empty()) text.append(" (").append(unit).append(")");
  return text;
}

std::string ScaleTitle(Side side, int axis, const FileUnits& units) {
  const Quantity quantity = kScaleQuantities[axis == 1 ? 1 : 0];
  return WithUnit(quantity == Quantity::Position ? "Position" : "Power", units.Of(side, quantity));
}

// Left power in W gives "Left power (W)" with "source" or "recomputed" on a second line; a time is
// always in "s".
std::string RepColumnTitle(Side side, ReportField field, bool recomputed, const FileUnits& units) {
  const std::optional<Quantity> quantity = QuantityOf(field);
  const std::string name =
      std::string(SideName(side)).append(" ").append(kFieldNames[FieldIndex(field)]);
  return WithUnit(name, quantity ? std::string_view(units.Of(side, *quantity)) : "s")
      .append(recomputed ? "\nrecomputed" : "\nsource");
}

CellMark SourceMark(const ReportValue& value) {
  return Mark(value.Before, value.Changed, CellMark::Replaced);
}

CellMark RecomputedMark(const ReportValue& value) {
  return Mark(value.After, value.Changed, CellMark::Recomputed);
}

// Only a missing cell's note depends on the column; plain and replaced cells get an empty one.
std::string_view CellNote(CellMark mark, bool recomputed) {
  switch (mark) {
    case CellMark::Missing:
      return recomputed ? "No row for this rep in the corrected file"
                        : "No rep line for this rep in the source";
    case CellMark::Recomputed:
      return "Changed by the repair";
    case CellMark::Plain:
    case CellMark::Replaced:
      break;
  }
  return {};
}

// Sides with different units, such as W and kW, never share a scale, since equal heights would
// then mean different values.
bool SharedScale(const FileUnits& units, Quantity quantity, bool eachSideOwn) {
  return !eachSideOwn && units.Of(Side::Left, quantity) == units.Of(Side::Right, quantity);
}

}  // namespace t310
