#pragma once
// The ends of what a screen must lay out for: the smallest screen the app
// runs on (320 x 568 points) at the default text size, and the largest text
// size (Dynamic Type's last accessibility size) on the default screen.
//
//   for (const auto& size : test::extremeSizes) {
//       SCOPED_TRACE(size.name);
//       test::useScreenSize(world, size);
//       ...
//   }
#include <array>

#include "platform/core/DeviceProfile.hpp"
#include "platform/testing/World.hpp"
#include "platform/uikit/Screen.hpp"

namespace platform::ui::test {

struct ScreenSize {
    const char* name;
    double width, height;
    const char* textSize;
};

inline constexpr ScreenSize smallestScreen{"320 x 568", 320, 568, "large"};
inline constexpr ScreenSize largestText{"the largest text size", 393, 852, "accessibilityExtraExtraExtraLarge"};
inline constexpr std::array<ScreenSize, 2> extremeSizes{smallestScreen, largestText};

/// The device's screen and text size from now on (before a screen is shown).
inline void useScreenSize(platform::test::World& world, const ScreenSize& size) {
    world.updateProfile([&](platform::DeviceProfile& p) {
        p.screenWidth = size.width;
        p.screenHeight = size.height;
    });
    Screen::setPreferredContentSizeCategory(size.textSize);
}

}  // namespace platform::ui::test
