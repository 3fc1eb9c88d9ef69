/*
 * Reads numbers, strings and runs of characters from a text, moving a byte index forward. Each
 * scan starts behind the characters to be skipped, works on a local position and stores it in
 * `index_` only on success. A failed scan therefore leaves the index where it was, and a caller
 * can try another kind of scan at the same place.
 */
#include "platform/foundation/Scanner.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include "Unicode.hpp"

namespace platform {

Scanner::Scanner(std::string text) : text_(std::move(text)) {}

// Returns the position without storing it. `next` runs one whole scalar ahead, and `i` follows
// only if that scalar is to be skipped, so the result stays on a scalar boundary.
std::size_t Scanner::skipped() const {
    std::size_t i = index_;
    while (i < text_.size()) {
        std::size_t next = i;
        char32_t c = unicode::next(text_, next);
        if (!charactersToBeSkipped.contains(c)) break;
        i = next;
    }
    return i;
}

// Trailing characters that would be skipped do not count as remaining text.
bool Scanner::isAtEnd() const { return skipped() >= text_.size(); }

namespace {
int scannerHexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

std::optional<std::uint64_t> Scanner::scanHexInt64() {
    std::size_t i = skipped();
    // The prefix is taken only if a hex digit follows it. For "0xg" the scan reads just the 0 and
    // stops before the x.
    if (i + 2 < text_.size() && text_[i] == '0' && (text_[i + 1] == 'x' || text_[i + 1] == 'X') &&
        scannerHexValue(text_[i + 2]) >= 0) {
        i += 2;
    }
    std::size_t start = i;
    std::uint64_t value = 0;
    bool overflow = false;
    while (i < text_.size() && scannerHexValue(text_[i]) >= 0) {
        // If one of the top four bits is set, the next shift would push it out. The remaining
        // digits are still consumed and the result is the maximum: a 1 with sixteen zeros
        // overflows at its last digit.
        if (value > (std::numeric_limits<std::uint64_t>::max() >> 4)) overflow = true;
        value = (value << 4) | static_cast<std::uint64_t>(scannerHexValue(text_[i]));
        ++i;
    }
    if (i == start) return std::nullopt;
    index_ = i;
    return overflow ? std::numeric_limits<std::uint64_t>::max() : value;
}

std::optional<std::int64_t> Scanner::scanInt64() {
    std::size_t i = skipped();
    bool negative = false;
    if (i < text_.size() && (text_[i] == '+' || text_[i] == '-')) {
        negative = text_[i] == '-';
        ++i;
    }
    std::size_t digits = i;
    std::int64_t value = 0;
    bool overflow = false;
    while (i < text_.size() && text_[i] >= '0' && text_[i] <= '9') {
        int d = text_[i] - '0';
        // Tests before multiplying, as signed overflow is undefined. At 922337203685477580 a
        // further 7 still fits and gives the maximum, but an 8 does not.
        if (value > (std::numeric_limits<std::int64_t>::max() - d) / 10) overflow = true;
        if (!overflow) value = value * 10 + d;
        ++i;
    }
    // A sign without digits is no number, and the sign stays unread.
    if (i == digits) return std::nullopt;
    index_ = i;
    // The clamp also gives the right answer for -9223372036854775808, whose digits do not fit as a
    // positive value.
    if (overflow) return negative ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    return negative ? -value : value;
}

std::optional<double> Scanner::scanDouble() {
    std::size_t i = skipped();
    const char* begin = text_.data() + i;
    const char* end = text_.data() + text_.size();
    const char* p = begin;
    if (p < end && *p == '+') ++p;  // from_chars takes no plus sign
    double value = 0;
    auto r = std::from_chars(p, end, value, std::chars_format::general);
    // A value out of a double's range fails here as well, with the index unmoved. `from_chars`
    // also accepts "inf" and "nan".
    if (r.ec != std::errc() || r.ptr == p) return std::nullopt;
    index_ = static_cast<std::size_t>(r.ptr - text_.data());
    return value;
}

std::optional<std::string> Scanner::scanString(std::string_view search) {
    std::size_t i = skipped();
    // `rfind` from position 0 can match only at the start, so this is a prefix test that does not
    // search the rest.
    if (search.empty() || std::string_view(text_).substr(i).rfind(search, 0) != 0) return std::nullopt;
    index_ = i + search.size();
    return std::string(search);
}

// Stops before the search text and leaves it unread: on "abc;def", scanning up to ";" gives "abc",
// and `scanString` can then take the ";". Without a match the rest of the text is taken; a match
// right at the start gives nothing.
std::optional<std::string> Scanner::scanUpToString(std::string_view search) {
    std::size_t i = skipped();
    if (i >= text_.size()) return std::nullopt;
    std::size_t at = search.empty() ? std::string::npos : text_.find(search, i);
    if (at == std::string::npos) at = text_.size();
    if (at == i) return std::nullopt;
    index_ = at;
    return text_.substr(i, at - i);
}

// Skipping comes first, so leading characters that are in both sets are passed over and not
// returned.
std::optional<std::string> Scanner::scanCharacters(const CharacterSet& set) {
    std::size_t i = skipped();
    std::size_t start = i;
    while (i < text_.size()) {
        std::size_t next = i;
        if (!set.contains(unicode::next(text_, next))) break;
        i = next;
    }
    if (i == start) return std::nullopt;
    index_ = i;
    return text_.substr(start, i - start);
}

// The reverse of `scanCharacters`: the run ends before the first member of the set, or at the end
// of the text.
std::optional<std::string> Scanner::scanUpToCharacters(const CharacterSet& set) {
    std::size_t i = skipped();
    std::size_t start = i;
    while (i < text_.size()) {
        std::size_t next = i;
        if (set.contains(unicode::next(text_, next))) break;
        i = next;
    }
    if (i == start) return std::nullopt;
    index_ = i;
    return text_.substr(start, i - start);
}

}  // namespace platform
