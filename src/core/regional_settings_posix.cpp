// The regional settings from the POSIX locale system.
#include "regional_settings_posix.h"
#include "regional_settings.h"

#include <langinfo.h>
#include <locale.h>

#include <fstream>

namespace t310 {
namespace {

// A locale_t for one category, "C" when the named locale is not installed.
class CategoryLocale {
 public:
  // An empty name makes newlocale() read the environment; categories outside mask come from the
  // "C" locale.
  CategoryLocale(int mask, const std::string& name) {
    handle_ = newlocale(mask, name.c_str(), static_cast<locale_t>(0));
    if (handle_ == static_cast<locale_t>(0)) {
      handle_ = newlocale(mask, "C", static_cast<locale_t>(0));
    }
  }
  ~CategoryLocale() {
    if (handle_ != static_cast<locale_t>(0)) freelocale(handle_);
  }
  // A copy would free the same handle twice.
  CategoryLocale(const CategoryLocale&) = delete;
  CategoryLocale& operator=(const CategoryLocale&) = delete;

  // Returns a copy, so the text outlives the locale object it came from. An item that is empty
  // counts as missing and gives fallback.
  std::string Item(nl_item item, const char* fallback) const {
    const char* text = handle_ != static_cast<locale_t>(0) ? nl_langinfo_l(item, handle_) : nullptr;
    return text != nullptr && *text != '\0' ? std::string(text) : std::string(fallback);
  }

 private:
  locale_t handle_;
};

std::string Trimmed(std::string value) {
  std::size_t begin = value.find_first_not_of(" \t\r");
  std::size_t end = value.find_last_not_of(" \t\r");
  if (begin == std::string::npos) return {};
  value = value.substr(begin, end + 1 - begin);
  // Strips one pair of equal quotes; the size test keeps a lone quote character from counting as
  // both ends.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return value;
}

}  // namespace

std::string SystemLocaleName(const std::vector<std::string>& configFiles) {
  for (const std::string& path : configFiles) {
    std::ifstream file(path);
    if (!file) continue;
    // Fresh for each file, so settings of two files never mix; within a file the last assignment
    // of a key wins.
    std::string all, numeric, lang, line;
    while (std::getline(file, line)) {
      std::size_t eq = line.find('=');
      if (eq == std::string::npos) continue;
      std::string key = Trimmed(line.substr(0, eq));
      // Covers shell-style lines such as export LANG=C; the prefix has 7 characters.
      if (key.rfind("export ", 0) == 0) key = Trimmed(key.substr(7));
      std::string value = Trimmed(line.substr(eq + 1));
      if (key == "LC_ALL") all = value;
      if (key == "LC_NUMERIC") numeric = value;
      if (key == "LANG") lang = value;
    }
    // LC_ALL outranks LC_NUMERIC, which outranks LANG; if all are empty, the next file is tried.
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
    // The default name is the fallback, and Item() has built its result before the assignment
    // replaces that default.
    s.ShortMonthNames[i] = time.Item(ABMON_1 + i, s.ShortMonthNames[i].c_str());
    s.LongMonthNames[i] = time.Item(MON_1 + i, s.LongMonthNames[i].c_str());
  }
  // ABDAY_1 and DAY_1 are Sunday, the order of the settings, so no shift is needed here.
  for (int i = 0; i < 7; ++i) {
    s.ShortDayNames[i] = time.Item(ABDAY_1 + i, s.ShortDayNames[i].c_str());
    s.LongDayNames[i] = time.Item(DAY_1 + i, s.LongDayNames[i].c_str());
  }
  return s;
}

std::string SystemDecimalSeparator(const std::string& systemLocale) {
  // SystemLocaleName() returns at least "C"; an empty name passed on would select the user's
  // locale instead of the system's.
  CategoryLocale system(LC_NUMERIC_MASK, systemLocale.empty() ? SystemLocaleName() : systemLocale);
  return system.Item(RADIXCHAR, ".");
}

RegionalSettings CaptureRegionalSettings() {
  return RegionalSettingsFromLocales("", "");
}

}  // namespace t310
