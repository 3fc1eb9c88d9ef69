/*
 * Makes the onboarding screens available by storyboard name and identifier, so that they can be
 * created without a direct link to their classes. Each entry stores a factory, and no controller
 * is built at registration.
 */
#include "QuorvoOnboarding/OnboardingInterfaceFiles.hpp"

#include "QuorvoOnboarding/AllowTrackingCoordinator.hpp"
#include "QuorvoOnboarding/AllowTrackingViewController.hpp"
#include "QuorvoOnboarding/OnboardingCombinedPermissionsViewController.hpp"
#include "QuorvoOnboarding/OnboardingContactsReasonViewController.hpp"
#include "QuorvoOnboarding/OnboardingPermissionStepViewController.hpp"
#include "QuorvoOnboarding/PermissionDialogView.hpp"
#include "platform/uikit/Storyboard.hpp"

namespace quorvo::onboarding {

namespace {

template <class Screen>
void scene(const char* storyboard, const char* identifier) {
    // An identifier that is already taken is left alone, so calling the registration again does no
    // harm and an entry made earlier by other code stays in force.
    if (platform::ui::Storyboard::hasController(storyboard, identifier)) return;
    platform::ui::Storyboard::registerController(storyboard, identifier, [] { return std::make_shared<Screen>(); });
}

void trackingScene(const char* identifier, managers::AllowTrackingVariant layout) {
    if (platform::ui::Storyboard::hasController(AllowTrackingCoordinator::storyboardName, identifier)) return;
    // The variant is captured by value, because the factory runs long after this call has
    // returned. One class thus serves three identifiers that differ only in layout.
    platform::ui::Storyboard::registerController(AllowTrackingCoordinator::storyboardName, identifier, [layout] {
        return std::make_shared<AllowTrackingViewController>(layout);
    });
}

}  // namespace

// Has to run before any of these identifiers is looked up in its storyboard.
void registerOnboardingInterfaceFiles() {
    registerPermissionDialogNib();
    scene<OnboardingCombinedPermissionsViewController>("Onboarding", "combined_permissions");
    scene<OnboardingPushPermissionViewController>("Onboarding", "push_permission");
    scene<OnboardingContactsPermissionViewController>("Onboarding", "contacts");
    scene<OnboardingContactsReasonViewController>("Onboarding", "contacts_reason");
    trackingScene("AllowTrackingViewController_v1", managers::AllowTrackingVariant::v1);
    trackingScene("AllowTrackingViewController_v2", managers::AllowTrackingVariant::v2);
    trackingScene("AllowTrackingViewController_v3", managers::AllowTrackingVariant::v3);
}

}  // namespace quorvo::onboarding
