/*
 * Offers string operations that count in user-visible characters (grapheme clusters) instead of
 * bytes. The subscript functions split the text into characters, check the requested position or
 * range against their number, and join the chosen ones again. Each comes in two flavours: the safe
 * one returns nullopt when out of bounds, the plain one stops with a fatal error. The remaining
 * helpers check email syntax, draw random text and swap ordinary and no-break spaces.
 */
#include "Brasko/StringHelpers.hpp"

#include <random>
#include <vector>

#include "platform/core/Fatal.hpp"
#include "platform/foundation/NSPredicate.hpp"
#include "platform/foundation/StringExtensions.hpp"

namespace brasko {
namespace {

constexpr const char* kOutOfBounds = "String index is out of bounds";
// U+00A0 written as its two UTF-8 bytes.
constexpr std::string_view kNoBreakSpace = "\xC2\xA0";

std::string joined(const std::vector<std::string>& characters, std::int64_t first, std::int64_t last) {
    std::string result;
    for (std::int64_t i = first; i < last; ++i) result += characters[static_cast<std::size_t>(i)];
    return result;
}

struct CharacterSpan {
    std::int64_t first;
    std::int64_t last;  // excluded
};

// Reduces the five range forms to one half-open span, or nullopt if the range doesn't fit. With
// five characters, closed 1 to 3 becomes {1, 4}. The forms that use just one bound ignore the
// other.
std::optional<CharacterSpan> resolve(SubstringForm form, std::int64_t lower, std::int64_t upper,
                                     std::int64_t count, bool safe) {
    switch (form) {
        case SubstringForm::halfOpen:
            // Equal bounds are allowed and give an empty text, even at the end position.
            if (lower < 0 || upper > count || lower > upper) return std::nullopt;
            return CharacterSpan{lower, upper};
        case SubstringForm::closed:
            // An included upper bound must name an existing character, so it has to stay below
            // count; this also keeps upper + 1 from overflowing.
            if (lower < 0 || upper >= count || lower > upper) return std::nullopt;
            return CharacterSpan{lower, upper + 1};
        case SubstringForm::from:
            // The plain form accepts the end position (the empty text); the
            // safe form does not.
            if (lower < 0 || (safe ? lower >= count : lower > count)) return std::nullopt;
            return CharacterSpan{lower, count};
        case SubstringForm::through:
            if (upper < 0 || upper >= count) return std::nullopt;
            return CharacterSpan{0, upper + 1};
        case SubstringForm::upTo:
            if (upper < 0 || upper > count) return std::nullopt;
            return CharacterSpan{0, upper};
    }
    return std::nullopt;
}

}  // namespace

bool isValidEmail(std::string_view text) {
    // Built on the first call and reused afterwards. MATCHES compares the whole text, so the
    // pattern needs no anchors.
    static const platform::NSPredicate predicate(
        "SELF MATCHES %@", "[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,64}");
    return predicate.evaluate(text);
}

// Draws each character independently from the alphabet; one that appears twice there is twice as
// likely. A length of zero returns before the alphabet is looked at, so an empty alphabet is fatal
// only for a positive length.
std::string random(std::int64_t length, std::string_view alphabet) {
    if (length < 0) platform::fatalError("Range requires lowerBound <= upperBound");
    if (length == 0) return {};
    const std::vector<std::string> characters = platform::graphemes(alphabet);
    const std::size_t count = characters.size();
    if (count == 0) platform::fatalError("Unexpectedly found nil while unwrapping an Optional value");

    thread_local std::random_device source;
    // Both limits are included, hence count - 1. With a count of zero this would wrap around to a
    // huge number, which the check above rules out.
    std::uniform_int_distribution<std::size_t> pick(0, count - 1);  // unbiased bounded draw
    std::string result;
    for (std::int64_t i = 0; i < length; ++i) {
        result += characters[pick(source)];
    }
    return result;
}

std::string randomDigits(std::int64_t length) { return random(length, "0123456789"); }

std::int64_t characterCount(std::string_view text) {
    return static_cast<std::int64_t>(platform::characterCount(text));
}

// Negative indices count from the end: in "abc", -1 becomes 3 - 1 = 2 and gives "c", -3 gives "a",
// and -4 is out of bounds.
std::optional<std::string> safeCharacterAt(std::string_view text, std::int64_t i) {
    const std::vector<std::string> characters = platform::graphemes(text);
    const auto count = static_cast<std::int64_t>(characters.size());
    if (i < -count || i >= count) return std::nullopt;
    return characters[static_cast<std::size_t>(i < 0 ? count + i : i)];
}

std::string characterAt(std::string_view text, std::int64_t i) {
    auto character = safeCharacterAt(text, i);
    if (!character) platform::fatalError(kOutOfBounds);
    return std::move(*character);
}

std::optional<std::string> safeSubstring(std::string_view text, SubstringForm form,
                                         std::int64_t lower, std::int64_t upper) {
    const std::vector<std::string> characters = platform::graphemes(text);
    const auto span = resolve(form, lower, upper, static_cast<std::int64_t>(characters.size()), true);
    if (!span) return std::nullopt;
    return joined(characters, span->first, span->last);
}

// Differs from safeSubstring in more than the failure: for "abc" and the form from with lower 3,
// this returns an empty text while the safe version returns nullopt.
std::string substring(std::string_view text, SubstringForm form, std::int64_t lower,
                      std::int64_t upper) {
    const std::vector<std::string> characters = platform::graphemes(text);
    const auto span = resolve(form, lower, upper, static_cast<std::int64_t>(characters.size()), false);
    if (!span) platform::fatalError(kOutOfBounds);
    return joined(characters, span->first, span->last);
}

std::string withNonBreakingSpaces(std::string_view text) {
    return platform::replacingOccurrences(text, " ", kNoBreakSpace);
}

// Converts every no-break space, including those that were in the text before
// withNonBreakingSpaces ran, so the pair doesn't restore a mixed text.
std::string withBreakingSpaces(std::string_view text) {
    return platform::replacingOccurrences(text, kNoBreakSpace, " ");
}

bool isNilOrEmpty(const std::optional<std::string>& text) { return !text || text->empty(); }

}  // namespace brasko
