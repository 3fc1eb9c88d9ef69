#pragma once
// The live tracking-consent client. `start` registers the host's trackers,
// restores their consents from the analytics property "privacy_settings",
// decides what newly added trackers get, publishes the state and tells every
// decided tracker whether it may run; the banner and the privacy settings
// save the user's answers through one save operation; `state` and
// `cachedState` give the public state. Nothing is presented here: callers
// present the controllers they are given.
//
//   auto stateManager = std::make_shared<zntlegal::TrackingConsentStateManager>();
//   auto consent = zntlegal::liveTrackingConsentClient(vantor, nimbl, stateManager);
//   consent.start(trackers, StrategyWhenAddingNewTrackers::neverAskAndFallbackToDeny, UIBuilder::standard(style));
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Nimbl/NimblManager.hpp"
#include "Nimbl/NimblValue.hpp"
#include "Vantor/Vantor.hpp"
#include "ZNTLegal/TrackingConsentClient.hpp"
#include "ZNTLegalImplementation/TrackingConsentState.hpp"
#include "platform/concurrency/Task.hpp"
#include "platform/foundation/URL.hpp"

namespace zntlegal {

/// The stop message of asking for a consent screen before `start`.
inline constexpr std::string_view kNoUIBuilderMessage = "Fatal error";

/// The save operation the consent screens are given; callable from any task.
using SaveTrackingPreferences = std::function<platform::Task<void>(TrackingPreferences)>;

/// Finds the privacy-notice address now (none without a cached setup answer).
using PrivacyPolicyURLLookup = std::function<std::optional<platform::URL>()>;

/// The stored property as consents: the whole map when every value is a
/// Boolean; nothing when any value is not.
std::optional<std::map<std::string, bool>> privacySettingsFromNimblProperty(const nimbl::NimblDictionary& property);

/// One tracker per registration, in order, with its stored consent; when
/// some consent is defined, an undefined tracker becomes accepted when its
/// category has an accepted tracker, otherwise denied or (asking) left
/// undefined.
TrackerList mergeRegisteredTrackers(const std::vector<TrackerToRegister>& registrations,
                                    const std::map<std::string, bool>& stored, StrategyWhenAddingNewTrackers strategy);

/// Runs each decided tracker's behaviour, in order, and merges their
/// consents into "privacy_settings" (nothing written when none is decided).
void applyConsents(const TrackerList& trackers, nimbl::NimblManager& nimbl);

/// The live client over the shared state manager.
TrackingConsentClient makeLiveTrackingConsentClient(PrivacyPolicyURLLookup privacyPolicyURL,
                                                    std::shared_ptr<nimbl::NimblManager> nimbl,
                                                    std::shared_ptr<TrackingConsentStateManager> stateManager);

/// The live client; the privacy-notice address is the cached setup answer's.
template <class AppSettings>
TrackingConsentClient liveTrackingConsentClient(const vantor::Vantor<AppSettings>& vantor,
                                                std::shared_ptr<nimbl::NimblManager> nimbl,
                                                std::shared_ptr<TrackingConsentStateManager> stateManager) {
    PrivacyPolicyURLLookup lookup = [cached = vantor.cachedSetupResponse]() -> std::optional<platform::URL> {
        if (auto response = cached()) return response->settings().specialSettings().pnURL();
        return std::nullopt;
    };
    return makeLiveTrackingConsentClient(std::move(lookup), std::move(nimbl), std::move(stateManager));
}

}  // namespace zntlegal
