/*
 * Logs in with the account kit code as soon as the view loads, behind a clear background. The code
 * and both document hashes come from the shared OnboardingManager. The outcome leaves through
 * onContinue or onFailed, which the presenter sets before pushing the screen because the request
 * starts in viewDidLoad.
 */
#include "QuorvoLaunch/Onboarding/OnboardingSessionViewController.hpp"

#include "QuorvoLaunch/Onboarding/OnboardingManager.hpp"
#include "QuorvoSDK/QuorvoSDK.hpp"
#include "QuorvoSDK/SessionService.hpp"
#include "QuorvoUI/AlertManager.hpp"
#include "platform/uikit/Color.hpp"
#include "platform/uikit/Storyboard.hpp"
#include "platform/uikit/View.hpp"

namespace quorvo::app {

namespace pui = platform::ui;

void OnboardingSessionViewController::registerScene() {
    // The scene is registered again before each presentation, so a second call has to be harmless.
    if (pui::Storyboard::hasController(storyboardName, storyboardIdentifier)) return;
    pui::Storyboard::registerController(storyboardName, storyboardIdentifier,
                                        [] { return std::make_shared<OnboardingSessionViewController>(); });
}

pui::StatusBarStyle OnboardingSessionViewController::preferredStatusBarStyle() const {
    return pui::StatusBarStyle::lightContent;
}

void OnboardingSessionViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    view()->setAccessibilityIdentifier(viewIdentifier);
    view()->setBackgroundColor(pui::Color::clear());

    const auto machine = OnboardingManager::shared();
    // The dereference in the login call relies on this check.
    if (!machine->accountKitCode) return;
    std::weak_ptr<OnboardingSessionViewController> weak = sharedAs<OnboardingSessionViewController>();
    // The terms hash goes before the privacy hash here, the reverse of the order makeLogin takes.
    sdk::QuorvoSDK::shared()->sessionService().login(
        *machine->accountKitCode, machine->sha256TermsOfService, machine->sha256PrivacyPolicy,
        [weak] {
            if (auto self = weak.lock(); self && self->onContinue) self->onContinue();
        },
        [weak] {
            if (auto self = weak.lock(); self && self->onFailed) self->onFailed();
        },
        [weak](const platform::Error& error, bool timedOut) {
            // The banner needs nothing from this screen, so it is shown even when the screen is
            // gone and onFailed is skipped.
            if (auto self = weak.lock(); self && self->onFailed) self->onFailed();
            if (timedOut) {
                ui::AlertManager::shared().showTimeoutBanner();
            } else {
                ui::AlertManager::shared().showBanner(error.localizedDescription());
            }
        });
}

}  // namespace quorvo::app
