#pragma once
// The onboarding screens' storyboards and interface files, as code: the
// scenes of the storyboard "Onboarding" that this module owns
// ("combined_permissions", "push_permission", "contacts",
// "contacts_reason"), the storyboard "AllowTrackingViewController" with its
// three scenes, and the interface file "PermissionDialogView". Each scene is
// added on its own, so other modules' scenes of "Onboarding" stay.
namespace quorvo::onboarding {

void registerOnboardingInterfaceFiles();

}  // namespace quorvo::onboarding
