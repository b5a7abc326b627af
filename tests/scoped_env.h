// Sets environment variables for the length of a test and puts the old values
// back afterwards. Every test runs in a process of its own (ctest), so what one
// test does to the environment cannot leak into another.
#pragma once

#include <locale.h>
#include <stdlib.h>
#include <time.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace t310::test {

// Platform: setting and removing a variable, making the C library's time
// functions read TZ again and, on POSIX systems, whether a locale is
// installed.
#ifdef _WIN32
inline void SetVariable(const std::string& name, const std::string& value) {
  _putenv_s(name.c_str(), value.c_str());
}
// An empty value removes the variable.
inline void UnsetVariable(const std::string& name) {
  _putenv_s(name.c_str(), "");
}
inline void ReadTimeZoneVariable() {
  _tzset();
}
#else
inline void SetVariable(const std::string& name, const std::string& value) {
  setenv(name.c_str(), value.c_str(), 1);
}
inline void UnsetVariable(const std::string& name) {
  unsetenv(name.c_str());
}
inline void ReadTimeZoneVariable() {
  tzset();
}

// Whether the named POSIX locale is installed (scripts/install-deps generates
// the ones the tests use).
inline bool LocaleInstalled(const char* name) {
  locale_t l = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(0));
  if (l == static_cast<locale_t>(0)) return false;
  freelocale(l);
  return true;
}
#endif

class ScopedEnv {
 public:
  ScopedEnv() = default;
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        SetVariable(it->first, *it->second);
      } else {
        UnsetVariable(it->first);
      }
    }
    ReadTimeZoneVariable();
  }

  ScopedEnv& Set(const std::string& name, const std::string& value) {
    Save(name);
    SetVariable(name, value);
    ReadTimeZoneVariable();
    return *this;
  }
  ScopedEnv& Unset(const std::string& name) {
    Save(name);
    UnsetVariable(name);
    ReadTimeZoneVariable();
    return *this;
  }

 private:
  void Save(const std::string& name) {
    const char* old = std::getenv(name.c_str());
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace t310::test
