/*
 * Holds one LC_ALL override for the object's lifetime and rechecks the locale's availability
 * whenever it changes.
 */
#include <string>

#include "scoped_env.h"
#include "user_settings.h"

namespace t310::test {

// The settings go through LC_ALL.
struct ScopedUserSettings::Saved {
  ScopedEnv env;
  bool available = true;
};

ScopedUserSettings::ScopedUserSettings(const UserSettings& settings)
    : saved_(std::make_unique<Saved>()) {
  Set(settings);
}

// Defined here, where Saved is complete, because unique_ptr must delete it.
ScopedUserSettings::~ScopedUserSettings() = default;

bool ScopedUserSettings::Available() const {
  return saved_->available;
}

void ScopedUserSettings::Set(const UserSettings& settings) {
  saved_->env.Set("LC_ALL", settings.posixLocale);
  // "C" counts as available without a lookup.
  saved_->available =
      std::string(settings.posixLocale) == "C" || LocaleInstalled(settings.posixLocale);
}

}  // namespace t310::test
