#pragma once
// The sets of characters that URL percent-encoding leaves as they are, and
// the encoding itself (`addingPercentEncoding(withAllowedCharacters:)`,
// `removingPercentEncoding`).
//
// Only ASCII characters can be members: every byte of a non-ASCII character
// is always encoded, so the encoded text is pure ASCII whatever set is used.
// (The platform's `.alphanumerics` also lets non-ASCII letters through
// unencoded, which yields text that is not a valid URL; here they are
// encoded.)
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class URLCharacterSet {
public:
    constexpr URLCharacterSet() = default;

    /// A custom set holding exactly the ASCII characters of `characters`;
    /// non-ASCII bytes are ignored.
    static URLCharacterSet characters(std::string_view characters);

    static URLCharacterSet urlUserAllowed();
    static URLCharacterSet urlPasswordAllowed();
    static URLCharacterSet urlHostAllowed();
    static URLCharacterSet urlPathAllowed();
    static URLCharacterSet urlQueryAllowed();
    static URLCharacterSet urlFragmentAllowed();
    /// ASCII letters and digits.
    static URLCharacterSet alphanumerics();

    URLCharacterSet adding(std::string_view characters) const;
    URLCharacterSet removing(std::string_view characters) const;

    bool contains(char c) const noexcept {
        const auto b = static_cast<unsigned char>(c);
        return b < 128 && ((bits_[b >> 6] >> (b & 63)) & 1U) != 0;
    }

    bool operator==(const URLCharacterSet&) const = default;

private:
    std::array<std::uint64_t, 2> bits_{};
};

/// Percent-encodes (upper-case hex, one escape per UTF-8 byte) every
/// character that is not in `allowed`. Absent when `text` is not valid UTF-8.
std::optional<std::string> addingPercentEncoding(std::string_view text,
                                                 const URLCharacterSet& allowed);

/// Decodes every "%XX" escape. Absent when an escape is malformed or the
/// decoded bytes are not valid UTF-8.
std::optional<std::string> removingPercentEncoding(std::string_view text);

/// Whether `text` is well-formed UTF-8 (no overlong forms, surrogates or
/// code points above U+10FFFF).
bool isValidUTF8(std::string_view text) noexcept;

}  // namespace platform
