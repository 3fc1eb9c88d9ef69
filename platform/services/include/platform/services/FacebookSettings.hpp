#pragma once
// The social-attribution SDK's settings (FBSDKSettings), a recording fake:
// the advertiser-tracking flag the app sets from the user's answer to the
// tracking prompt (unset until the app sets it). Calls go to the SDK call
// log ("Facebook"); a reset forgets the flag.
#include <optional>

namespace platform::services {

class FacebookSettings {
public:
    static void setAdvertiserTrackingEnabled(bool enabled);
    /// What the app set last; nothing before it set it.
    static std::optional<bool> advertiserTrackingEnabled();

    FacebookSettings() = delete;
};

}  // namespace platform::services
