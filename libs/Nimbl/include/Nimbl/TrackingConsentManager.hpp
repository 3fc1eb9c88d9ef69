#pragma once
// The user's analytics and profiling consents for the analytics library,
// kept in user defaults ("nimbl_tracking_consent", {"analytics", "profiling"})
// across launches, and the gate every user action passes:
//   not started                        -> refused
//   a technical event                  -> allowed whatever the consents say
//   a profiling-only event             -> the profiling consent
//   any other name                     -> allowed unless both are denied
// Technical events start as the three of TechnicalEvents; both sets only
// grow, and live in memory only. Nothing stored (or an undecodable record)
// means both consents granted (not written back).
//
// A value of closures over shared cells; copies share the cells, which a
// lock guards, so it may be used from any thread.
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "Storages/KVStorage.hpp"
#include "platform/foundation/Coding.hpp"

namespace nimbl {

enum class TechnicalEvents { privacySettingsUpdated, firstPartyAnalyticsDisabled, asaAttribution };
/// "privacy_settings_updated", "first_party_analytics_disabled", "asa_attribution".
std::string rawValue(TechnicalEvents event);

struct TrackingConsentManager {
    struct TrackingConsent {
        bool analytics = true;
        bool profiling = true;

        friend bool operator==(const TrackingConsent&, const TrackingConsent&) = default;
        void encode(platform::Encoder& encoder) const;
        static TrackingConsent decode(platform::Decoder& decoder);
    };

    std::function<void(std::shared_ptr<storages::KVStorage>)> _start;
    std::function<bool(const std::string&)> _canTrackUserAction;
    std::function<void(bool)> _setAnalyticsTrackingConsent;
    std::function<void(bool)> _setProfilingTrackingConsent;
    std::function<void(const std::set<std::string>&)> _addTechnicalEvents;
    std::function<void(const std::set<std::string>&)> _addProfilingOnlyEvents;

    void start(std::shared_ptr<storages::KVStorage> store) const { _start(std::move(store)); }
    bool canTrackUserAction(const std::string& name) const { return _canTrackUserAction(name); }
    /// Stops the process before start ("TrackingConsentManager not started yet").
    void setAnalyticsTrackingConsent(bool granted) const { _setAnalyticsTrackingConsent(granted); }
    void setProfilingTrackingConsent(bool granted) const { _setProfilingTrackingConsent(granted); }
    void addTechnicalEvents(const std::set<std::string>& names) const { _addTechnicalEvents(names); }
    void addProfilingOnlyEvents(const std::set<std::string>& names) const { _addProfilingOnlyEvents(names); }

    /// "nimbl_tracking_consent"
    static const storages::KVStorageKey<TrackingConsent>& storageKey();
    static TrackingConsentManager live();
};

}  // namespace nimbl
