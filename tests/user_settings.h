// Sets the user's regional settings for the length of a test and puts the old
// ones back afterwards: on POSIX systems through the locale variables, on
// Windows through the user's locale values (what Control Panel changes).
#pragma once

#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include "scoped_env.h"
#endif

namespace t310::test {

// One set of user settings, in both platforms' terms.
struct UserSettings {
  const char* posixLocale;
  const wchar_t* decimal;
  const wchar_t* list;
  const wchar_t* shortDate;
  const wchar_t* dateSeparator;
  const wchar_t* timeSeparator;
};

// What the C locale gives on POSIX systems: the window tests' expectations
// assume these.
inline constexpr UserSettings kCLikeSettings{"C", L".", L",", L"M/d/yy", L"/", L":"};
// German: decimal comma, ';' between list items, day first.
inline constexpr UserSettings kGermanSettings{"de_DE.UTF-8", L",", L";", L"dd.MM.yyyy", L".", L":"};

#ifdef _WIN32
class ScopedUserSettings {
 public:
  explicit ScopedUserSettings(const UserSettings& settings) {
    for (int i = 0; i < kItems; ++i) {
      wchar_t value[80] = {};
      saved_[i] = ::GetLocaleInfoW(LOCALE_USER_DEFAULT, kTypes[i], value, 80) > 0 ? value : L"";
    }
    Set(settings);
  }
  ~ScopedUserSettings() {
    for (int i = 0; i < kItems; ++i) {
      if (!saved_[i].empty()) ::SetLocaleInfoW(LOCALE_USER_DEFAULT, kTypes[i], saved_[i].c_str());
    }
  }
  ScopedUserSettings(const ScopedUserSettings&) = delete;
  ScopedUserSettings& operator=(const ScopedUserSettings&) = delete;

  // Every locale is there on Windows.
  bool Available() const { return true; }
  void Set(const UserSettings& settings) {
    const wchar_t* values[kItems] = {settings.decimal, settings.list, settings.shortDate,
                                     settings.dateSeparator, settings.timeSeparator};
    for (int i = 0; i < kItems; ++i) ::SetLocaleInfoW(LOCALE_USER_DEFAULT, kTypes[i], values[i]);
  }

 private:
  static constexpr int kItems = 5;
  static constexpr LCTYPE kTypes[kItems] = {LOCALE_SDECIMAL, LOCALE_SLIST, LOCALE_SSHORTDATE,
                                            LOCALE_SDATE, LOCALE_STIME};
  std::wstring saved_[kItems];
};
#else
class ScopedUserSettings {
 public:
  explicit ScopedUserSettings(const UserSettings& settings) { Set(settings); }
  // Whether the locale is installed (a test skips itself when not).
  bool Available() const { return available_; }
  void Set(const UserSettings& settings) {
    env_.Set("LC_ALL", settings.posixLocale);
    available_ = std::string(settings.posixLocale) == "C" || LocaleInstalled(settings.posixLocale);
  }

 private:
  ScopedEnv env_;
  bool available_ = true;
};
#endif

}  // namespace t310::test
