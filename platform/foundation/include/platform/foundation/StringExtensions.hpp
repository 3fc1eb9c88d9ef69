#pragma once
// The text operations the system uses on strings (the platform's String and
// NSString members), over ICU where Unicode rules matter. Strings are UTF-8;
// ranges are byte offsets into them.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/CharacterSet.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/Locale.hpp"

namespace platform {

enum class ComparisonResult : int { orderedAscending = -1, orderedSame = 0, orderedDescending = 1 };

enum class CompareOptions : unsigned {
    none = 0,
    caseInsensitive = 1,
    literal = 2,
    backwards = 4,
    anchored = 8,
    numeric = 64,
    forcedOrdering = 512,
};
constexpr CompareOptions operator|(CompareOptions a, CompareOptions b) noexcept {
    return static_cast<CompareOptions>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool contains(CompareOptions set, CompareOptions option) noexcept {
    return (static_cast<unsigned>(set) & static_cast<unsigned>(option)) != 0;
}

/// A range of bytes in a UTF-8 string.
struct TextRange {
    std::size_t location = 0;
    std::size_t length = 0;
    std::size_t end() const noexcept { return location + length; }
    friend bool operator==(const TextRange&, const TextRange&) = default;
};

/// `compare(_:options:)`: by Unicode scalars; `numeric` compares runs of
/// digits by value ("1.10" after "1.9"); `caseInsensitive` folds case;
/// `forcedOrdering` breaks ties of equivalent texts by their scalars.
ComparisonResult compare(std::string_view a, std::string_view b, CompareOptions options = CompareOptions::none);
/// The order of sorted keys in written JSON: numeric, case-insensitive, forced.
int compareForSortedKeys(std::string_view a, std::string_view b);

/// `range(of:options:)`: the first (or, with `backwards`, the last) match;
/// `caseInsensitive` folds case (full Unicode folding), `anchored` only
/// matches at the start (or the end with `backwards`).
std::optional<TextRange> rangeOf(std::string_view text, std::string_view search,
                                 CompareOptions options = CompareOptions::none);
bool contains(std::string_view text, std::string_view search);
/// `localizedCaseInsensitiveContains(_:)`.
bool containsCaseInsensitive(std::string_view text, std::string_view search);
/// `replacingOccurrences(of:with:)`; an empty search text changes nothing.
std::string replacingOccurrences(std::string_view text, std::string_view search, std::string_view replacement);

/// `trimmingCharacters(in:)`.
std::string trimmingCharacters(std::string_view text, const CharacterSet& set);
std::string trimmingWhitespacesAndNewlines(std::string_view text);
/// `components(separatedBy:)` with a text separator.
std::vector<std::string> componentsSeparatedBy(std::string_view text, std::string_view separator);

/// Full Unicode case mapping (ß -> SS upper-cased), root or given locale.
std::string lowercased(std::string_view text);
std::string uppercased(std::string_view text);
std::string lowercased(std::string_view text, const Locale& locale);
std::string uppercased(std::string_view text, const Locale& locale);
/// `capitalized`: the first character of every word upper-cased (title
/// case), the rest lower-cased; words are separated by white space and line
/// breaks only ("o'neil" -> "O'neil", "hello-world" -> "Hello-world").
std::string capitalized(std::string_view text);
std::string capitalized(std::string_view text, const Locale& locale);

/// NFC and NFD.
std::string precomposedStringWithCanonicalMapping(std::string_view text);
std::string decomposedStringWithCanonicalMapping(std::string_view text);
/// Equality under Unicode canonical equivalence ("é" == "e\u0301").
bool canonicallyEquivalent(std::string_view a, std::string_view b);
/// The order of texts: their NFC scalars compared one by one.
int compareCanonically(std::string_view a, std::string_view b);

/// Extended grapheme clusters (the characters of a text).
std::vector<std::string> graphemes(std::string_view text);
std::size_t characterCount(std::string_view text);
/// `Character.isNumber`: the scalar has a numeric value ("7", "½", "Ⅻ", "三").
bool isNumber(char32_t scalar);
/// Whether the first character of `text` is a number (false when empty).
bool firstCharacterIsNumber(std::string_view text);
/// The Unicode scalars of a text (invalid bytes become U+FFFD).
std::u32string unicodeScalars(std::string_view text);
/// Appends one scalar as UTF-8, and the text of a run of scalars.
void appendUTF8(std::string& out, char32_t scalar);
std::string stringFromScalars(std::u32string_view scalars);

// Percent encoding lives with the URL types (URLCharacterSet.hpp).

enum class StringEncoding { utf8, ascii };
/// `String(data:encoding:)`: nothing when the bytes are not in the encoding.
std::optional<std::string> stringFromData(const Data& data, StringEncoding encoding);
/// `data(using:)`: nothing when the text cannot be written in the encoding.
std::optional<Data> dataFromString(std::string_view text, StringEncoding encoding);

}  // namespace platform
