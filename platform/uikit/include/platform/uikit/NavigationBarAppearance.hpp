/*
 * Holds plain values that describe how a bar looks; nothing here draws or notifies anyone. The
 * configure methods reset the shared base and then fill in a preset, so pick the preset first and
 * customise afterwards. Navigation and tab bars extend that base with text and item styles, and
 * equality compares by value throughout.
 */
#pragma once
// Bar appearances (navigation and tab bars): background, shadow and text
// attributes, as the platform's appearance objects.
#include <optional>

#include "platform/uikit/Color.hpp"
#include "platform/uikit/Image.hpp"
#include "platform/uikit/TextAttributes.hpp"

namespace platform::ui {

enum class BarBackground { defaultBackground, opaque, transparent };

struct BarAppearance {
    BarBackground background = BarBackground::defaultBackground;
    std::optional<Color> backgroundColor;
    std::optional<Image> backgroundImage;
    std::optional<Color> shadowColor;
    std::optional<Image> shadowImage;

    void configureWithDefaultBackground() { *this = BarAppearance{}; }
    // The assignment replaces only the BarAppearance part: called on a NavigationBarAppearance, it
    // drops a backgroundImage set earlier but keeps both title attributes.
    void configureWithOpaqueBackground() {
        *this = BarAppearance{};
        background = BarBackground::opaque;
        backgroundColor = Color::white();
        shadowColor = Color::white(0, 0.3);
    }
    void configureWithTransparentBackground() {
        *this = BarAppearance{};
        background = BarBackground::transparent;
        // Clear is stored as a value, so it stays distinct from the empty optional that the
        // default preset leaves.
        backgroundColor = Color::clear();
        shadowColor = Color::clear();
    }
    friend bool operator==(const BarAppearance&, const BarAppearance&) = default;
};

struct NavigationBarAppearance : BarAppearance {
    TextAttributes titleTextAttributes;
    TextAttributes largeTitleTextAttributes;
    // The defaulted comparison covers the BarAppearance base too, not just the two title
    // attributes.
    friend bool operator==(const NavigationBarAppearance&, const NavigationBarAppearance&) = default;
};

struct TabBarItemStateAppearance {
    TextAttributes titleTextAttributes;
    Point titlePositionAdjustment;
    std::optional<Color> iconColor;
    friend bool operator==(const TabBarItemStateAppearance&, const TabBarItemStateAppearance&) = default;
};

struct TabBarItemAppearance {
    TabBarItemStateAppearance normal;
    TabBarItemStateAppearance selected;
    TabBarItemStateAppearance disabled;
    friend bool operator==(const TabBarItemAppearance&, const TabBarItemAppearance&) = default;
};

struct TabBarAppearance : BarAppearance {
    TabBarItemAppearance stackedLayoutAppearance;
    TabBarItemAppearance inlineLayoutAppearance;
    TabBarItemAppearance compactInlineLayoutAppearance;
    friend bool operator==(const TabBarAppearance&, const TabBarAppearance&) = default;
};

}  // namespace platform::ui
