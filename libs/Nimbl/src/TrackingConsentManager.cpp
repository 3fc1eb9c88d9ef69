/*
 * Decides by name whether an event may be tracked, using two consent flags kept in storage and two
 * sets of event names. live() builds the manager from closures over one shared state guarded by a
 * mutex, so copies of the manager act on the same consent. The closure that takes the store has to
 * run first: until then the name check answers false, and changing a flag ends in a fatal error.
 */
#include "Nimbl/TrackingConsentManager.hpp"

#include <mutex>
#include <optional>

#include "platform/core/Fatal.hpp"

namespace nimbl {

std::string rawValue(TechnicalEvents event) {
    switch (event) {
        case TechnicalEvents::privacySettingsUpdated: return "privacy_settings_updated";
        case TechnicalEvents::firstPartyAnalyticsDisabled: return "first_party_analytics_disabled";
        case TechnicalEvents::asaAttribution: return "asa_attribution";
    }
    return {};
}

void TrackingConsentManager::TrackingConsent::encode(platform::Encoder& encoder) const {
    auto c = encoder.container();
    c.encode("analytics", analytics);
    c.encode("profiling", profiling);
}

TrackingConsentManager::TrackingConsent TrackingConsentManager::TrackingConsent::decode(platform::Decoder& decoder) {
    auto c = decoder.container();
    return TrackingConsent{c.decode<bool>("analytics"), c.decode<bool>("profiling")};
}

const storages::KVStorageKey<TrackingConsentManager::TrackingConsent>& TrackingConsentManager::storageKey() {
    static const storages::KVStorageKey<TrackingConsent> key("nimbl_tracking_consent");
    return key;
}

TrackingConsentManager TrackingConsentManager::live() {
    struct Cells {
        std::mutex mutex;
        std::shared_ptr<storages::KVStorage> store;
        // Empty until the store has been handed over, which is how the closures tell whether the
        // manager has started.
        std::optional<TrackingConsent> consent;
        std::set<std::string> technicalEvents{rawValue(TechnicalEvents::privacySettingsUpdated),
                                              rawValue(TechnicalEvents::firstPartyAnalyticsDisabled),
                                              rawValue(TechnicalEvents::asaAttribution)};
        std::set<std::string> profilingOnlyEvents;

        // The member pointer selects the flag, so both setters share the start check and the save.
        // The whole consent is written, which keeps the other flag as it was.
        void set(bool TrackingConsent::*field, bool granted) {
            std::unique_lock lock(mutex);
            if (!store || !consent) {
                // Released first, so that nothing run by the fatal error finds the mutex still
                // held.
                lock.unlock();
                platform::fatalError("TrackingConsentManager not started yet");
            }
            consent.value().*field = granted;
            store->setEncoded(*consent, storageKey(), platform::JSONEncoder{});
        }
    };
    auto cells = std::make_shared<Cells>();
    return TrackingConsentManager{
        [cells](std::shared_ptr<storages::KVStorage> store) {
            // Has to be read before the store is moved into the cells below.
            auto stored = store->get(storageKey(), platform::JSONDecoder{});
            std::lock_guard lock(cells->mutex);
            cells->store = std::move(store);
            // With nothing stored, both flags begin as granted. This default reaches storage only
            // when one of the setters runs.
            cells->consent = stored.value_or(TrackingConsent{true, true});
        },
        [cells](const std::string& name) {
            std::lock_guard lock(cells->mutex);
            if (!cells->consent) return false;
            // The order settles names found in both sets: technical events pass whatever the
            // consent. With analytics granted and profiling refused, a profiling-only event is
            // rejected and an ordinary one passes; with both refused, just the technical names
            // pass.
            if (cells->technicalEvents.contains(name)) return true;
            if (cells->profilingOnlyEvents.contains(name)) return cells->consent->profiling;
            return cells->consent->analytics || cells->consent->profiling;
        },
        [cells](bool granted) { cells->set(&TrackingConsent::analytics, granted); },
        [cells](bool granted) { cells->set(&TrackingConsent::profiling, granted); },
        [cells](const std::set<std::string>& names) {
            std::lock_guard lock(cells->mutex);
            // Adds to the built-in names. Both sets live in memory and are not saved with the
            // consent, so added names must be given again after a launch.
            cells->technicalEvents.insert(names.begin(), names.end());
        },
        [cells](const std::set<std::string>& names) {
            std::lock_guard lock(cells->mutex);
            cells->profilingOnlyEvents.insert(names.begin(), names.end());
        },
    };
}

}  // namespace nimbl
