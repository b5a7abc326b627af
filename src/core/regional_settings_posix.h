// What the POSIX regional settings add to regional_settings.h.
#pragma once

#include <string>
#include <vector>

namespace t310 {

// The system default locale's name for numbers as the first of the files that
// names one says ("C" when none does).
std::string SystemLocaleName(const std::vector<std::string>& configFiles = {"/etc/default/locale",
                                                                            "/etc/locale.conf"});

}  // namespace t310
