#include <stdlib.h>
#include <time.h>

#include "scoped_env.h"

namespace t310::test {

void SetVariable(const std::string& name, const std::string& value) {
  _putenv_s(name.c_str(), value.c_str());
}

// An empty value removes the variable.
void UnsetVariable(const std::string& name) {
  _putenv_s(name.c_str(), "");
}

void ReadTimeZoneVariable() {
  _tzset();
}

bool LocaleInstalled(const char*) {
  return true;
}

}  // namespace t310::test
