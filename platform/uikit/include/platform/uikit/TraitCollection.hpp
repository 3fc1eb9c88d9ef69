#pragma once
// The traits a view inherits from its window: appearance, layout direction
// and display scale.
#include "platform/uikit/Color.hpp"

namespace platform::ui {

enum class UserInterfaceStyle { unspecified = 0, light = 1, dark = 2 };
enum class LayoutDirection { leftToRight = 0, rightToLeft = 1 };
enum class SemanticContentAttribute {
    unspecified = 0,
    playback = 1,
    spatial = 2,
    forceLeftToRight = 3,
    forceRightToLeft = 4,
};

struct TraitCollection {
    UserInterfaceStyle userInterfaceStyle = UserInterfaceStyle::light;
    LayoutDirection layoutDirection = LayoutDirection::leftToRight;
    double displayScale = 1;

    /// The system's label colour (text without a colour of its own) in this
    /// appearance: white in dark mode, black otherwise.
    constexpr Color labelColor() const {
        return userInterfaceStyle == UserInterfaceStyle::dark ? Color::white() : Color::black();
    }

    /// The system's background of a screen in this appearance: black in
    /// dark mode, white otherwise.
    constexpr Color systemBackgroundColor() const {
        return userInterfaceStyle == UserInterfaceStyle::dark ? Color::black() : Color::white();
    }

    /// The system's placeholder grey in this appearance: 235,235,245 at
    /// 30 % in dark mode, 60,60,67 at 30 % otherwise.
    constexpr Color placeholderTextColor() const {
        return userInterfaceStyle == UserInterfaceStyle::dark ? Color{235.0 / 255, 235.0 / 255, 245.0 / 255, 0.3}
                                                              : Color{60.0 / 255, 60.0 / 255, 67.0 / 255, 0.3};
    }

    bool hasDifferentColorAppearance(const TraitCollection& other) const {
        return userInterfaceStyle != other.userInterfaceStyle;
    }
    friend bool operator==(const TraitCollection&, const TraitCollection&) = default;
};

}  // namespace platform::ui
