/*
 * Converts bytes to and from text as UTF-8, base64 and hexadecimal. The parsers return nullopt for
 * malformed input and never a partial result, while the base64 and hex encoders accept any bytes.
 * Both base64 directions rest on kAlphabet: the decode table is computed from it at compile time,
 * so the two cannot disagree.
 */
#include "platform/foundation/Data.hpp"

#include <array>

#include "Unicode.hpp"

namespace platform {

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Maps each byte value to its six-bit value, or to -1 outside the alphabet. '=' is also -1, so the
// decoder has to test for padding before it looks a character up.
constexpr std::array<int, 256> makeDecodeTable() {
    std::array<int, 256> t{};
    for (auto& v : t) v = -1;
    for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = i;
    return t;
}
constexpr auto kDecode = makeDecodeTable();

int dataHexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

std::optional<std::string> Data::utf8String() const {
    if (!unicode::isValidUTF8(view())) return std::nullopt;
    return std::string(view());
}

std::string Data::base64EncodedString() const {
    std::string out;
    // Four characters for each started group of three bytes: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.reserve((bytes_.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap around for fewer than two bytes.
    for (; i + 2 < bytes_.size(); i += 3) {
        std::uint32_t n = (bytes_[i] << 16) | (bytes_[i + 1] << 8) | bytes_[i + 2];
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += kAlphabet[n & 63];
    }
    std::size_t rest = bytes_.size() - i;
    // One byte fills two characters, the second topped up with four zero bits: "M" (0x4D) gives 19
    // and 16, so "TQ==".
    if (rest == 1) {
        std::uint32_t n = bytes_[i] << 16;
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += "==";
    } else if (rest == 2) {
        std::uint32_t n = (bytes_[i] << 16) | (bytes_[i + 1] << 8);
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += '=';
    }
    return out;
}

std::optional<Data> Data::fromBase64(std::string_view text, bool ignoreUnknownCharacters) {
    // Declared outside the branch because text is pointed at it and read until the function
    // returns.
    std::string filtered;
    if (ignoreUnknownCharacters) {
        filtered.reserve(text.size());
        for (char c : text) {
            // '=' is kept so that the padding rules below still apply to the filtered text.
            if (c == '=' || kDecode[static_cast<unsigned char>(c)] >= 0) filtered += c;
        }
        text = filtered;
    }
    // Checked after filtering, so skipped characters do not count. Empty text passes and gives
    // empty Data.
    if (text.size() % 4 != 0) return std::nullopt;
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        bool last = i + 4 == text.size();
        int v[4];
        int padding = 0;
        for (int k = 0; k < 4; ++k) {
            char c = text[i + k];
            if (c == '=') {
                // Padding only at the end of the last quantum, in the last one or two places.
                if (!last || k < 2) return std::nullopt;
                ++padding;
                v[k] = 0;
            } else {
                // Once padding has begun, only more padding may follow: "TQ=A" is rejected.
                if (padding) return std::nullopt;
                v[k] = kDecode[static_cast<unsigned char>(c)];
                if (v[k] < 0) return std::nullopt;
            }
        }
        std::uint32_t n = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
        out.push_back(static_cast<std::uint8_t>(n >> 16));
        // Each '=' takes away one output byte: "TWE=" yields two bytes and "TQ==" one.
        if (padding < 2) out.push_back(static_cast<std::uint8_t>((n >> 8) & 0xFF));
        if (padding < 1) out.push_back(static_cast<std::uint8_t>(n & 0xFF));
    }
    return Data(std::move(out));
}

std::string Data::hexString() const {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes_.size() * 2);
    for (auto b : bytes_) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

std::optional<Data> Data::fromHexString(std::string_view text) {
    if (text.size() % 2 != 0) return std::nullopt;
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        // Two digits make one byte, high half first, in either case: "4F" and "4f" both give 79.
        int hi = dataHexDigit(text[i]);
        int lo = dataHexDigit(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
    }
    return Data(std::move(out));
}

}  // namespace platform
