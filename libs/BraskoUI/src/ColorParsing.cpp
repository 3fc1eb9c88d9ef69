/*
 * Reads colours from hex and rgba() text, writes a colour back as eight hex digits, and draws
 * random opaque colours. Both hex readers share one parser and differ in how they build the Color,
 * so the same digits can mean two different colours. Channels travel as fractions with 1.0 as full
 * strength. Bad text comes back as an error value, except in the overload taking an alpha, which
 * stops the program. Writing first converts to extended sRGB, then clips each channel to a byte.
 */
#include "Brasko/ColorParsing.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>

#include <fmt/format.h>

#include "Brasko/RegexMatch.hpp"
#include "Brasko/StringHelpers.hpp"
#include "platform/core/Fatal.hpp"

namespace brasko {
namespace {

using platform::ui::Color;
using platform::ui::ColorSpace;

// Groups 1 to 3 are the colour channels, group 4 the alpha, and group 5 the alpha's fraction,
// nested in group 4. Alpha may be 1, 0, 0.5 or 0.25, but 1.0, .5 and 0.125 do not match. The
// channels are bounded by digit count and not by value.
constexpr std::string_view kRGBAPattern =
    R"(\s*rgba\s*\(\s*(\d{1,3})\s*,\s*(\d{1,3})\s*,\s*(\d{1,3})\s*,\s*(1|0(\.\d{1,2})?)\s*\))"
    R"(\s*)";

struct Components {
    double red, green, blue, alpha;
};

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Unsigned base-16 reading as the platform's integer parsing does it: an
// optional "+" (or "-" before a zero value), then one or more digits, the
// value not above `max`.
std::optional<std::uint64_t> scanHex(std::string_view text, std::uint64_t max) {
    bool negative = false;
    // The sign is part of the length that parseHex has already checked, so "+FF" counts as three
    // characters and reads as 0x0FF.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        const int digit = hexDigit(c);
        if (digit < 0) return std::nullopt;
        value = value * 16 + static_cast<std::uint64_t>(digit);
        // Checked after each digit, so value is at most max before the next multiplication and the
        // 64-bit product cannot wrap for the 32-bit limits used here.
        if (value > max) return std::nullopt;
    }
    if (negative && value != 0) return std::nullopt;
    return value;
}

std::expected<Components, HexadecimalInputError> parseHex(std::string_view text) {
    // One leading "#" is dropped. In "##FFF" the second one stays, the length of 4 passes, and
    // scanHex then rejects it as a digit.
    if (safeCharacterAt(text, 0) == std::optional<std::string>("#")) text.remove_prefix(1);
    const std::int64_t count = characterCount(text);
    if (count != 3 && count != 4 && count != 6 && count != 8) {
        return std::unexpected(HexadecimalInputError::mismatchedHexStringLength);
    }
    const auto value = scanHex(text, count <= 4 ? 0xFFFFU : 0xFFFFFFFFU);
    if (!value) return std::unexpected(HexadecimalInputError::unableToScanHexValue);
    const std::uint64_t v = *value;
    // "F80" reads as 0xF80: nibble(8) is 15/15, nibble(4) is 8/15 and nibble(0) is 0. Dividing by
    // 15 equals doubling the digit, since 8/15 is the same as 0x88/255.
    auto nibble = [v](int shift) { return static_cast<double>((v >> shift) & 0xF) / 15.0; };
    auto byte = [v](int shift) { return static_cast<double>((v >> shift) & 0xFF) / 255.0; };
    switch (count) {
        case 3: return Components{nibble(8), nibble(4), nibble(0), 1.0};
        case 4: return Components{nibble(12), nibble(8), nibble(4), nibble(0)};
        case 6: return Components{byte(16), byte(8), byte(0), 1.0};
        default: return Components{byte(24), byte(16), byte(8), byte(0)};
    }
}

std::optional<double> readDecimal(const std::optional<std::string>& group) {
    if (!group) return std::nullopt;
    double value = 0;
    const char* first = group->data();
    const char* last = first + group->size();
    auto [end, error] = std::from_chars(first, last, value);
    // The whole group must be consumed; a number followed by leftover characters is refused.
    if (error != std::errc() || end != last) return std::nullopt;
    return value;
}

// sRGB transfer function, extended to negative values by symmetry.
double linearize(double c) {
    const double a = std::fabs(c);
    const double l = a <= 0.04045 ? a / 12.92 : std::pow((a + 0.055) / 1.055, 2.4);
    return std::copysign(l, c);
}
double encode(double l) {
    const double a = std::fabs(l);
    const double c = a <= 0.0031308 ? a * 12.92 : 1.055 * std::pow(a, 1.0 / 2.4) - 0.055;
    return std::copysign(c, l);
}

// A converted component, rid of the last bits of conversion noise so that
// values meant to be whole steps (white, mid grey) stay on them.
double settled(double component) { return std::round(component * 1e9) / 1e9; }

// The result may leave 0...1, because Display P3 holds colours outside sRGB. Pure P3 red becomes
// about (1.093, -0.227, -0.150), which is why the transfer functions accept negative values.
Components extendedSRGB(const Color& color) {
    if (color.space == ColorSpace::sRGB) return {color.red, color.green, color.blue, color.alpha};
    // Display P3 and sRGB share the transfer function and the D65 white
    // point; only the primaries differ (matrix from the primaries, exact to
    // double precision).
    const double r = linearize(color.red), g = linearize(color.green), b = linearize(color.blue);
    // Each matrix row sums to 1, so white stays white. The rounding in settled matters because
    // toByte truncates: a white channel left just below 1 would come out as 254.
    return {settled(encode(1.2249401762805598 * r - 0.22494017628055996 * g)),
            settled(encode(-0.04205695470968816 * r + 1.042056954709688 * g)),
            settled(encode(-0.019637554590334432 * r - 0.07863604555063189 * g + 1.0982736001409663 * b)),
            color.alpha};
}

int toByte(double component) {
    // NaN passes through clamp unchanged, and converting it to int is undefined, so it is handled
    // first.
    if (std::isnan(component)) return 0;
    // Truncates instead of rounding: 0.5 gives 127.5 and so 127, written 7F.
    const double scaled = std::trunc(component * 255.0);
    return static_cast<int>(std::clamp(scaled, 0.0, 255.0));
}

double randomUnit() {
    thread_local std::random_device source;
    // 0 ... 2^53 inclusive, scaled by 2^-53: the closed range 0...1.
    std::uniform_int_distribution<std::uint64_t> draw(0, std::uint64_t{1} << 53);
    // Integers up to 2^53 are exact in a double, so neither the cast nor the scaling rounds.
    return static_cast<double>(draw(source)) * 0x1.0p-53;
}

}  // namespace

