#pragma once
// What the live consent client needs to make its two screens: the banner
// factory and the privacy-settings factory.
#include <memory>

#include "Nimbl/NimblManager.hpp"
#include "ZNTLegal/TrackingConsentClient.hpp"
#include "ZNTLegalImplementation/TrackingConsentClientLive.hpp"
#include "ZNTLegalImplementation/TrackingConsentState.hpp"

namespace zntlegal::detail {

/// What every screen of one live client shares.
struct ConsentScreensContext {
    SaveTrackingPreferences saveTrackingPreferences;
    std::shared_ptr<nimbl::NimblManager> nimbl;
    std::shared_ptr<TrackingConsentStateManager> stateManager;
    PrivacyPolicyURLLookup privacyPolicyURL;
};

/// A live client with what its screens share (the save operation among it).
struct LiveTrackingConsent {
    TrackingConsentClient client;
    std::shared_ptr<const ConsentScreensContext> context;
};
LiveTrackingConsent makeLiveTrackingConsent(PrivacyPolicyURLLookup privacyPolicyURL,
                                            std::shared_ptr<nimbl::NimblManager> nimbl,
                                            std::shared_ptr<TrackingConsentStateManager> stateManager);

/// The banner controller made with `builder` (not presented).
std::shared_ptr<platform::ui::ViewController> makeBannerViewController(std::shared_ptr<const ConsentScreensContext> context,
                                                                       const UIBuilder& builder);

/// The privacy-settings controller over a new store (not presented); it
/// calls `dismiss` with itself when it asks to be closed.
std::shared_ptr<platform::ui::ViewController> makeSettingsViewController(
    const std::shared_ptr<const ConsentScreensContext>& context, const UIBuilder& builder,
    TrackingConsentClient::DismissCallback dismiss);

}  // namespace zntlegal::detail
