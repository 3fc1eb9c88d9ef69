/*
 * Converts between UTF-8 bytes and code points. The decoder walks a string through an index the
 * caller holds, and the validity check is built on that decoder; the encoder goes the other way
 * and appends to a string. Malformed input does not throw: it costs one byte and yields a
 * replacement character, so a loop over the decoder still moves forward.
 */
#pragma once
// UTF-8 helpers shared by the foundation sources (not installed).
#include <cstdint>
#include <string>
#include <string_view>

namespace platform::unicode {

inline constexpr char32_t replacementCharacter = 0xFFFD;

/// Decodes the code point at `i` and advances `i`; an invalid sequence gives
/// U+FFFD and advances by one byte.
inline char32_t next(std::string_view s, std::size_t& i) {
    // Requires i < s.size(); the end of the text is the caller's loop condition.
    auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int len = 0;
    char32_t cp = 0;
    // The smallest code point that needs this length. C0 80 decodes to 0, below 0x80, and is
    // refused as an overlong form.
    char32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        ++i;
        return replacementCharacter;
    }
    if (i + len > s.size()) {
        ++i;
        return replacementCharacter;
    }
    for (int k = 1; k < len; ++k) {
        auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return replacementCharacter;
        }
        // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes (3 << 6) | 0x29 =
        // 0xE9.
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return replacementCharacter;
    }
    i += len;
    return cp;
}

inline bool isValidUTF8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        std::size_t before = i;
        char32_t cp = next(s, i);
        if (cp == replacementCharacter) {
            // A literal U+FFFD is three bytes long; an invalid sequence advances by one.
            if (i - before != 3) return false;
        }
    }
    return true;
}

// The size of cp alone picks the length, so the caller passes a valid code point: 0xE9 is below
// 0x800 and becomes C3 A9.
inline void append(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace platform::unicode
