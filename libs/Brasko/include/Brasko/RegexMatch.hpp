#pragma once
// A match of a regular expression (ICU syntax, the platform's regex engine)
// over UTF-8 text, and the whole-text match rule of the colour parsers.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brasko {

struct RegexMatch {
    /// Group 0 is the whole match; a group that took no part is absent.
    std::vector<std::optional<std::string>> groups;
};

/// Searches `text` with `pattern` (no options) over the range from 0 to the
/// text's length in characters, counted in UTF-16 units, and gives the first
/// match whose length in UTF-16 units equals that character count. For text
/// whose characters are each one UTF-16 unit this is a match covering the
/// whole text. An invalid pattern is a programming error and stops the
/// process.
std::optional<RegexMatch> wholeMatch(std::string_view pattern, std::string_view text);

}  // namespace brasko
