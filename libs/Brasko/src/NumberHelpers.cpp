/*
 * Writes a double with the shortest digits that read back as the same value, taking them from
 * to_chars in scientific form and placing the decimal point itself.
 */
#include "Brasko/NumberHelpers.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace brasko {

std::string swiftDoubleDescription(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    if (value == 0) return std::signbit(value) ? "-0.0" : "0.0";

    // The shortest round-trip digits and their decimal exponent.
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    (void)ec;
    std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    const bool negative = text.front() == '-';
    if (negative) text.remove_prefix(1);
    const auto e = text.find('e');
    std::string digits;
    for (char c : text.substr(0, e)) {
        if (c != '.') digits += c;
    }
    const int exponent = std::atoi(std::string(text.substr(e + 1)).c_str());

    std::string out = negative ? "-" : "";
    // 0.0001 has exponent -4 and stays plain, while 0.00001 becomes "1e-05"; the upper limit
    // itself is still written plain.
    if (exponent < -4 || std::abs(value) > 9007199254740992.0) {
        out += digits.substr(0, 1);
        if (digits.size() > 1) out.append(1, '.').append(digits, 1);
        out += exponent < 0 ? "e-" : "e+";
        const int magnitude = std::abs(exponent);
        if (magnitude < 10) out += '0';
        out += std::to_string(magnitude);
        return out;
    }
    if (exponent < 0) {
        // 0.00123 has digits "123" and exponent -3, so two zeros follow the point.
        out += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
        return out;
    }
    // 1234.5 has digits "12345" and exponent 3, so four go before the point. 1200 has just "12"
    // and is padded to "1200.0".
    const auto whole = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= whole) {
        out += digits + std::string(whole - digits.size(), '0') + ".0";
    } else {
        out += digits.substr(0, whole) + "." + digits.substr(whole);
    }
    return out;
}

}  // namespace brasko
