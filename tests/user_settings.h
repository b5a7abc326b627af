// Sets the user's regional settings for the length of a test and puts the old
// ones back afterwards: on POSIX systems through the locale variables, on
// Windows through the user's locale values (what Control Panel changes).
#pragma once

#include <memory>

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

// Sets settings at once and puts the user's own back when it goes. The
// platform's part is in user_settings_posix.cpp and user_settings_win32.cpp.
class ScopedUserSettings {
 public:
  explicit ScopedUserSettings(const UserSettings& settings);
  ~ScopedUserSettings();
  ScopedUserSettings(const ScopedUserSettings&) = delete;
  ScopedUserSettings& operator=(const ScopedUserSettings&) = delete;

  // Whether the settings' locale is there (a test skips itself when not).
  bool Available() const;
  void Set(const UserSettings& settings);

 private:
  struct Saved;  // what the platform puts back
  std::unique_ptr<Saved> saved_;
};

}  // namespace t310::test
