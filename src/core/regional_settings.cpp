/*
 * Turns the date, time and separator texts of a platform's locale into RegionalSettings values,
 * without asking the platform itself. POSIX formats are scanned conversion by conversion through
 * ParseStrftimeConversion(), while Windows values enter through
 * RegionalSettingsFromWindowsValues(), which rewrites the date picture into the same strftime
 * style. Both ways meet in one convention: '/' in the date format marks the place of the
 * separator, which is kept apart from it. The functions share no state.
 */
#include "regional_settings.h"

#include <algorithm>

namespace t310 {
namespace {

bool IsAsciiPunct(char c) {
  return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') ||
         (c >= '{' && c <= '~');
}

}  // namespace

// Needs s[i] to be '%', which it does not check. The length is at least 1, so a scanner that adds
// it moves on even at a lone '%' ending the text. "%-d" gives length 3, flag '-' and letter 'd';
// "%Ey" gives length 3 and letter 'y'.
StrftimeConversion ParseStrftimeConversion(std::string_view s, std::size_t i) {
  StrftimeConversion c{0, '\0', '\0'};
  std::size_t j = i + 1;
  while (j < s.size() && std::string_view("-_0^#").find(s[j]) != std::string_view::npos) {
    c.flag = s[j++];
  }
  if (j < s.size() && (s[j] == 'E' || s[j] == 'O')) ++j;
  if (j < s.size()) {
    c.letter = s[j++];
  }
  c.length = j - i;
  return c;
}

std::string ListSeparatorFor(std::string_view decimalSeparator) {
  return decimalSeparator == "," ? ";" : ",";
}

// The first pass finds the separator, the second replaces it by '/' outside conversions:
// "%d.%m.%Y" becomes "%d/%m/%Y" with ".". Without a separator, as in "%D", the format is returned
// unchanged with "/".
DateFormatParts SplitDateFormat(std::string_view dFmt) {
  // The separator: the first punctuation byte that follows a conversion.
  char separator = '\0';
  bool afterConversion = false;
  for (std::size_t i = 0; i < dFmt.size() && separator == '\0';) {
    if (dFmt[i] == '%') {
      i += ParseStrftimeConversion(dFmt, i).length;
      afterConversion = true;
      continue;
    }
    if (afterConversion && IsAsciiPunct(dFmt[i])) separator = dFmt[i];
    ++i;
  }
  if (separator == '\0') return {std::string(dFmt), "/"};

  DateFormatParts parts{std::string(), std::string(1, separator)};
  for (std::size_t i = 0; i < dFmt.size();) {
    if (dFmt[i] == '%') {
      std::size_t n = ParseStrftimeConversion(dFmt, i).length;
      parts.ShortDateFormat.append(dFmt.substr(i, n));
      i += n;
      continue;
    }
    parts.ShortDateFormat.push_back(dFmt[i] == separator ? '/' : dFmt[i]);
    ++i;
  }
  return parts;
}

// Composite conversions are spelled out first, as "%T" hides the character after the hour. "%T"
// becomes "%H:%M:%S" and yields ":", while "%H.%M" yields ".".
std::string TimeSeparatorOf(std::string_view tFmt, std::string_view tFmtAmPm) {
  std::string expanded;
  for (std::size_t i = 0; i < tFmt.size();) {
    if (tFmt[i] != '%') {
      expanded.push_back(tFmt[i++]);
      continue;
    }
    StrftimeConversion c = ParseStrftimeConversion(tFmt, i);
    std::size_t n = c.length;
    char conversion = c.letter;
    if (conversion == 'T') {
      expanded.append("%H:%M:%S");
    } else if (conversion == 'R') {
      expanded.append("%H:%M");
    } else if (conversion == 'r') {
      expanded.append(tFmtAmPm.empty() ? std::string_view("%I:%M:%S %p") : tFmtAmPm);
    } else {
      expanded.append(tFmt.substr(i, n));
    }
    i += n;
  }
  for (std::size_t i = 0; i < expanded.size();) {
    if (expanded[i] != '%') {
      ++i;
      continue;
    }
    StrftimeConversion c = ParseStrftimeConversion(expanded, i);
    char conversion = c.letter;
    i += c.length;
    if (conversion == 'H' || conversion == 'I' || conversion == 'k' || conversion == 'l') {
      if (i < expanded.size() && IsAsciiPunct(expanded[i]) && expanded[i] != '%') {
        return std::string(1, expanded[i]);
      }
      break;
    }
  }
  return ":";
}

std::string FirstCharacter(std::string_view utf8) {
  if (utf8.empty()) return {};
  const auto lead = static_cast<unsigned char>(utf8[0]);
  // The lead byte tells the length: 0xC2 0xA0, a no-break space, gives n = 2. A sequence cut short
  // or with a wrong continuation byte yields its first byte alone.
  std::size_t n = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (n > utf8.size()) n = 1;
  for (std::size_t i = 1; i < n; ++i) {
    if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) return std::string(utf8.substr(0, 1));
  }
  return std::string(utf8.substr(0, n));
}

