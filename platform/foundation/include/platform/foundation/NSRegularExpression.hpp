#pragma once
// Regular expressions with ICU's engine (the platform's engine, so patterns
// behave as they do there). Ranges are byte offsets into the UTF-8 text.
// An expression is safe to use from several threads.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/StringExtensions.hpp"

namespace platform {

/// One match: the whole range and the range of each capture group (empty
/// when the group did not take part).
struct TextCheckingResult {
    TextRange range;
    std::vector<std::optional<TextRange>> groups;  // groups[0] == range

    std::size_t numberOfRanges() const noexcept { return groups.size(); }
    std::optional<TextRange> rangeAt(std::size_t index) const {
        return index < groups.size() ? groups[index] : std::nullopt;
    }
};

class NSRegularExpression {
public:
    enum class Options : unsigned {
        none = 0,
        caseInsensitive = 1U << 0,
        allowCommentsAndWhitespace = 1U << 1,
        ignoreMetacharacters = 1U << 2,
        dotMatchesLineSeparators = 1U << 3,
        anchorsMatchLines = 1U << 4,
        useUnixLineSeparators = 1U << 5,
        useUnicodeWordBoundaries = 1U << 6,
    };

    /// `NSRegularExpression(pattern:options:)`; an invalid pattern throws
    /// platform::Error (NSCocoaErrorDomain 2048).
    explicit NSRegularExpression(std::string pattern, Options options = Options::none);
    ~NSRegularExpression();
    NSRegularExpression(const NSRegularExpression& other);
    NSRegularExpression& operator=(const NSRegularExpression& other);

    const std::string& pattern() const noexcept { return pattern_; }

    /// `matches(in:options:range:)`: every match in `range` (the whole text
    /// when absent), in order.
    std::vector<TextCheckingResult> matches(std::string_view text, std::optional<TextRange> range = {}) const;
    std::optional<TextCheckingResult> firstMatch(std::string_view text, std::optional<TextRange> range = {}) const;
    std::size_t numberOfMatches(std::string_view text, std::optional<TextRange> range = {}) const;
    /// `stringByReplacingMatches(in:options:range:withTemplate:)`; "$1" in the
    /// template is a capture group, "\\$" a dollar sign.
    std::string stringByReplacingMatches(std::string_view text, std::string_view replacementTemplate) const;
    /// Whether the whole text matches.
    bool matchesEntirely(std::string_view text) const;

    /// The pattern that matches `text` literally.
    static std::string escapedPattern(std::string_view text);

    struct Compiled;

private:
    std::string pattern_;
    Options options_;
    std::shared_ptr<const Compiled> compiled_;
};

constexpr NSRegularExpression::Options operator|(NSRegularExpression::Options a,
                                                 NSRegularExpression::Options b) noexcept {
    return static_cast<NSRegularExpression::Options>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

}  // namespace platform
