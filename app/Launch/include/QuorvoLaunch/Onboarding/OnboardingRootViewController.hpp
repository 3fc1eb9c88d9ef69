#pragma once
// The onboarding container: a navigation controller, its own navigation
// delegate, that fades in over a dimmed background the first time it
// appears, tells the step machine when the fade-in is over, sets the
// navigation bar for each step screen, and fades out and dismisses itself
// when no step is left.
#include <functional>
#include <memory>
#include <string>

#include "platform/uikit/NavigationController.hpp"

namespace quorvo::app {

class OnboardingRootViewControllerDelegate {
public:
    virtual ~OnboardingRootViewControllerDelegate() = default;
    virtual void rootViewControllerDidAppear() = 0;
};

class OnboardingRootViewController : public platform::ui::NavigationController,
                                     public platform::ui::NavigationControllerDelegate {
public:
    static constexpr double fadeDuration = 0.5;
    /// The accessibility identifier of the container's view.
    static constexpr std::string_view viewIdentifier = "onboarding";

    OnboardingRootViewController() = default;

    std::weak_ptr<OnboardingRootViewControllerDelegate> stepDelegate;

    /// Screens shown with the navigation bar hidden (the consent, session
    /// and tutorial steps), by class name.
    static bool hidesNavigationBar(const platform::ui::ViewController& controller);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    platform::ui::StatusBarStyle preferredStatusBarStyle() const override;

    /// Fades out over 0.5 s, dismisses what it presents (no animation) and
    /// then runs the completion at once.
    void dismissWithFade(std::function<void()> completion);

    void willShow(platform::ui::NavigationController& navigation, platform::ui::ViewController& controller,
                  bool animated) override;
};

}  // namespace quorvo::app
