/*
 * Turns the header text of a source file into a table of unit strings, one per side and quantity.
 * Header lines are cut at commas, and the first one with a usable units list fills both sides; the
 * column names are read afterwards, so a bracketed unit there overwrites that entry. The helpers
 * pass views into the caller's text, and only Unit makes the owned copies that the result keeps.
 */
#include "file_units.h"

#include <algorithm>
#include <optional>

#include "repair_run.h"

namespace t310 {

namespace {

constexpr std::size_t kMaxUnitLength = 16;

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Folds only A to Z, so matching doesn't depend on the locale and UTF-8 bytes pass through
// unchanged.
char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string Lowered(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), Lower);
  return lower;
}

// Empty fields are kept, so positions stay true: "a,,b" gives three fields and an empty line gives
// one. Quotes have no special meaning.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    const std::size_t comma = line.find(',');
    fields.push_back(Trimmed(line.substr(0, comma)));
    if (comma == std::string_view::npos) return fields;
    line.remove_prefix(comma + 1);
  }
}

std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  while (!(text = Trimmed(text)).empty()) {
    const auto end = std::find_if(text.begin(), text.end(), IsBlank);
    const auto length = static_cast<std::size_t>(end - text.begin());
    words.push_back(text.substr(0, length));
    text.remove_prefix(length);
  }
  return words;
}

std::optional<std::string> Unit(std::string_view text) {
  text = Trimmed(text);
  if (text.empty() || text.size() > kMaxUnitLength) return std::nullopt;
  const bool control = std::any_of(text.begin(), text.end(), [](char c) {
    // Where char is signed, a UTF-8 byte such as 0xC2 would be negative and count as below 0x20
    // without this cast.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
  if (control) return std::nullopt;
  return std::string(text);
}

// The units after a "Units" field of fields, or none.
std::vector<std::string_view> UnitsField(const std::vector<std::string_view>& fields) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const std::string name = Lowered(fields[i]);
    if (name != "units" && name != "units:") continue;
    std::vector<std::string_view> units;
    if (i + 1 < fields.size()) units = Words(fields[i + 1]);
    if (units.size() == 1) {
      // One unit to a field: the fields that follow while each holds one word.
      for (std::size_t j = i + 2; j < fields.size() && units.size() < std::size(kQuantities); ++j) {
        const std::vector<std::string_view> words = Words(fields[j]);
        // An empty field ends the list too: "Units,N,m,,W" yields two units, which the caller then
        // passes over as too few.
        if (words.size() != 1) break;
        units.push_back(words[0]);
      }
    }
    return units;
  }
  return {};
}

// The side and quantity a column's name (without its unit) says.
std::optional<std::pair<Side, Quantity>> ColumnOf(std::string_view name) {
  const std::string lower = Lowered(name);
  auto has = [&lower](std::string_view word) { return lower.find(word) != std::string::npos; };
  const bool left = has("left");
  const bool right = has("right");
  // A name with both words or neither can't be put on one side.
  if (left == right) return std::nullopt;
  const Side side = left ? Side::Left : Side::Right;
  // The first match wins, so a name holding both "force" and "pos" counts as force.
  if (has("accel")) return std::pair{side, Quantity::Accel};
  if (has("force")) return std::pair{side, Quantity::Force};
  if (has("pos")) return std::pair{side, Quantity::Position};
  if (has("vel")) return std::pair{side, Quantity::Velocity};
  if (has("power") || has("pwr")) return std::pair{side, Quantity::Power};
  return std::nullopt;
}

// A column name's unit in brackets at its end, and the name before it.
std::optional<std::pair<std::string_view, std::string_view>> NameAndUnit(std::string_view field) {
  if (field.empty()) return std::nullopt;
  const char close = field.back();
  const char open = close == ')' ? '(' : close == ']' ? '[' : '\0';
  if (open == '\0') return std::nullopt;
  // The last opening bracket counts: "Left Power (avg) (W)" gives "W". It lies before the closing
  // one, so the length below can't wrap; for "Left Power (W)" it is 14 - 11 - 2 = 1.
  const std::size_t at = field.rfind(open);
  if (at == std::string_view::npos) return std::nullopt;
  return std::pair{field.substr(0, at), field.substr(at + 1, field.size() - at - 2)};
}

}  // namespace

FileUnits UnitsFromHeader(const std::vector<std::string>& headerLines,
                          std::string_view dataHeader) {
  FileUnits units;
  for (const std::string& line : headerLines) {
    const std::vector<std::string_view> given = UnitsField(Fields(line));
    if (given.size() < 4) continue;
    for (std::size_t q = 0; q < given.size() && q < std::size(kQuantities); ++q) {
      const std::optional<std::string> unit = Unit(given[q]);
      // A rejected unit leaves its own entry empty without shifting the later ones.
      for (auto& side : units.Units) side[q] = unit.value_or("");
    }
    break;
  }
  for (std::string_view field : Fields(dataHeader)) {
    const auto nameAndUnit = NameAndUnit(field);
    if (!nameAndUnit) continue;
    const auto column = ColumnOf(nameAndUnit->first);
    const std::optional<std::string> unit = Unit(nameAndUnit->second);
    if (!column || !unit) continue;
    // Of two columns for the same side and quantity, the later one stands.
    units.Units[SideIndex(column->first)][static_cast<std::size_t>(column->second)] = *unit;
  }
  return units;
}

// Parses afresh on each call; the result owns its strings and may outlive details.
FileUnits UnitsOf(const RepairDetails& details) {
  return UnitsFromHeader(details.HeaderLines, details.DataHeader);
}

}  // namespace t310
