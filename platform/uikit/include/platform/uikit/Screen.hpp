#pragma once
// The main screen, read from the device profile (size, scale), plus the
// system-wide appearance that tests and the host switch (light or dark).
// Safe-area insets follow the screen's shape: screens 812 points high or
// more have the sensor housing (top 47, or 59 from 852 points) and the home
// indicator (bottom 34); smaller ones only the status bar (top 20).
#include <string>
#include <string_view>

#include "platform/uikit/EdgeInsets.hpp"
#include "platform/uikit/Rect.hpp"
#include "platform/uikit/TraitCollection.hpp"

namespace platform::ui {

class Screen {
public:
    static Rect bounds();
    static double scale();
    static double nativeScale() { return scale(); }
    static EdgeInsets safeAreaInsets();
    /// Status-bar height (the top safe-area inset).
    static double statusBarHeight() { return safeAreaInsets().top; }
    /// Layout direction of the app: right to left when the first preferred
    /// language is Arabic, Hebrew, Persian or Urdu.
    static LayoutDirection layoutDirection();

    static UserInterfaceStyle userInterfaceStyle();
    /// Switches the system appearance; every window's views get
    /// traitCollectionDidChange.
    static void setUserInterfaceStyle(UserInterfaceStyle style);
    static TraitCollection traitCollection();
    /// The text size of the accessibility settings (Dynamic Type), which
    /// preferred fonts follow: "extraSmall", "small", "medium", "large" (the
    /// default, restored by a reset), "extraLarge", "extraExtraLarge",
    /// "extraExtraExtraLarge", then "accessibilityMedium",
    /// "accessibilityLarge", "accessibilityExtraLarge",
    /// "accessibilityExtraExtraLarge" and "accessibilityExtraExtraExtraLarge".
    static std::string preferredContentSizeCategory();
    /// Sets the text size; false, and nothing changes, for an unknown name.
    static bool setPreferredContentSizeCategory(std::string_view category);
    /// The text size's place in that order, from 0; "large" is 3.
    static int contentSizeCategoryIndex();
};

}  // namespace platform::ui
