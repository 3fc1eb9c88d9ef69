/*
 * Answers queries about the screen from two sources. Geometry, scale, insets and layout direction
 * are worked out from the device profile on each call, while the appearance and the text size are
 * process-wide values kept here behind one mutex. Each of those two values registers, on first
 * use, a reset hook that restores its default. A change of appearance is also passed on to the
 * windows, together with the traits from before it.
 */
#include "platform/uikit/Screen.hpp"

#include <iterator>
#include <mutex>
#include <string>

#include "platform/core/DeviceProfile.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/uikit/Window.hpp"

namespace platform::ui {
namespace {
std::mutex styleMutex;
UserInterfaceStyle& style() {
    static UserInterfaceStyle s = [] {
        // Runs inside the static's first initialisation, which can happen with styleMutex held, so
        // the hook must not be run during registration: it takes the same non-recursive mutex.
        registerResetHook("platform.ui.appearance", [] {
            std::lock_guard lock(styleMutex);
            style() = UserInterfaceStyle::light;
        });
        return UserInterfaceStyle::light;
    }();
    return s;
}
constexpr std::string_view kContentSizeCategories[] = {
    "extraSmall",         "small",
    "medium",             "large",
    "extraLarge",         "extraExtraLarge",
    "extraExtraExtraLarge", "accessibilityMedium",
    "accessibilityLarge", "accessibilityExtraLarge",
    "accessibilityExtraExtraLarge", "accessibilityExtraExtraExtraLarge"};
// A position in the table above: 3 is "large".
constexpr int kDefaultContentSize = 3;

int& contentSize() {
    static int index = [] {
        registerResetHook("platform.ui.contentSizeCategory", [] {
            std::lock_guard lock(styleMutex);
            contentSize() = kDefaultContentSize;
        });
        return kDefaultContentSize;
    }();
    return index;
}
}  // namespace

std::string Screen::preferredContentSizeCategory() {
    // Needs no range check, since the index is only ever the default or a position found in this
    // table.
    return std::string(kContentSizeCategories[contentSizeCategoryIndex()]);
}

bool Screen::setPreferredContentSizeCategory(std::string_view category) {
    for (int i = 0; i < int(std::size(kContentSizeCategories)); ++i) {
        if (kContentSizeCategories[i] == category) {
            int& index = contentSize();
            std::lock_guard lock(styleMutex);
            index = i;
            return true;
        }
    }
    return false;
}

int Screen::contentSizeCategoryIndex() {
    int& index = contentSize();
    std::lock_guard lock(styleMutex);
    return index;
}

// The screen's facts are read from the device profile in place: layout asks
// for them for every view, and a copy of the whole profile cost more than
// the layout's own work.
Rect Screen::bounds() {
    return readDeviceProfile([](const DeviceProfile& p) { return Rect{0, 0, p.screenWidth, p.screenHeight}; });
}

double Screen::scale() {
    const double s = readDeviceProfile([](const DeviceProfile& p) { return p.screenScale; });
    return s > 0 ? s : 1;
}

EdgeInsets Screen::safeAreaInsets() {
    return readDeviceProfile([](const DeviceProfile& p) -> EdgeInsets {
        // The longer side makes the choice the same in portrait and landscape.
        const double tall = std::max(p.screenWidth, p.screenHeight);
        if (p.idiom == "pad") return {24, 0, tall >= 1180 ? 20.0 : 0.0, 0};
        // Thresholds run from high to low: 390 x 844 fails 852, passes 812 and gets 47 and 34.
        if (tall >= 852) return {59, 0, 34, 0};
        if (tall >= 812) return {47, 0, 34, 0};
        return {20, 0, 0, 0};
    });
}

LayoutDirection Screen::layoutDirection() {
    return readDeviceProfile([](const DeviceProfile& p) {
        if (p.preferredLanguages.empty()) return LayoutDirection::leftToRight;
        // Compares the first two characters, so "ar-EG" counts as "ar".
        const std::string_view lang = std::string_view(p.preferredLanguages.front()).substr(0, 2);
        if (lang == "ar" || lang == "he" || lang == "fa" || lang == "ur") return LayoutDirection::rightToLeft;
        return LayoutDirection::leftToRight;
    });
}

UserInterfaceStyle Screen::userInterfaceStyle() {
    std::lock_guard lock(styleMutex);
    return style();
}

void Screen::setUserInterfaceStyle(UserInterfaceStyle s) {
    if (s == UserInterfaceStyle::unspecified) s = UserInterfaceStyle::light;
    // Taken before the lock, because traitCollection() locks styleMutex itself and would deadlock
    // inside it.
    TraitCollection previous = traitCollection();
    {
        std::lock_guard lock(styleMutex);
        if (style() == s) return;
        style() = s;
    }
    // The lock is released by now, so a window reacting to the change can read the new style.
    for (Window* w : Window::allWindows()) w->propagateTraitChange(previous);
}

TraitCollection Screen::traitCollection() {
    TraitCollection t;
    t.userInterfaceStyle = userInterfaceStyle();
    t.layoutDirection = layoutDirection();
    t.displayScale = scale();
    return t;
}

}  // namespace platform::ui
