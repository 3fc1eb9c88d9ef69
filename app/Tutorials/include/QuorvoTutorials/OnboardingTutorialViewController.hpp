#pragma once
// The onboarding step that hosts the tutorial (the "tutorial" screen of the
// storyboard "Onboarding"): it embeds the tutorial screen in its container
// view, without the appear animation and without dismissing on close, and
// calls `onContinue` when the user closes the tutorial. Without a tutorial
// screen it writes a line and stays empty. Main thread only.
#include <functional>
#include <memory>

#include "QuorvoTutorials/TutorialViewController.hpp"
#include "platform/uikit/ViewController.hpp"

namespace quorvo::tutorials {

class OnboardingTutorialViewController : public platform::ui::ViewController {
public:
    static constexpr const char* storyboardName = "Onboarding";
    static constexpr const char* storyboardIdentifier = "tutorial";
    static constexpr const char* viewIdentifier = "OnboardingTutorialViewController";
    static constexpr const char* missingTutorialLine =
        "[OnboardingTutorialViewController] Failed to display the TutorialViewController because it's nil";

    /// The area that holds the tutorial.
    std::shared_ptr<platform::ui::View> containerView;
    /// Set by the step machine.
    std::function<void()> onContinue;

    /// The embedded tutorial, once loaded.
    std::shared_ptr<TutorialViewController> tutorial() const { return tutorial_; }

    void loadView() override;
    void viewDidLoad() override;
    platform::ui::StatusBarStyle preferredStatusBarStyle() const override;

private:
    std::shared_ptr<TutorialViewController> tutorial_;
};

}  // namespace quorvo::tutorials
