// The regional settings from the Windows locale system.
#include <windows.h>

#include "regional_settings.h"
#include "wide_text_win32.h"

namespace t310 {
namespace {

// The named locale's value of item as UTF-8; "" when the query fails. A null
// name is the user's locale with the user's own changes to it.
std::string LocaleValue(const wchar_t* locale, LCTYPE item) {
  wchar_t buf[128];
  const int n = ::GetLocaleInfoEx(locale, item, buf, static_cast<int>(sizeof buf / sizeof buf[0]));
  if (n <= 1) return {};
  return Utf8FromWide(std::wstring_view(buf, static_cast<std::size_t>(n - 1)));
}

// The locale name as Windows takes it: null for "the user's".
class LocaleName {
 public:
  explicit LocaleName(const std::string& name) { valid_ = WideFromUtf8(name, &wide_); }
  const wchar_t* get() const { return wide_.empty() || !valid_ ? nullptr : wide_.c_str(); }

 private:
  std::wstring wide_;
  bool valid_ = false;
};

WindowsLocaleValues ValuesOf(const wchar_t* numeric, const wchar_t* time) {
  WindowsLocaleValues v;
  v.DecimalSeparator = LocaleValue(numeric, LOCALE_SDECIMAL);
  v.ListSeparator = LocaleValue(numeric, LOCALE_SLIST);
  v.ShortDate = LocaleValue(time, LOCALE_SSHORTDATE);
  v.DateSeparator = LocaleValue(time, LOCALE_SDATE);
  v.TimeSeparator = LocaleValue(time, LOCALE_STIME);
  for (int i = 0; i < 12; ++i) {
    v.ShortMonthNames[i] = LocaleValue(time, LOCALE_SABBREVMONTHNAME1 + i);
    v.LongMonthNames[i] = LocaleValue(time, LOCALE_SMONTHNAME1 + i);
  }
  for (int i = 0; i < 7; ++i) {
    v.ShortDayNames[i] = LocaleValue(time, LOCALE_SABBREVDAYNAME1 + i);
    v.LongDayNames[i] = LocaleValue(time, LOCALE_SDAYNAME1 + i);
  }
  return v;
}

}  // namespace

RegionalSettings RegionalSettingsFromLocales(const std::string& numericLocale,
                                             const std::string& timeLocale) {
  const LocaleName numeric(numericLocale);
  const LocaleName time(timeLocale);
  return RegionalSettingsFromWindowsValues(ValuesOf(numeric.get(), time.get()));
}

RegionalSettings CaptureRegionalSettings() {
  return RegionalSettingsFromWindowsValues(ValuesOf(nullptr, nullptr));
}

std::string SystemDecimalSeparator(const std::string& systemLocale) {
  std::string separator;
  if (!systemLocale.empty()) {
    separator = LocaleValue(LocaleName(systemLocale).get(), LOCALE_SDECIMAL);
  } else {
    // By its name: LOCALE_NAME_SYSTEM_DEFAULT itself is not understood
    // everywhere (Wine answers it with an error).
    wchar_t name[LOCALE_NAME_MAX_LENGTH];
    if (::GetSystemDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH) > 0) {
      separator = LocaleValue(name, LOCALE_SDECIMAL);
    }
  }
  separator = FirstCharacter(separator);
  return separator.empty() ? std::string(".") : separator;
}

}  // namespace t310
