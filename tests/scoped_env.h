// Sets environment variables for the length of a test and puts the old values
// back afterwards. Every test runs in a process of its own (ctest), so what one
// test does to the environment cannot leak into another.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace t310::test {

// Platform (scoped_env_posix.cpp, scoped_env_win32.cpp): setting and
// removing a variable, and making the C library's time functions read TZ
// again.
void SetVariable(const std::string& name, const std::string& value);
void UnsetVariable(const std::string& name);
void ReadTimeZoneVariable();

// Whether the named POSIX locale is installed (scripts/install-deps generates
// the ones the tests use). Windows names its locales otherwise and has every
// one: there the answer is always yes.
bool LocaleInstalled(const char* name);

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
