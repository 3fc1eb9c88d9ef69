/*
 * Presents the tutorial video as one step of the onboarding and registers that presenter with the
 * manager. The presenter pushes the screen, and the screen's continue callback stores the viewed
 * flag and then reports the step as finished, which hands control back to the manager.
 */
#include "QuorvoLaunch/Onboarding/TutorialStep.hpp"

#include "QuorvoLaunch/Onboarding/OnboardingManager.hpp"
#include "QuorvoTutorials/OnboardingTutorialViewController.hpp"
#include "QuorvoTutorials/TutorialInterfaceFiles.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/uikit/NavigationItem.hpp"
#include "platform/uikit/Storyboard.hpp"

namespace quorvo::app {

namespace {

constexpr const char* screenEvent = "screen_onboarding_video";

bool presentTutorialStep(OnboardingManager& machine, OnboardingRootViewController& container) {
    using tutorials::OnboardingTutorialViewController;
    tutorials::registerTutorialInterfaceFiles();
    auto screen = platform::ui::Storyboard(OnboardingTutorialViewController::storyboardName)
                      .instantiateViewController<OnboardingTutorialViewController>(
                          OnboardingTutorialViewController::storyboardIdentifier);
    if (!screen) return false;
    std::weak_ptr<OnboardingManager> weak = machine.weak_from_this();
    // The screen holds this closure, so it keeps the manager weakly and does nothing once the
    // manager is gone. The flag is stored before stepDidFinish, so whatever the manager does next
    // already finds it set.
    screen->onContinue = [weak] {
        auto self = weak.lock();
        if (!self) return;
        platform::UserDefaults::standard()->set(platform::PropertyList(true), OnboardingManager::keyHasViewedTutorial);
        self->stepDidFinish();
    };
    screen->navigationItem().setHidesBackButton(true);
    container.pushViewController(screen, true);
    machine.sendStepScreenEvent(screenEvent);
    return true;
}

}  // namespace

void registerTutorialStep() { OnboardingManager::registerStepPresenter(OnboardingManager::Step::Tutorial, presentTutorialStep); }

}  // namespace quorvo::app