std::expected<Color, HexadecimalInputError> colorFromHex(std::string_view hex) {
    const auto c = parseHex(hex);
    if (!c) return std::unexpected(c.error());
    return Color(c->red, c->green, c->blue, c->alpha);
}

std::expected<Color, HexadecimalInputError> colorFromDisplayP3Hex(std::string_view hex) {
    const auto c = parseHex(hex);
    if (!c) return std::unexpected(c.error());
    return Color::displayP3(c->red, c->green, c->blue, c->alpha);
}

// The text must be known to be valid, since a parse error ends in fatalError. The given alpha
// takes the place of one written in the hex digits.
Color colorFromDisplayP3Hex(std::string_view hex, double alpha) {
    auto color = colorFromDisplayP3Hex(hex);
    if (!color) {
        platform::fatalError(
            color.error() == HexadecimalInputError::mismatchedHexStringLength
                ? "'try!' expression unexpectedly raised an error: HexadecimalInputError.mismatchedHexStringLength"
                : "'try!' expression unexpectedly raised an error: HexadecimalInputError.unableToScanHexValue");
    }
    return color->withAlphaComponent(alpha);
}

std::expected<Color, RGBAInputError> colorFromRGBA(std::string_view rgba) {
    const auto match = wholeMatch(kRGBAPattern, rgba);
    // The size check covers the indexing of groups 1 to 4 below.
    if (!match || match->groups.size() < 5) return std::unexpected(RGBAInputError::unableToScanRGBAValue);
    const auto red = readDecimal(match->groups[1]);
    const auto green = readDecimal(match->groups[2]);
    const auto blue = readDecimal(match->groups[3]);
    const auto alpha = readDecimal(match->groups[4]);
    // \d also matches digits of other scripts, which do not read as numbers.
    if (!red || !green || !blue || !alpha) return std::unexpected(RGBAInputError::unableToScanRGBAValue);
    // Alpha is already a fraction in the text and is not divided: "rgba(255, 128, 0, 0.5)" gives
    // 1.0, about 0.502, 0 and 0.5.
    return Color(*red / 255.0, *green / 255.0, *blue / 255.0, *alpha);
}

// Alpha comes last, matching the eight-digit form that parseHex reads. An sRGB colour of 1, 0.5, 0
// and alpha 1 gives "#FF7F00FF".
std::string hexString(const Color& color) {
    const Components c = extendedSRGB(color);
    return fmt::format("#{:02X}{:02X}{:02X}{:02X}", toByte(c.red), toByte(c.green), toByte(c.blue),
                       toByte(c.alpha));
}

Color randomColor() { return Color(randomUnit(), randomUnit(), randomUnit(), 1.0); }

}  // namespace brasko
