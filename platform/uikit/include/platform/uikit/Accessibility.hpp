#pragma once
// Accessibility traits and notifications. Posts go to the effect log; whether
// VoiceOver runs comes from the device profile.
#include <cstdint>
#include <string>
#include <string_view>

namespace platform::ui {

using AccessibilityTraits = std::uint64_t;

namespace AccessibilityTrait {
inline constexpr AccessibilityTraits none = 0;
inline constexpr AccessibilityTraits button = 1ULL << 0;
inline constexpr AccessibilityTraits link = 1ULL << 1;
inline constexpr AccessibilityTraits image = 1ULL << 2;
inline constexpr AccessibilityTraits selected = 1ULL << 3;
inline constexpr AccessibilityTraits playsSound = 1ULL << 4;
inline constexpr AccessibilityTraits keyboardKey = 1ULL << 5;
inline constexpr AccessibilityTraits staticText = 1ULL << 6;
inline constexpr AccessibilityTraits summaryElement = 1ULL << 7;
inline constexpr AccessibilityTraits notEnabled = 1ULL << 8;
inline constexpr AccessibilityTraits updatesFrequently = 1ULL << 9;
inline constexpr AccessibilityTraits searchField = 1ULL << 10;
inline constexpr AccessibilityTraits startsMediaSession = 1ULL << 11;
inline constexpr AccessibilityTraits adjustable = 1ULL << 12;
inline constexpr AccessibilityTraits allowsDirectInteraction = 1ULL << 13;
inline constexpr AccessibilityTraits causesPageTurn = 1ULL << 14;
inline constexpr AccessibilityTraits tabBar = 1ULL << 15;
inline constexpr AccessibilityTraits header = 1ULL << 16;
}  // namespace AccessibilityTrait

enum class AccessibilityNotification { screenChanged, layoutChanged, announcement, pageScrolled };

class Accessibility {
public:
    /// Records the post ("accessibility.post" in the effect log) with the
    /// notification name and the argument's description.
    static void post(AccessibilityNotification notification, std::string_view argument = {});
    static bool isVoiceOverRunning();
    /// "screenChanged", "layoutChanged", ...
    static std::string name(AccessibilityNotification notification);
    /// "button, selected": for dumps.
    static std::string describe(AccessibilityTraits traits);
};

}  // namespace platform::ui
