/*
 * Converts between text, hex and byte vectors, so that tests can state inputs and expected outputs
 * as readable literals.
 */
#pragma once
// Small helpers for the crypto tests: hex fixtures to bytes and back.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Data.hpp"

namespace cryptalis::test {

inline std::vector<std::uint8_t> bytesFromHex(std::string_view hex) {
    std::vector<std::uint8_t> bytes;
    // Setting bit 0x20 lowers a letter, so both cases work: 'B' (0x42) becomes 'b' (0x62), giving
    // 11. Callers must pass hex digits only.
    const auto value = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    // An unpaired last digit is ignored: "abc" gives the single byte 0xab.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(value(hex[i]) * 16 + value(hex[i + 1])));
    }
    return bytes;
}

inline std::vector<std::uint8_t> bytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}

inline std::string hexOf(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const auto b : bytes) {
        hex.push_back(kDigits[b >> 4]);
        hex.push_back(kDigits[b & 15]);
    }
    return hex;
}

inline std::string hexOf(const platform::Data& data) { return hexOf(std::span<const std::uint8_t>(data.bytes())); }

}  // namespace cryptalis::test
