#include "QuorvoUI/TextHelpers.hpp"

#include <string>

#include "platform/foundation/CharacterSet.hpp"
#include "platform/foundation/StringExtensions.hpp"

namespace quorvo::ui {
namespace {

void appendUTF8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string toUTF8(const std::u32string& scalars) {
    std::string out;
    for (char32_t c : scalars) appendUTF8(out, c);
    return out;
}

}  // namespace

bool isEmptyOrWhitespace(std::string_view text) { return platform::trimmingWhitespacesAndNewlines(text).empty(); }

std::string alphanumericLowercased(std::string_view text) {
    const platform::CharacterSet alphanumerics = platform::CharacterSet::alphanumerics();
    std::u32string kept;
    for (char32_t c : platform::unicodeScalars(text)) {
        if (alphanumerics.contains(c)) kept += c;
    }
    return platform::lowercased(toUTF8(kept));
}

std::string applyingDigitMask(std::string_view text, std::string_view mask, char32_t placeholder) {
    std::u32string result;
    for (char c : text) {
        if (c >= '0' && c <= '9') result += static_cast<char32_t>(c);
    }
    const std::u32string maskScalars = platform::unicodeScalars(mask);
    for (std::size_t i = 0; i < result.size() && i < maskScalars.size(); ++i) {
        if (maskScalars[i] != placeholder) result.insert(result.begin() + static_cast<std::ptrdiff_t>(i), maskScalars[i]);
    }
    return toUTF8(result);
}

const std::string& emptyText() {
    static const std::string empty;
    return empty;
}

}  // namespace quorvo::ui
