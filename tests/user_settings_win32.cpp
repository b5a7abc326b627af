/*
 * Reads five of the user's locale values on construction, overwrites them through Set and writes
 * the saved ones back on destruction.
 */
#include <windows.h>

#include <string>

#include "user_settings.h"

namespace t310::test {
namespace {

constexpr int kItems = 5;
// The order must match the values array in Set, since one index picks both the type and its text.
constexpr LCTYPE kTypes[kItems] = {LOCALE_SDECIMAL, LOCALE_SLIST, LOCALE_SSHORTDATE, LOCALE_SDATE,
                                   LOCALE_STIME};

}  // namespace

// The user's locale values (what Control Panel changes) as they were.
struct ScopedUserSettings::Saved {
  std::wstring values[kItems];
};

ScopedUserSettings::ScopedUserSettings(const UserSettings& settings)
    : saved_(std::make_unique<Saved>()) {
  // Reading has to finish before Set below, or the destructor would put back the test's values.
  for (int i = 0; i < kItems; ++i) {
    wchar_t value[80] = {};
    saved_->values[i] =
        ::GetLocaleInfoW(LOCALE_USER_DEFAULT, kTypes[i], value, 80) > 0 ? value : L"";
  }
  Set(settings);
}

ScopedUserSettings::~ScopedUserSettings() {
  for (int i = 0; i < kItems; ++i) {
    // An empty entry, as left by a failed read, is not written back.
    if (!saved_->values[i].empty()) {
      ::SetLocaleInfoW(LOCALE_USER_DEFAULT, kTypes[i], saved_->values[i].c_str());
    }
  }
}

// Every locale is there on Windows.
bool ScopedUserSettings::Available() const {
  return true;
}

void ScopedUserSettings::Set(const UserSettings& settings) {
  const wchar_t* values[kItems] = {settings.decimal, settings.list, settings.shortDate,
                                   settings.dateSeparator, settings.timeSeparator};
  for (int i = 0; i < kItems; ++i) ::SetLocaleInfoW(LOCALE_USER_DEFAULT, kTypes[i], values[i]);
}

}  // namespace t310::test
