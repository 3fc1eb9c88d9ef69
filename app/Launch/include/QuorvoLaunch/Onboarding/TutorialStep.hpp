#pragma once
// The onboarding's tutorial step: the "tutorial" screen of the storyboard
// "Onboarding" (the tutorial embedded, closing continues), pushed animated
// with the back button hidden and the screen event "screen_onboarding_video";
// its `onContinue` stores "OnboardingManager.HasViewedTutorial" and finishes
// the step. Registered with the step machine at launch.
namespace quorvo::app {

void registerTutorialStep();

}  // namespace quorvo::app
