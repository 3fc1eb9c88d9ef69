#pragma once
// The onboarding step that makes an app-API session from the one-time code
// the step machine holds (the "session" screen of the storyboard
// "Onboarding"). It has no controls: each load asks the session service
// once to log in with the shared step machine's code and the consent
// step's two hashes (each may be absent), then calls `onContinue` on
// success, and `onFailed` on a cancel or a failure; a failure also shows its
// banner (the time-out banner, else the error's description). Without a
// code it asks nothing and stays as it is. Main thread only.
#include <functional>

#include "platform/uikit/ViewController.hpp"

namespace quorvo::app {

class OnboardingSessionViewController : public platform::ui::ViewController {
public:
    static constexpr const char* storyboardName = "Onboarding";
    static constexpr const char* storyboardIdentifier = "session";
    static constexpr const char* viewIdentifier = "OnboardingSessionViewController";

    /// Set by the step machine.
    std::function<void()> onContinue;
    std::function<void()> onFailed;

    /// Adds the screen to the storyboard "Onboarding" (once).
    static void registerScene();

    void viewDidLoad() override;
    platform::ui::StatusBarStyle preferredStatusBarStyle() const override;
};

}  // namespace quorvo::app
