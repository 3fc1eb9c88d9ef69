/*
 * A navigation controller that hosts the onboarding screens. Its view starts fully transparent,
 * fades in when it first appears and fades out again through dismissWithFade. The end of the
 * fade-in is reported to the step delegate, which is held weakly and may be gone by then. The
 * controller is also its own navigation delegate, so it sets up the bar before a screen is shown.
 */
#include "QuorvoLaunch/Onboarding/OnboardingRootViewController.hpp"

#include "QuorvoUI/PaletteManager.hpp"
#include "platform/uikit/Color.hpp"
#include "platform/uikit/Image.hpp"
#include "platform/uikit/NavigationBar.hpp"
#include "platform/uikit/View.hpp"

namespace quorvo::app {

namespace pui = platform::ui;
using quorvo::ui::PaletteManager;

bool OnboardingRootViewController::hidesNavigationBar(const pui::ViewController& controller) {
    // The match is on the class name as text, so renaming one of these classes brings the bar back
    // on its screen without a compile error.
    const auto name = controller.className();
    return name == "OnboardingConsentViewController" || name == "OnboardingSessionViewController" ||
           name == "OnboardingTutorialViewController";
}

void OnboardingRootViewController::viewDidLoad() {
    NavigationController::viewDidLoad();
    // Without this, willShow is not called and the bar keeps the see-through look set below on
    // every screen.
    delegate = sharedAs<pui::NavigationControllerDelegate>();
    auto& bar = navigationBar();
    bar.shadowImage = pui::Image();
    bar.setBackgroundImage(pui::Image(), pui::BarMetrics::defaultMetrics);
    bar.isTranslucent = true;
    view()->setBackgroundColor(pui::Color::black().withAlphaComponent(0.8));
    view()->setAlpha(0);
    view()->setClipsToBounds(false);
    view()->setAccessibilityIdentifier(std::string(viewIdentifier));
}

void OnboardingRootViewController::viewWillAppear(bool animated) {
    NavigationController::viewWillAppear(animated);
    // Alpha doubles as the "not yet faded in" mark: a later appearance finds 1 and neither fades
    // nor notifies the step delegate again.
    if (view()->alpha() != 0) return;
    std::weak_ptr<OnboardingRootViewController> weak = sharedAs<OnboardingRootViewController>();
    pui::View::animate(
        fadeDuration,
        [weak] {
            if (auto self = weak.lock()) self->view()->setAlpha(1);
        },
        [weak](bool) {
            auto self = weak.lock();
            if (!self) return;
            if (auto machine = self->stepDelegate.lock()) machine->rootViewControllerDidAppear();
        });
}

pui::StatusBarStyle OnboardingRootViewController::preferredStatusBarStyle() const {
    const auto& palette = PaletteManager::shared().palette;
    return palette ? palette->altStatusBarStyle : pui::StatusBarStyle::defaultStyle;
}

void OnboardingRootViewController::dismissWithFade(std::function<void()> completion) {
    std::weak_ptr<OnboardingRootViewController> weak = sharedAs<OnboardingRootViewController>();
    pui::View::animate(
        fadeDuration,
        [weak] {
            if (auto self = weak.lock()) self->view()->setAlpha(0);
        },
        [weak, completion = std::move(completion)](bool) {
            // A modal still on top is removed without animation before the completion runs. The
            // completion runs even if this controller is already gone.
            if (auto self = weak.lock(); self && self->presentedViewController()) self->dismiss(false);
            if (completion) completion();
        });
}

void OnboardingRootViewController::willShow(pui::NavigationController&, pui::ViewController& controller, bool) {
    if (hidesNavigationBar(controller)) {
        setNavigationBarHidden(true, false);
        return;
    }
    setNavigationBarHidden(false, false);
    auto& bar = navigationBar();
    bar.shadowImage = pui::Image();
    // Passing no image drops the empty one set in viewDidLoad, so the bar gets its default
    // background back.
    bar.setBackgroundImage(std::nullopt, pui::BarMetrics::defaultMetrics);
    bar.isTranslucent = false;
}

}  // namespace quorvo::app
