#pragma once
// The settings flow as the rest of the app opens it: the storyboard
// "SettingsViewController" (initial controller: a navigation controller
// whose root is the settings screen; scenes "support", "account" and
// "email"), the storyboard
// "FAQ" (scene "details"), and the screens of other areas the flow opens,
// connected here by the areas that own them.
//
//   registerSettingsInterfaceFiles();
//   auto flow = makeSettingsFlow();                   // over-full-screen
//   mainScreen->present(flow, true);
//
//   settingsConnections().accessNumbers = [] { return AccessNumberDetails{...}; };
//
// The scene that another area adds to the storyboard "SettingsViewController"
// ("access_numbers"), the storyboards
// "TranscribeLanguagesTableViewController" and "Tutorial" are looked up when
// their row is tapped; a row whose screen is not there reports its
// analytics and opens nothing. Connections reset with the world. Main
// thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "QuorvoSDK/AccessNumberObject.hpp"
#include "platform/uikit/NavigationController.hpp"
#include "platform/uikit/ViewController.hpp"

namespace quorvo::settings {

/// What the access-number row shows: the number to dial, and the selected
/// access number.
struct AccessNumberDetails {
    std::optional<std::string> dialNumber;
    std::shared_ptr<const sdk::AccessNumberObject> selected;
};

enum class LegalDocument { privacyPolicy, termsOfService };

struct SettingsConnections {
    /// The access-number manager's dial number and selection.
    std::function<AccessNumberDetails()> accessNumbers;
    /// The legal-document screen for a document.
    std::function<std::shared_ptr<platform::ui::ViewController>(LegalDocument)> documentScreen;
    /// The automatic-call-recording settings screen.
    std::function<std::shared_ptr<platform::ui::ViewController>()> automaticRecordingScreen;
};

SettingsConnections& settingsConnections();

/// Registers the flow's storyboards; scenes other areas added stay.
void registerSettingsInterfaceFiles();

/// The initial controller of "SettingsViewController", set to present over
/// the full screen.
std::shared_ptr<platform::ui::NavigationController> makeSettingsFlow();

}  // namespace quorvo::settings
