// MatchesRegex and ContainsRegex with one syntax (ECMAScript, std::regex) on
// every platform: GoogleTest's own fall back on Windows to a small syntax
// without bracket expressions.
#pragma once

#include <gmock/gmock.h>

#include <ostream>
#include <regex>
#include <string>
#include <string_view>

namespace t310::test {

// MakePolymorphicMatcher requires these three const methods, and because MatchAndExplain is a
// template, one matcher serves every text type that converts to string_view.
class RegexMatcher {
 public:
  RegexMatcher(std::string pattern, bool whole) : pattern_(std::move(pattern)), whole_(whole) {}

  template <typename Text>
  bool MatchAndExplain(const Text& text, ::testing::MatchResultListener*) const {
    // Text may be a std::string, a string_view or a non-null C string; a null pointer has no
    // length to measure.
    const std::string s{std::string_view(text)};
    // The pattern is compiled on each match, so a malformed one throws std::regex_error here and
    // not when the matcher is built.
    const std::regex re(pattern_);
    // For "abbc", the pattern "b+" is found by the search but fails as a whole match.
    return whole_ ? std::regex_match(s, re) : std::regex_search(s, re);
  }
  void DescribeTo(std::ostream* os) const {
    *os << (whole_ ? "matches" : "contains") << " regular expression "
        << ::testing::PrintToString(pattern_);
  }
  void DescribeNegationTo(std::ostream* os) const {
    *os << "doesn't " << (whole_ ? "match" : "contain") << " regular expression "
        << ::testing::PrintToString(pattern_);
  }

 private:
  std::string pattern_;
  bool whole_;
};

inline ::testing::PolymorphicMatcher<RegexMatcher> MatchesRegex(const std::string& pattern) {
  return ::testing::MakePolymorphicMatcher(RegexMatcher(pattern, true));
}

inline ::testing::PolymorphicMatcher<RegexMatcher> ContainsRegex(const std::string& pattern) {
  return ::testing::MakePolymorphicMatcher(RegexMatcher(pattern, false));
}

}  // namespace t310::test
