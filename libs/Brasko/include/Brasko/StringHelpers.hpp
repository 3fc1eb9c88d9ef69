#pragma once
// Text helpers over UTF-8 text. Positions count characters (extended
// grapheme clusters), not bytes. The plain character and substring accessors
// stop the process for a position outside the text; the safe forms give none.
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Brasko/ClosedRange.hpp"
#include "Brasko/PartialRangeFrom.hpp"
#include "Brasko/PartialRangeThrough.hpp"
#include "Brasko/PartialRangeUpTo.hpp"
#include "Brasko/Range.hpp"

namespace brasko {

/// The whole text matches "[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,64}"
/// (no trimming first).
bool isValidEmail(std::string_view text);

/// `length` characters, each drawn uniformly and independently from the
/// alphabet's characters with the system random source. A negative length,
/// or a positive one with an empty alphabet, stops the process.
std::string random(std::int64_t length, std::string_view alphabet);
/// `length` characters drawn from "0123456789".
std::string randomDigits(std::int64_t length);

/// The number of characters of the text.
std::int64_t characterCount(std::string_view text);

/// The character at i (i >= 0 from the start, i < 0 from the end: -1 is the
/// last); stops the process outside -count <= i < count.
std::string characterAt(std::string_view text, std::int64_t i);
std::optional<std::string> safeCharacterAt(std::string_view text, std::int64_t i);

enum class SubstringForm { halfOpen, closed, from, through, upTo };

/// The characters of a range of positions; `lower` is ignored by the
/// through and up-to forms, `upper` by the from form.
std::string substring(std::string_view text, SubstringForm form, std::int64_t lower,
                      std::int64_t upper);
std::optional<std::string> safeSubstring(std::string_view text, SubstringForm form,
                                         std::int64_t lower, std::int64_t upper);

/// a..<b; stops unless 0 <= a and b <= count.
template <std::integral I>
std::string substring(std::string_view text, const Range<I>& r) {
    return substring(text, SubstringForm::halfOpen, r.lowerBound(), r.upperBound());
}
/// a...b; stops unless 0 <= a and b < count.
template <std::integral I>
std::string substring(std::string_view text, const ClosedRange<I>& r) {
    return substring(text, SubstringForm::closed, r.lowerBound(), r.upperBound());
}
/// a...; stops unless 0 <= a <= count (a = count gives the empty text).
template <std::integral I>
std::string substring(std::string_view text, const PartialRangeFrom<I>& r) {
    return substring(text, SubstringForm::from, r.lowerBound(), 0);
}
/// ...b; stops unless 0 <= b < count.
template <std::integral I>
std::string substring(std::string_view text, const PartialRangeThrough<I>& r) {
    return substring(text, SubstringForm::through, 0, r.upperBound());
}
/// ..<b; stops unless 0 <= b <= count.
template <std::integral I>
std::string substring(std::string_view text, const PartialRangeUpTo<I>& r) {
    return substring(text, SubstringForm::upTo, 0, r.upperBound());
}

/// None when a < 0 or b > count.
template <std::integral I>
std::optional<std::string> safeSubstring(std::string_view text, const Range<I>& r) {
    return safeSubstring(text, SubstringForm::halfOpen, r.lowerBound(), r.upperBound());
}
/// None when a < 0 or b >= count.
template <std::integral I>
std::optional<std::string> safeSubstring(std::string_view text, const ClosedRange<I>& r) {
    return safeSubstring(text, SubstringForm::closed, r.lowerBound(), r.upperBound());
}
/// None when a < 0 or a >= count (a = count gives none, not the empty text).
template <std::integral I>
std::optional<std::string> safeSubstring(std::string_view text, const PartialRangeFrom<I>& r) {
    return safeSubstring(text, SubstringForm::from, r.lowerBound(), 0);
}
/// None when b < 0 or b >= count.
template <std::integral I>
std::optional<std::string> safeSubstring(std::string_view text,
                                         const PartialRangeThrough<I>& r) {
    return safeSubstring(text, SubstringForm::through, 0, r.upperBound());
}
/// None when b < 0 or b > count (b = count gives the whole text).
template <std::integral I>
std::optional<std::string> safeSubstring(std::string_view text, const PartialRangeUpTo<I>& r) {
    return safeSubstring(text, SubstringForm::upTo, 0, r.upperBound());
}

/// Every ordinary space (U+0020) replaced by a no-break space (U+00A0).
std::string withNonBreakingSpaces(std::string_view text);
/// Every no-break space (U+00A0) replaced by an ordinary space.
std::string withBreakingSpaces(std::string_view text);

/// true when the text is absent or empty.
bool isNilOrEmpty(const std::optional<std::string>& text);

}  // namespace brasko
