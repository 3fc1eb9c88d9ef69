#pragma once
// The tutorials' interface files as code: the stage elements
// ("PhoneSimulator", "ToolTipView", "TutorialPlayButton"), one file per
// scene class named after it, and the storyboard "Tutorial" with its
// "tutorial" screen (and the onboarding step's "tutorial" of the storyboard
// "Onboarding"). Each file connects the outlets of its owner.
namespace quorvo::tutorials {

/// Registers each file and screen that is not registered yet.
void registerTutorialInterfaceFiles();

}  // namespace quorvo::tutorials
