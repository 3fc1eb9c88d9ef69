/*
 * Makes colours from hex text, plain images from colours, and holds the named colours of the
 * interface. Most named colours are built on first use and then handed out by reference for the
 * life of the program.
 */
#include "QuorvoUI/ColorHelpers.hpp"

#include "Brasko/ColorParsing.hpp"
#include "Brasko/ImageHelpers.hpp"
#include "platform/foundation/Scanner.hpp"
#include "platform/foundation/StringExtensions.hpp"

namespace quorvo::ui {
namespace {

using platform::ui::Color;

// The six-digit constructor of the imported UI library, alpha 1.
Color sixDigits(std::string_view hex) { return brasko::colorFromHex(hex).value_or(Color::gray()); }

}  // namespace

// Surrounding blanks, letter case and one leading "#" do not matter. Any length but six gives
// gray, so "#FFF" is gray, not white. A failed scan counts as 0, which is black. "454545" gives
// 0x45 = 69 for each channel, or 69 / 255, about 0.27.
Color colorFromHex(std::string_view text) {
    std::string hex = platform::uppercased(platform::trimmingWhitespacesAndNewlines(text));
    if (hex.starts_with('#')) hex.erase(0, 1);
    if (platform::characterCount(hex) != 6) return Color::gray();
    platform::Scanner scanner(hex);
    const std::uint64_t value = scanner.scanHexInt64().value_or(0);
    return {static_cast<double>((value >> 16) & 0xFF) / 255, static_cast<double>((value >> 8) & 0xFF) / 255,
            static_cast<double>(value & 0xFF) / 255, 1};
}

platform::ui::Image image(const Color& color, platform::ui::Size size) {
    return brasko::makeImage(color, size).value_or(platform::ui::Image());
}

namespace colors {

const Color& linkBlue() {
    static const Color c = sixDigits("007DF6");
    return c;
}

const Color& separatorGray() {
    // Built from components because the hex forms can only give an alpha of 1.
    static const Color c(60.0 / 255, 60.0 / 255, 67.0 / 255, 0.29);
    return c;
}

const Color& charcoalGray() {
    static const Color c = colorFromHex("454545");
    return c;
}

const Color& paleGray() {
    static const Color c = colorFromHex("E9E9E9");
    return c;
}

// Looked up at each call and returned by value, unlike its neighbours; black stands in when the
// name is not found.
Color legacyLabel() { return Color::named("Color.LegacyLabel").value_or(Color::black()); }

const Color& tabBarSelectedTitle() {
    static const Color c = Color::white();
    return c;
}

const Color& tabBarNormalTitle() {
    static const Color c = sixDigits("757575");
    return c;
}

const Color& navigationBarDark() {
    static const Color c = sixDigits("1C1C1E");
    return c;
}

}  // namespace colors
}  // namespace quorvo::ui
