/*
 * Records privacy choices with the analytics manager, both as tracked events and as a dictionary
 * of consents kept in the user info. A change to single consents reads that dictionary, merges
 * into it and writes it back, so the choices for other trackers survive. Opting out and resetting
 * also switch the manager's own tracking consent.
 */
#include "ZNTLegalImplementation/PrivacyAnalytics.hpp"

namespace zntlegal {

namespace {
nimbl::NimblDictionary boolValues(const std::map<std::string, bool>& consents) {
    nimbl::NimblDictionary out;
    for (const auto& [id, value] : consents) out.emplace(id, nimbl::NimblValue(value));
    return out;
}
}  // namespace

void trackPrivacyEvent(nimbl::NimblManager& nimbl, std::string_view name) {
    nimbl.trackUserAction(std::string(name), {});
}

void trackPrivacySettingsUpdated(nimbl::NimblManager& nimbl, const std::map<std::string, bool>& settings,
                                 const std::optional<platform::URL>& privacyPolicyURL) {
    nimbl::NimblDictionary parameters;
    parameters.emplace(std::string(kPrivacySettingsProperty), nimbl::NimblValue(boolValues(settings)));
    // Without a URL the parameter is left out of the event, not sent as an empty string.
    if (privacyPolicyURL) parameters.emplace("privacy_policy_url", nimbl::NimblValue(privacyPolicyURL->absoluteString()));
    nimbl.trackUserAction(std::string(kPrivacySettingsUpdatedEvent), parameters);
}

nimbl::NimblDictionary storedPrivacySettings(nimbl::NimblManager& nimbl) {
    const nimbl::NimblDictionary info = nimbl.userInfoNimblValue();
    auto it = info.find(std::string(kPrivacySettingsProperty));
    if (it == info.end()) return {};
    // The property may come back as a native dictionary or as a JSON object, which is converted.
    // Any other type is treated like a missing property and gives an empty result.
    if (const auto* map = it->second.get_if<nimbl::NimblDictionary>()) return *map;
    if (const auto* json = it->second.get_if<brasko::JSONValue>())
        if (const auto* object = json->objectValue()) return nimbl::nimblValues(*object);
    return {};
}

// The whole dictionary is written as the property's value, hence the read beforehand. With {a:
// true, b: true} stored, merging {b: false} writes {a: true, b: false}; insert_or_assign is needed
// because emplace would keep the old b.
void mergePrivacySettingsProperty(nimbl::NimblManager& nimbl, const std::map<std::string, bool>& consents) {
    nimbl::NimblDictionary merged = storedPrivacySettings(nimbl);
    for (auto& [id, value] : boolValues(consents)) merged.insert_or_assign(id, std::move(value));
    nimbl.updateUserInfo({{std::string(kPrivacySettingsProperty), nimbl::NimblValue(std::move(merged))}});
}

void disableFirstPartyAnalytics(nimbl::NimblManager& nimbl) {
    nimbl.setAnalyticsTrackingConsent(false);
    trackPrivacyEvent(nimbl, kFirstPartyAnalyticsDisabledEvent);
    // Stores an explicit false, because LegalMenuAlerts::dataSharing shows its opted-out text just
    // for that and takes a missing entry as not opted out.
    mergePrivacySettingsProperty(nimbl, {{std::string(kFirstPartyAnalyticsTrackerID), false}});
}

void resetPrivacySettings(nimbl::NimblManager& nimbl) {
    nimbl.setAnalyticsTrackingConsent(true);
    // Replaces the dictionary and does not merge, so the stored choices of all trackers go. The
    // data sharing alert then offers the opt-out again.
    nimbl.updateUserInfo({{std::string(kPrivacySettingsProperty), nimbl::NimblValue(nimbl::NimblDictionary{})}});
}

}  // namespace zntlegal
