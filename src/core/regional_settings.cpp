#include "regional_settings.h"

#include <langinfo.h>
#include <locale.h>

#include <fstream>

namespace t310 {
namespace {

// A locale_t for one category, "C" when the named locale is not installed.
class CategoryLocale {
 public:
  CategoryLocale(int mask, const std::string& name) {
    handle_ = newlocale(mask, name.c_str(), static_cast<locale_t>(0));
    if (handle_ == static_cast<locale_t>(0)) {
      handle_ = newlocale(mask, "C", static_cast<locale_t>(0));
    }
  }
  ~CategoryLocale() {
    if (handle_ != static_cast<locale_t>(0)) freelocale(handle_);
  }
  CategoryLocale(const CategoryLocale&) = delete;
  CategoryLocale& operator=(const CategoryLocale&) = delete;

  std::string Item(nl_item item, const char* fallback) const {
    const char* text = handle_ != static_cast<locale_t>(0) ? nl_langinfo_l(item, handle_) : nullptr;
    return text != nullptr && *text != '\0' ? std::string(text) : std::string(fallback);
  }

 private:
  locale_t handle_;
};

bool IsAsciiPunct(char c) {
  return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') ||
         (c >= '{' && c <= '~');
}

std::string Trimmed(std::string value) {
  std::size_t begin = value.find_first_not_of(" \t\r");
  std::size_t end = value.find_last_not_of(" \t\r");
  if (begin == std::string::npos) return {};
  value = value.substr(begin, end + 1 - begin);
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return value;
}

}  // namespace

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

std::string SystemLocaleName(const std::vector<std::string>& configFiles) {
  for (const std::string& path : configFiles) {
    std::ifstream file(path);
    if (!file) continue;
    std::string all, numeric, lang, line;
    while (std::getline(file, line)) {
      std::size_t eq = line.find('=');
      if (eq == std::string::npos) continue;
      std::string key = Trimmed(line.substr(0, eq));
      if (key.rfind("export ", 0) == 0) key = Trimmed(key.substr(7));
      std::string value = Trimmed(line.substr(eq + 1));
      if (key == "LC_ALL") all = value;
      if (key == "LC_NUMERIC") numeric = value;
      if (key == "LANG") lang = value;
    }
    for (const std::string* name : {&all, &numeric, &lang}) {
      if (!name->empty()) return *name;
    }
  }
  return "C";
}

RegionalSettings RegionalSettingsFromLocales(const std::string& numericLocale,
                                             const std::string& timeLocale) {
  RegionalSettings s;
  CategoryLocale numeric(LC_NUMERIC_MASK, numericLocale);
  s.DecimalSeparator = numeric.Item(RADIXCHAR, ".");
  s.ListSeparator = ListSeparatorFor(s.DecimalSeparator);

  CategoryLocale time(LC_TIME_MASK, timeLocale);
  DateFormatParts date = SplitDateFormat(time.Item(D_FMT, "%m/%d/%y"));
  s.ShortDateFormat = date.ShortDateFormat;
  s.DateSeparator = date.DateSeparator;
  s.TimeSeparator = TimeSeparatorOf(time.Item(T_FMT, "%H:%M:%S"), time.Item(T_FMT_AMPM, ""));
  for (int i = 0; i < 12; ++i) {
    s.ShortMonthNames[i] = time.Item(ABMON_1 + i, s.ShortMonthNames[i].c_str());
    s.LongMonthNames[i] = time.Item(MON_1 + i, s.LongMonthNames[i].c_str());
  }
  for (int i = 0; i < 7; ++i) {
    s.ShortDayNames[i] = time.Item(ABDAY_1 + i, s.ShortDayNames[i].c_str());
    s.LongDayNames[i] = time.Item(DAY_1 + i, s.LongDayNames[i].c_str());
  }
  return s;
}

std::string SystemDecimalSeparator(const std::string& systemLocale) {
  CategoryLocale system(LC_NUMERIC_MASK, systemLocale.empty() ? SystemLocaleName() : systemLocale);
  return system.Item(RADIXCHAR, ".");
}

RegionalSettings CaptureRegionalSettings() {
  return RegionalSettingsFromLocales("", "");
}

}  // namespace t310
