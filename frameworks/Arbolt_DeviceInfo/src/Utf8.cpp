/*
 * Checks and repairs UTF-8 by stepping through the bytes one sequence at a time. Both public
 * functions rely on sequenceAt, which reports either a length to accept or a number of bytes to
 * skip.
 */
#include "Utf8.hpp"

#include <cstdint>

namespace arbolt::detail {
namespace {

// The length of the well-formed sequence at `i`, or 0 when it is not one;
// `skip` then holds the length of its maximal invalid subpart (at least 1).
std::size_t sequenceAt(std::string_view s, std::size_t i, std::size_t& skip) noexcept {
    // char may be signed; without the cast, bytes from 0x80 up could compare as negative.
    auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
    std::uint8_t lead = byte(i);
    skip = 1;
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    std::uint8_t lo = 0x80, hi = 0xBF;  // range of the second byte
    // Bytes 0x80 to 0xC1 and 0xF5 to 0xFF cannot start a sequence and fall through to 0, with
    // `skip` still 1.
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead == 0xE0) length = 3, lo = 0xA0;
    else if (lead >= 0xE1 && lead <= 0xEC) length = 3;
    else if (lead == 0xED) length = 3, hi = 0x9F;
    else if (lead >= 0xEE && lead <= 0xEF) length = 3;
    else if (lead == 0xF0) length = 4, lo = 0x90;
    else if (lead >= 0xF1 && lead <= 0xF3) length = 4;
    else if (lead == 0xF4) length = 4, hi = 0x8F;
    else return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if (i + k >= s.size()) return 0;
        std::uint8_t b = byte(i + k);
        std::uint8_t low = k == 1 ? lo : 0x80, high = k == 1 ? hi : 0xBF;
        if (b < low || b > high) return 0;
        // Counts the bytes accepted so far: for E2 82 62, 82 raises `skip` to 2, then 62 fails, so
        // the caller resumes at 62.
        skip = k + 1;
    }
    return length;
}

}  // namespace

bool isValidUtf8(std::string_view bytes) noexcept {
    std::size_t skip = 0;
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t n = sequenceAt(bytes, i, skip);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string repairedUtf8(std::string_view bytes) {
    std::string out;
    // A starting size only; a replacement takes three bytes and may stand for one.
    out.reserve(bytes.size());
    std::size_t skip = 0;
    for (std::size_t i = 0; i < bytes.size();) {
        if (std::size_t n = sequenceAt(bytes, i, skip)) {
            out.append(bytes.substr(i, n));
            i += n;
        } else {
            out.append("\xEF\xBF\xBD");
            i += skip;
        }
    }
    return out;
}

}  // namespace arbolt::detail
