/*
 * Searches a text for a match as long as the whole text and returns its groups as UTF-8. Pattern
 * and text are converted to UTF-16 for ICU, whose positions index that buffer, and each group is
 * cut from it and converted back. A bad pattern or a failed conversion ends the program; finding
 * no match gives an empty result.
 */
#include "Brasko/RegexMatch.hpp"

#include <unicode/uregex.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <memory>
#include <string>

#include "Brasko/StringHelpers.hpp"
#include "platform/core/Fatal.hpp"

namespace brasko {
namespace {

struct RegexCloser {
    void operator()(URegularExpression* regex) const { uregex_close(regex); }
};

std::u16string toUTF16(std::string_view text) {
    if (text.empty()) return {};
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    // The first call just measures and leaves a buffer overflow status. That must be reset, since
    // ICU functions return at once when handed a failure. Malformed bytes become U+FFFD.
    u_strFromUTF8WithSub(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), 0xFFFD,
                         nullptr, &status);
    std::u16string out(static_cast<std::size_t>(length), u'\0');
    status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(out.data(), length, nullptr, text.data(), static_cast<int32_t>(text.size()),
                         0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) platform::fatalError("ICU could not convert the text to UTF-16");
    return out;
}

std::string toUTF8(const char16_t* text, int32_t length) {
    if (length == 0) return {};
    UErrorCode status = U_ZERO_ERROR;
    int32_t size = 0;
    u_strToUTF8WithSub(nullptr, 0, &size, text, length, 0xFFFD, nullptr, &status);
    std::string out(static_cast<std::size_t>(size), '\0');
    status = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data(), size, nullptr, text, length, 0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) platform::fatalError("ICU could not convert the text to UTF-8");
    return out;
}

}  // namespace

std::optional<RegexMatch> wholeMatch(std::string_view pattern, std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const std::u16string pattern16 = toUTF16(pattern);
    std::unique_ptr<URegularExpression, RegexCloser> regex(
        uregex_open(pattern16.data(), static_cast<int32_t>(pattern16.size()), 0, nullptr, &status));
    if (U_FAILURE(status)) platform::fatalError("Invalid regular expression: " + std::string(pattern));

    const std::u16string utf16 = toUTF16(text);
    // The search range is the character count taken as a UTF-16 length.
    const auto characters = static_cast<int32_t>(characterCount(text));
    // ICU reports an error for a region that ends past the text, so the count is capped at the
    // buffer's length.
    const int32_t end = std::min(characters, static_cast<int32_t>(utf16.size()));
    // ICU keeps a pointer to this buffer instead of copying it, so utf16 must stay alive and
    // unchanged during the search.
    uregex_setText(regex.get(), utf16.data(), static_cast<int32_t>(utf16.size()), &status);
    uregex_setRegion(regex.get(), 0, end, &status);
    if (U_FAILURE(status)) platform::fatalError("ICU could not set the text to search");

    while (uregex_findNext(regex.get(), &status) && U_SUCCESS(status)) {
        const int32_t start = uregex_start(regex.get(), 0, &status);
        const int32_t stop = uregex_end(regex.get(), 0, &status);
        // "[0-9]+" on "12a" finds "12", length 2 against 3 characters, and is passed over. After
        // an ICU failure the next findNext returns false and ends the loop.
        if (U_FAILURE(status) || stop - start != characters) continue;

        RegexMatch match;
        const int32_t groups = uregex_groupCount(regex.get(), &status);
        for (int32_t g = 0; g <= groups; ++g) {
            const int32_t from = uregex_start(regex.get(), g, &status);
            const int32_t to = uregex_end(regex.get(), g, &status);
            if (U_FAILURE(status) || from < 0) {
                // A group that took no part keeps its place as an empty entry, so indexes match
                // group numbers: "(a)|(b)" on "b" gives "b", none, "b".
                match.groups.emplace_back(std::nullopt);
                status = U_ZERO_ERROR;
                continue;
            }
            match.groups.emplace_back(toUTF8(utf16.data() + from, to - from));
        }
        return match;
    }
    return std::nullopt;
}

}  // namespace brasko
