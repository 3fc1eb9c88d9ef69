/*
 * Ties the consent client together. On start, the registered trackers are merged with the stored
 * answers, the result is written to the state manager, and decided consents go to the tracker
 * callbacks and the stored property. Later answers take the same write and apply steps through
 * save. The client's closures share one LiveClient, whose UI builder is set by start, so start has
 * to come before a request for the settings screen.
 */
#include "ZNTLegalImplementation/TrackingConsentClientLive.hpp"

#include <set>

#include "TrackingConsentScreens.hpp"
#include "ZNTLegalImplementation/PrivacyAnalytics.hpp"
#include "ZNTLegalImplementation/TrackingConsentPublicState.hpp"
#include "platform/concurrency/MainActor.hpp"
#include "platform/core/Fatal.hpp"

namespace zntlegal {

using Tracker = TrackingConsentInternalState::Tracker;

// All or nothing: one entry without a boolean makes the whole result nullopt, so a true flag
// beside a text value is not returned alone. An empty dictionary gives an empty map, not nullopt.
std::optional<std::map<std::string, bool>> privacySettingsFromNimblProperty(const nimbl::NimblDictionary& property) {
    std::map<std::string, bool> out;
    for (const auto& [id, value] : property) {
        if (const bool* flag = value.get_if<bool>()) {
            out.emplace(id, *flag);
            continue;
        }
        // A flag can also come wrapped as JSON. A JSON value that yields no boolean falls through
        // to the nullopt below.
        if (const auto* json = value.get_if<brasko::JSONValue>()) {
            if (auto flag = json->boolValue()) {
                out.emplace(id, *flag);
                continue;
            }
        }
        return std::nullopt;
    }
    return out;
}

// Only registered trackers appear in the result, in registration order; stored ids that are no
// longer registered are ignored. For example, with a stored as true, a new tracker b in the same
// category becomes accepted, while a new c in another category is denied under
// neverAskAndFallbackToDeny and otherwise stays undefined.
TrackerList mergeRegisteredTrackers(const std::vector<TrackerToRegister>& registrations,
                                    const std::map<std::string, bool>& stored, StrategyWhenAddingNewTrackers strategy) {
    TrackerList trackers;
    trackers.reserve(registrations.size());
    for (const auto& registration : registrations) {
        TrackerConsent consent = TrackerConsent::undefined;
        if (auto it = stored.find(registration.info.id); it != stored.end())
            consent = it->second ? TrackerConsent::accepted : TrackerConsent::denied;
        trackers.push_back(Tracker{registration.info, {registration.behaviour}, consent});
    }
    bool anyDefined = false;
    for (const auto& tracker : trackers) anyDefined = anyDefined || tracker.consent != TrackerConsent::undefined;
    // If none of the trackers has an answer, the user has not chosen yet. They all stay undefined
    // whatever the strategy, so the fallback cannot deny them before the user is asked.
    if (!anyDefined) return trackers;

    for (std::size_t i = 0; i < trackers.size(); ++i) {
        if (trackers[i].consent != TrackerConsent::undefined) continue;
        // Works on a copy and loops by index because upsertTracker modifies the list being walked.
        Tracker tracker = trackers[i];
        bool categoryAccepted = false;
        for (const auto& other : trackers)
            categoryAccepted = categoryAccepted || (other.info.category == tracker.info.category &&
                                                    other.consent == TrackerConsent::accepted);
        // Acceptance in the category wins over the strategy, which is consulted only when no
        // tracker of that category is accepted.
        if (categoryAccepted) {
            tracker.consent = TrackerConsent::accepted;
        } else if (strategy == StrategyWhenAddingNewTrackers::neverAskAndFallbackToDeny) {
            tracker.consent = TrackerConsent::denied;
        }
        upsertTracker(tracker, tracker.info.id, trackers);
    }
    return trackers;
}

// Undefined consents are left out entirely: with a accepted and b undefined, only a's callback
// runs, with true, and only a goes into the property. If nothing is decided, the property is not
// touched.
void applyConsents(const TrackerList& trackers, nimbl::NimblManager& nimbl) {
    TrackerList decided;
    for (const auto& tracker : trackers)
        if (tracker.consent != TrackerConsent::undefined) decided.push_back(tracker);
    for (const auto& tracker : decided)
        if (tracker.behaviour.callback) tracker.behaviour.callback(tracker.consent == TrackerConsent::accepted);
    if (!decided.empty()) mergePrivacySettingsProperty(nimbl, consentsByID(decided));
}

namespace {

// Everything the closures of one live client share.
struct LiveClient {
    std::optional<UIBuilder> uiBuilder;
    std::shared_ptr<TrackingConsentStateMulticastWrapper> wrapper;
    std::shared_ptr<const detail::ConsentScreensContext> screens;
};

platform::Task<void> save(std::shared_ptr<TrackingConsentStateManager> stateManager,
                          std::shared_ptr<nimbl::NimblManager> nimbl, PrivacyPolicyURLLookup privacyPolicyURL,
                          TrackingPreferences preferences) {
    // After this hop the coroutine does not suspend again, so no other main actor work can come
    // between reading the trackers and writing them back.
    co_await platform::MainActor::hop();
    const TrackerList current = stateManager->read().trackers;
    TrackerList next = applying(preferences, current);
    // An unchanged answer stops here: no callbacks run and no update event is tracked.
    if (next == current) co_return;
    stateManager->write([&](TrackingConsentInternalState& state) { state.trackers = next; });
    applyConsents(next, *nimbl);
    trackPrivacySettingsUpdated(*nimbl, consentsByID(next), privacyPolicyURL());
}

// Ends the program if start has not set a builder yet. The reference points into the client, so it
// must not be kept beyond it or across another start.
const UIBuilder& requireBuilder(const LiveClient& client) {
    if (!client.uiBuilder) platform::fatalError(kNoUIBuilderMessage);
    return *client.uiBuilder;
}

void start(const std::shared_ptr<LiveClient>& client, const std::vector<TrackerToRegister>& registrations,
           StrategyWhenAddingNewTrackers strategy, UIBuilder builder) {
    client->uiBuilder = std::move(builder);

    // The banner factory ends up in the public state kept by the wrapper, which the client owns. A
    // strong capture would close a cycle and the client would never be freed.
    std::weak_ptr<LiveClient> weak = client;
    TrackingConsentState::ShouldShow::Presenter bannerFactory =
        [weak]() -> std::shared_ptr<platform::ui::ViewController> {
        auto self = weak.lock();
        if (!self) platform::fatalError(kNoUIBuilderMessage);
        return detail::makeBannerViewController(self->screens, requireBuilder(*self));
    };
    // Captures the wrapper and the state manager rather than the client, so the running task does
    // not keep the client alive.
    static_cast<void>(platform::MainActor::startTask(
        [wrapper = client->wrapper, stateManager = client->screens->stateManager, bannerFactory] {
            return makePublicState(wrapper, stateManager, bannerFactory);
        }));

    auto& nimbl = *client->screens->nimbl;
    nimbl.addTechnicalEvents({std::string(kPrivacySettingsUpdatedEvent), std::string(kFirstPartyAnalyticsDisabledEvent)});
    // Unreadable stored settings are treated like missing ones, so the trackers then start out
    // undefined.
    const auto stored = privacySettingsFromNimblProperty(storedPrivacySettings(nimbl)).value_or(std::map<std::string, bool>{});
    TrackerList merged = mergeRegisteredTrackers(registrations, stored, strategy);
    client->screens->stateManager->write([&](TrackingConsentInternalState& state) { state.trackers = merged; });
    // Consents filled in by the merge are passed on here too, not just those the user gave.
    applyConsents(merged, nimbl);
}

}  // namespace

detail::LiveTrackingConsent detail::makeLiveTrackingConsent(PrivacyPolicyURLLookup privacyPolicyURL,
                                                            std::shared_ptr<nimbl::NimblManager> nimbl,
                                                            std::shared_ptr<TrackingConsentStateManager> stateManager) {
    auto client = std::make_shared<LiveClient>();
    client->wrapper = TrackingConsentStateMulticastWrapper::make();
    auto context = std::make_shared<detail::ConsentScreensContext>();
    context->nimbl = std::move(nimbl);
    context->stateManager = std::move(stateManager);
    context->privacyPolicyURL = std::move(privacyPolicyURL);
    // Reads from the context because the parameters have been moved from by now. Capturing the
    // members instead of the context itself avoids a cycle, as the context holds this closure.
    context->saveTrackingPreferences = [stateManager = context->stateManager, nimbl = context->nimbl,
                                        lookup = context->privacyPolicyURL](TrackingPreferences preferences) {
        return save(stateManager, nimbl, lookup, std::move(preferences));
    };
    client->screens = context;

    TrackingConsentClient out;
    out._start = [client](std::vector<TrackerToRegister> trackers, StrategyWhenAddingNewTrackers strategy,
                          UIBuilder builder) { start(client, trackers, strategy, std::move(builder)); };
    // Makes a new stream for each call, all fed by the same multicast.
    out._state = [wrapper = client->wrapper] { return wrapper->multicast->makeStream(); };
    out._showSettingsUI = [client](TrackingConsentClient::DismissCallback dismiss) {
        return detail::makeSettingsViewController(client->screens, requireBuilder(*client), std::move(dismiss));
    };
    out._cachedState = [wrapper = client->wrapper] { return wrapper->getState(); };
    return {std::move(out), client->screens};
}

TrackingConsentClient makeLiveTrackingConsentClient(PrivacyPolicyURLLookup privacyPolicyURL,
                                                    std::shared_ptr<nimbl::NimblManager> nimbl,
                                                    std::shared_ptr<TrackingConsentStateManager> stateManager) {
    // The screens context can be dropped from the result because the client's closures hold the
    // LiveClient, which owns it.
    return detail::makeLiveTrackingConsent(std::move(privacyPolicyURL), std::move(nimbl), std::move(stateManager))
        .client;
}

}  // namespace zntlegal
