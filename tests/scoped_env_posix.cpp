/*
 * Changes the process's environment and probes for locales through POSIX calls.
 */
#include <locale.h>
#include <stdlib.h>
#include <time.h>

#include "scoped_env.h"

namespace t310::test {

void SetVariable(const std::string& name, const std::string& value) {
  // The 1 replaces an existing value; 0 would keep it.
  setenv(name.c_str(), value.c_str(), 1);
}

void UnsetVariable(const std::string& name) {
  unsetenv(name.c_str());
}

void ReadTimeZoneVariable() {
  tzset();
}

bool LocaleInstalled(const char* name) {
  // Creating a locale object tests the name without switching the current locale.
  locale_t l = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(0));
  if (l == static_cast<locale_t>(0)) return false;
  freelocale(l);
  return true;
}

}  // namespace t310::test
