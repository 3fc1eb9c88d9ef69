/*
 * Wires one client's shared context and a UI builder into its two consent controllers. The banner
 * receives a closure that makes the settings on demand, so the trackers shown there are read from
 * the state manager when the closure runs, not when the banner is made.
 */
#include "TrackingConsentScreens.hpp"

#include "ZNTLegalImplementation/Banner.hpp"
#include "ZNTLegalImplementation/SettingsView.hpp"

namespace zntlegal::detail {

std::shared_ptr<platform::ui::ViewController> makeBannerViewController(std::shared_ptr<const ConsentScreensContext> context,
                                                                       const UIBuilder& builder) {
    auto url = context->privacyPolicyURL();
    // Captures the shared pointer and the builder by value, because the closure outlives this
    // call.
    BannerUIViewController::SettingsUI settingsUI = [context, builder](TrackingConsentClient::DismissCallback dismiss) {
        return makeSettingsViewController(context, builder, std::move(dismiss));
    };
    return std::make_shared<BannerUIViewController>(context->saveTrackingPreferences, std::move(settingsUI),
                                                    context->nimbl, std::move(url), builder);
}

std::shared_ptr<platform::ui::ViewController> makeSettingsViewController(
    const std::shared_ptr<const ConsentScreensContext>& context, const UIBuilder& builder,
    TrackingConsentClient::DismissCallback dismiss) {
    // Takes a snapshot of the trackers, so edits stay in the settings until they are saved.
    SettingsState initial{context->stateManager->read().trackers, context->privacyPolicyURL(), builder.style()};
    SettingsViewEnvironment environment{context->saveTrackingPreferences, std::move(dismiss), context->nimbl};
    return zntlegal::makeSettingsViewController(std::move(initial), std::move(environment));
}

}  // namespace zntlegal::detail
