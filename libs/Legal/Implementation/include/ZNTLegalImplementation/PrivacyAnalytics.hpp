#pragma once
// The privacy events of the consent banner and the privacy settings, and the
// analytics user property "privacy_settings" (tracker id -> Boolean consent)
// in which the tracking consents are kept across launches. Every event goes
// out as a user action of the analytics facade. None of these fails.
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "Nimbl/NimblManager.hpp"
#include "Nimbl/NimblValue.hpp"
#include "platform/foundation/URL.hpp"

namespace zntlegal {

inline constexpr std::string_view kPrivacySettingsProperty = "privacy_settings";
inline constexpr std::string_view kPrivacySettingsUpdatedEvent = "privacy_settings_updated";
inline constexpr std::string_view kFirstPartyAnalyticsDisabledEvent = "first_party_analytics_disabled";
/// The id under which the first-party analytics consent is kept.
inline constexpr std::string_view kFirstPartyAnalyticsTrackerID = "analytics.znt";

/// The event with no parameters.
void trackPrivacyEvent(nimbl::NimblManager& nimbl, std::string_view name);

inline void trackPrivacyBannerDisplayed(nimbl::NimblManager& n) { trackPrivacyEvent(n, "privacy_banner_displayed"); }
inline void trackPrivacyBannerClosed(nimbl::NimblManager& n) { trackPrivacyEvent(n, "privacy_banner_closed"); }
inline void trackPrivacyBannerAcceptAll(nimbl::NimblManager& n) { trackPrivacyEvent(n, "privacy_banner_accept_all"); }
inline void trackPrivacyBannerCustomize(nimbl::NimblManager& n) { trackPrivacyEvent(n, "privacy_banner_customize"); }
inline void trackPrivacySettingsDisplayed(nimbl::NimblManager& n) {
    trackPrivacyEvent(n, "privacy_settings_displayed");
}
inline void trackPrivacySettingsCancel(nimbl::NimblManager& n) { trackPrivacyEvent(n, "privacy_settings_cancel"); }
inline void trackPrivacySettingsDismissedSwipingDown(nimbl::NimblManager& n) {
    trackPrivacyEvent(n, "privacy_settings_dismissed_swiping_down");
}
inline void trackPrivacySettingsDone(nimbl::NimblManager& n) { trackPrivacyEvent(n, "privacy_settings_done"); }
inline void trackPrivacySettingsAcceptAll(nimbl::NimblManager& n) {
    trackPrivacyEvent(n, "privacy_settings_accept_all");
}
inline void trackPrivacySettingsDeny(nimbl::NimblManager& n) { trackPrivacyEvent(n, "privacy_settings_deny"); }

/// "privacy_settings_updated" with "privacy_settings" (the map) and, when an
/// address is given, "privacy_policy_url" (its absolute text).
void trackPrivacySettingsUpdated(nimbl::NimblManager& nimbl, const std::map<std::string, bool>& settings,
                                 const std::optional<platform::URL>& privacyPolicyURL);

/// The stored "privacy_settings" map; empty when absent or not a map.
nimbl::NimblDictionary storedPrivacySettings(nimbl::NimblManager& nimbl);

/// Sets the given consents over the stored map (given values win, other
/// entries stay) and stores the result back.
void mergePrivacySettingsProperty(nimbl::NimblManager& nimbl, const std::map<std::string, bool>& consents);

/// First-party analytics consent off, the event "first_party_analytics_disabled",
/// and "analytics.znt" stored as false.
void disableFirstPartyAnalytics(nimbl::NimblManager& nimbl);

/// First-party analytics consent on, and every stored consent dropped.
void resetPrivacySettings(nimbl::NimblManager& nimbl);

}  // namespace zntlegal
