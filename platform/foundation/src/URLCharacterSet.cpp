/*
 * Keeps sets of ASCII characters as bits in 64-bit words and builds from them the sets that URL
 * components may hold unescaped. The component sets start from letters, digits, "-._~" and the
 * sub-delimiters, then add or remove a few. The encoder escapes whatever such a set lacks, and
 * removingPercentEncoding undoes this, refusing a result that is not UTF-8.
 */
#include "platform/foundation/URLCharacterSet.hpp"

#include "URLParsing.hpp"
#include "Unicode.hpp"

namespace platform {

namespace {

constexpr std::string_view kAlphanumerics =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::string_view kUnreservedMarks = "-._~";
constexpr std::string_view kSubDelimiters = "!$&'()*+,;=";

int hexValue(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

URLCharacterSet unreservedAndSubDelimiters() {
    return URLCharacterSet::alphanumerics().adding(kUnreservedMarks).adding(kSubDelimiters);
}

}  // namespace

URLCharacterSet URLCharacterSet::characters(std::string_view characters) {
    return URLCharacterSet{}.adding(characters);
}

// Returns a changed copy and leaves this set alone, so calls can be chained. "A" is 65, which sets
// bit 1 of word 1. Bytes from 128 up are skipped, as the two words have no bit for them.
URLCharacterSet URLCharacterSet::adding(std::string_view characters) const {
    URLCharacterSet result = *this;
    for (const char c : characters) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 128) result.bits_[b >> 6] |= std::uint64_t{1} << (b & 63);
    }
    return result;
}

URLCharacterSet URLCharacterSet::removing(std::string_view characters) const {
    URLCharacterSet result = *this;
    for (const char c : characters) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 128) result.bits_[b >> 6] &= ~(std::uint64_t{1} << (b & 63));
    }
    return result;
}

URLCharacterSet URLCharacterSet::alphanumerics() { return characters(kAlphanumerics); }

URLCharacterSet URLCharacterSet::urlUserAllowed() { return unreservedAndSubDelimiters(); }

URLCharacterSet URLCharacterSet::urlPasswordAllowed() { return unreservedAndSubDelimiters(); }

URLCharacterSet URLCharacterSet::urlHostAllowed() {
    return unreservedAndSubDelimiters().adding(":[]");
}

// The platform's path set leaves ";" out (it once separated path parameters).
URLCharacterSet URLCharacterSet::urlPathAllowed() {
    return unreservedAndSubDelimiters().removing(";").adding(":@/");
}

URLCharacterSet URLCharacterSet::urlQueryAllowed() {
    return unreservedAndSubDelimiters().adding(":@/?");
}

URLCharacterSet URLCharacterSet::urlFragmentAllowed() { return urlQueryAllowed(); }

bool isValidUTF8(std::string_view text) noexcept { return unicode::isValidUTF8(text); }

// Unlike percentEncodeBytes, this refuses text that is not UTF-8, so removingPercentEncoding can
// decode the result again as long as allowed leaves out "%".
std::optional<std::string> addingPercentEncoding(std::string_view text,
                                                 const URLCharacterSet& allowed) {
    if (!isValidUTF8(text)) return std::nullopt;
    return urlparsing::percentEncodeBytes(text, allowed);
}

std::optional<std::string> removingPercentEncoding(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;  // fewer than two digits follow
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out.push_back(static_cast<char>((high << 4) | low));
        i += 2;
    }
    // Checked on the finished bytes, since one character may span several escapes: "%C3%A9" is
    // valid while "%C3" alone is not.
    if (!isValidUTF8(out)) return std::nullopt;
    return out;
}

}  // namespace platform
