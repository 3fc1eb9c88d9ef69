#pragma once
// A colour: red, green, blue and alpha as doubles in 0...1, tagged with its
// colour space. Equality compares all five exactly, as the platform compares
// colours of the same space. Named colours (the asset catalogue) live in a
// registry that resources fill; a reset restores it to empty.
#include <optional>
#include <string>
#include <string_view>

namespace platform::ui {

enum class UserInterfaceStyle;  // TraitCollection.hpp

enum class ColorSpace { sRGB, displayP3 };

struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;
    ColorSpace space = ColorSpace::sRGB;

    constexpr Color() = default;
    constexpr Color(double r, double g, double b, double a = 1, ColorSpace s = ColorSpace::sRGB)
        : red(r), green(g), blue(b), alpha(a), space(s) {}

    static constexpr Color white(double white, double alpha) { return {white, white, white, alpha}; }
    static constexpr Color displayP3(double r, double g, double b, double a = 1) {
        return {r, g, b, a, ColorSpace::displayP3};
    }

    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static constexpr Color lightGray() { return white(2.0 / 3.0, 1); }
    static constexpr Color darkGray() { return white(1.0 / 3.0, 1); }
    static constexpr Color gray() { return white(0.5, 1); }
    static constexpr Color yellow() { return {1, 1, 0, 1}; }
    static constexpr Color systemRed() { return {1, 59.0 / 255, 48.0 / 255, 1}; }
    static constexpr Color systemBlue() { return {0, 122.0 / 255, 1, 1}; }
    static constexpr Color systemGreen() { return {52.0 / 255, 199.0 / 255, 89.0 / 255, 1}; }
    static constexpr Color systemGray() { return {142.0 / 255, 142.0 / 255, 147.0 / 255, 1}; }
    static constexpr Color systemGray5() { return {229.0 / 255, 229.0 / 255, 234.0 / 255, 1}; }
    /// The default tint of controls and bar items.
    static constexpr Color systemTint() { return systemBlue(); }

    constexpr Color withAlphaComponent(double a) const { return {red, green, blue, a, space}; }

    /// A colour of the asset catalogue, or nothing when no asset has the name;
    /// with a style, the catalogue's colour for that appearance.
    static std::optional<Color> named(std::string_view name);
    static std::optional<Color> named(std::string_view name, UserInterfaceStyle style);
    static void registerNamed(std::string name, Color color);

    /// "rgba(0.11,0.11,0.12,1)": for dumps and failure messages.
    std::string description() const;

    friend constexpr bool operator==(const Color&, const Color&) = default;
};

}  // namespace platform::ui
