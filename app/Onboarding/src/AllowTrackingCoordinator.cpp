/*
 * Builds the tracking-consent page for one variant and hands back the navigation controller that
 * holds it. The scenes are registered first, then one is instantiated by identifier. The page's
 * dismissal is passed on to `onDismissed`.
 */
#include "QuorvoOnboarding/AllowTrackingCoordinator.hpp"

#include "QuorvoOnboarding/AllowTrackingViewController.hpp"
#include "QuorvoOnboarding/OnboardingInterfaceFiles.hpp"
#include "platform/uikit/Storyboard.hpp"

namespace quorvo::onboarding {

std::shared_ptr<platform::ui::ViewController> AllowTrackingCoordinator::start() {
    registerOnboardingInterfaceFiles();
    // Any variant other than v1 and v2 gets the v3 scene.
    const char* scene = variant == managers::AllowTrackingVariant::v1   ? "AllowTrackingViewController_v1"
                        : variant == managers::AllowTrackingVariant::v2 ? "AllowTrackingViewController_v2"
                                                                        : "AllowTrackingViewController_v3";
    auto screen = platform::ui::Storyboard(storyboardName).instantiateViewController(scene);
    if (auto page = std::dynamic_pointer_cast<AllowTrackingViewController>(screen)) {
        // Weak, because this coordinator holds the navigation controller, which holds the page: a
        // strong capture would close a cycle. The caller must therefore keep the coordinator
        // alive, or `onDismissed` does not run.
        std::weak_ptr<AllowTrackingCoordinator> weak = weak_from_this();
        page->onDismiss = [weak] {
            auto self = weak.lock();
            if (self && self->onDismissed) self->onDismissed();
        };
    }
    navigationController->setViewControllers({screen}, false);
    navigationController->modalPresentationStyle = platform::ui::ModalPresentationStyle::overFullScreen;
    return navigationController;
}

}  // namespace quorvo::onboarding