// "d.M.yyyy" with separator "." gives "%-d/%-m/%Y"; "d 'de' MMMM" gives "%-d de %B", since quoted
// letters are no fields.
std::string WindowsDatePictureToFormat(std::string_view picture, std::string_view dateSeparator) {
  // Conversions for runs of 1, 2, 3 and 4 or more of a field letter.
  auto field = [](char letter, std::size_t run) -> std::string_view {
    static constexpr std::string_view kDay[] = {"%-d", "%d", "%a", "%A"};
    static constexpr std::string_view kMonth[] = {"%-m", "%m", "%b", "%B"};
    static constexpr std::string_view kYear[] = {"%-y", "%y", "%Y", "%Y"};
    // Runs beyond four share the last entry: "yyyyy" gives index 3, "%Y".
    const std::size_t i = std::min<std::size_t>(run, 4) - 1;
    if (letter == 'd') return kDay[i];
    if (letter == 'M') return kMonth[i];
    if (letter == 'y') return kYear[i];
    return {};  // the era
  };
  auto literal = [](std::string& out, char c) {
    // A literal '%' is doubled, or the next reader would take it for a conversion.
    if (c == '%') out.push_back('%');
    out.push_back(c);
  };
  std::string out;
  for (std::size_t i = 0; i < picture.size();) {
    const char c = picture[i];
    if (c == 'd' || c == 'M' || c == 'y' || c == 'g') {
      std::size_t run = 1;
      while (i + run < picture.size() && picture[i + run] == c) ++run;
      out.append(field(c, run));
      i += run;
    } else if (c == '\'') {
      // 'text' as it stands, '' inside or outside for a quote.
      ++i;
      if (i < picture.size() && picture[i] == '\'') {
        out.push_back('\'');
        ++i;
        continue;
      }
      for (; i < picture.size(); ++i) {
        if (picture[i] != '\'') {
          literal(out, picture[i]);
        } else if (i + 1 < picture.size() && picture[i + 1] == '\'') {
          out.push_back('\'');
          ++i;
        } else {
          ++i;
          break;
        }
      }
    } else if (!dateSeparator.empty() && picture.substr(i, dateSeparator.size()) == dateSeparator) {
      // An empty separator must not get here: it would match everywhere and advance i by nothing.
      out.push_back('/');
      i += dateSeparator.size();
    } else {
      literal(out, c);
      ++i;
    }
  }
  return out;
}

RegionalSettings RegionalSettingsFromWindowsValues(const WindowsLocaleValues& v) {
  RegionalSettings s;
  if (std::string dec = FirstCharacter(v.DecimalSeparator); !dec.empty()) s.DecimalSeparator = dec;
  s.ListSeparator = FirstCharacter(v.ListSeparator);
  // Comes after the decimal separator is settled, as the fallback depends on it.
  if (s.ListSeparator.empty()) s.ListSeparator = ListSeparatorFor(s.DecimalSeparator);
  // Without a picture both date settings keep their defaults, even when a separator was given.
  if (!v.ShortDate.empty()) {
    const std::string separator = FirstCharacter(v.DateSeparator);
    if (!separator.empty()) {
      s.ShortDateFormat = WindowsDatePictureToFormat(v.ShortDate, separator);
      s.DateSeparator = separator;
    } else {
      // No separator given: the picture's own, as with a POSIX d_fmt.
      DateFormatParts parts = SplitDateFormat(WindowsDatePictureToFormat(v.ShortDate, ""));
      s.ShortDateFormat = parts.ShortDateFormat;
      s.DateSeparator = parts.DateSeparator;
    }
  }
  if (std::string time = FirstCharacter(v.TimeSeparator); !time.empty()) s.TimeSeparator = time;
  // Empty names leave the default in place. With shift 1, Monday's index 0 goes to 1 and Sunday's
  // 6 wraps to 0, as (6 + 1) % 7.
  auto names = [](auto& into, const auto& from, std::size_t shift) {
    for (std::size_t i = 0; i < from.size(); ++i) {
      if (!from[i].empty()) into[(i + shift) % into.size()] = from[i];
    }
  };
  names(s.ShortMonthNames, v.ShortMonthNames, 0);
  names(s.LongMonthNames, v.LongMonthNames, 0);
  // Windows counts the days from Monday, the settings from Sunday.
  names(s.ShortDayNames, v.ShortDayNames, 1);
  names(s.LongDayNames, v.LongDayNames, 1);
  return s;
}

}  // namespace t310
