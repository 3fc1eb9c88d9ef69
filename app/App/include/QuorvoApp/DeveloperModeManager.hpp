#pragma once
// Which app API backend the application talks to (production, staging or the
// Chinese backend), kept in user defaults, and the small label at the top
// right of the key window that marks a non-production mode. Tapping the label
// clears the feedback prompts' stored state. Main thread only.
#include <memory>
#include <string_view>

namespace quorvo::app {

enum class DeveloperMode { production, staging, chinese };

/// The stored text of a mode ("production", "staging", "chinese").
std::string_view rawValue(DeveloperMode mode);
/// The property-list key of the app API base URL for a mode.
std::string_view apiURLKey(DeveloperMode mode);

class DeveloperModeManager : public std::enable_shared_from_this<DeveloperModeManager> {
public:
    static constexpr long developerViewTag = 385;
    static constexpr std::string_view keyIsDeveloperModeEnabled = "DeveloperModeManager.developerMode";
    static constexpr std::string_view stagingLabelText = "🌮";
    static constexpr std::string_view chineseLabelText = "🇨🇳";

    /// Use through a shared pointer: the label's tap keeps the manager alive.
    static std::shared_ptr<DeveloperModeManager> make() { return std::make_shared<DeveloperModeManager>(); }

    /// The manager itself while its label is on screen; none otherwise.
    std::shared_ptr<DeveloperModeManager> strongSelf;

    /// The stored mode; anything missing, not text, or not one of the three
    /// texts (case matters) reads as production.
    static DeveloperMode developerMode();
    static void setDeveloperMode(DeveloperMode mode);

    /// Shows the label when the mode is not production; never removes one.
    void refresh();
    /// Adds the label to the key window unless one is already there.
    void showDeveloperView();
    /// Removes the label (whichever manager added it).
    void hideDeveloperView();
    /// The label's tap: clears the feedback prompts' stored state.
    void tacoTapped();
    /// Lets the tracking-permission screen show again: deletes its keychain
    /// item and its two user-defaults values.
    static void resetAllowTrackingScreen();
};

}  // namespace quorvo::app
