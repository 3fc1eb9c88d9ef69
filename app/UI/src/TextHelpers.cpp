/*
 * Offers small text helpers for blank checks, normalising and digit masks.
 */
#include "QuorvoUI/TextHelpers.hpp"

#include <string>

#include "platform/foundation/CharacterSet.hpp"
#include "platform/foundation/StringExtensions.hpp"

namespace quorvo::ui {

bool isEmptyOrWhitespace(std::string_view text) { return platform::trimmingWhitespacesAndNewlines(text).empty(); }

std::string alphanumericLowercased(std::string_view text) {
    const platform::CharacterSet alphanumerics = platform::CharacterSet::alphanumerics();
    std::u32string kept;
    for (char32_t c : platform::unicodeScalars(text)) {
        if (alphanumerics.contains(c)) kept += c;
    }
    return platform::lowercased(platform::stringFromScalars(kept));
}

// Keeps only ASCII digits, then inserts the mask's other characters at their positions. With mask
// "(###) ###" and placeholder '#', "12345" becomes "(123) 45", while "123" gives "(123", since the
// loop ends with the digits. Digits beyond the mask's length are kept.
std::string applyingDigitMask(std::string_view text, std::string_view mask, char32_t placeholder) {
    std::u32string result;
    for (char c : text) {
        if (c >= '0' && c <= '9') result += static_cast<char32_t>(c);
    }
    const std::u32string maskScalars = platform::unicodeScalars(mask);
    for (std::size_t i = 0; i < result.size() && i < maskScalars.size(); ++i) {
        if (maskScalars[i] != placeholder) result.insert(result.begin() + static_cast<std::ptrdiff_t>(i), maskScalars[i]);
    }
    return platform::stringFromScalars(result);
}

// The static string lets callers keep the reference for as long as the program runs.
const std::string& emptyText() {
    static const std::string empty;
    return empty;
}

}  // namespace quorvo::ui
