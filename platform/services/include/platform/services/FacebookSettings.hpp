#pragma once
// The social-attribution SDK (Facebook), a recording fake: its settings
// (FBSDKSettings) with the advertiser-tracking flag the app sets (unset
// until the app sets it), its application delegate that the app forwards
// the launch to, and the app events' "activate app". Calls go to the SDK
// call log ("Facebook"); a reset forgets the flag and the counts.
#include <optional>

#include "platform/foundation/PropertyList.hpp"

namespace platform::services {

class FacebookSettings {
public:
    static void setAdvertiserTrackingEnabled(bool enabled);
    /// What the app set last; nothing before it set it.
    static std::optional<bool> advertiserTrackingEnabled();

    FacebookSettings() = delete;
};

/// `ApplicationDelegate.shared`: the launch the app forwards to it.
class FacebookApplicationDelegate {
public:
    /// `application(_:didFinishLaunchingWithOptions:)`; answers true.
    static bool didFinishLaunching(const std::optional<PropertyList::Dictionary>& launchOptions);
    static int launches();

    FacebookApplicationDelegate() = delete;
};

/// `AppEvents.activateApp()`: the app reports that it was activated.
class FacebookAppEvents {
public:
    static void activateApp();
    static int activations();

    FacebookAppEvents() = delete;
};

}  // namespace platform::services
