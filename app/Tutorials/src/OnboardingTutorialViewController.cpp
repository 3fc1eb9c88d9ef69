/*
 * Hosts the tutorial screen as a child of an onboarding page and turns its closing into the page's
 * continue action. loadView builds a root with one container; viewDidLoad applies the palette,
 * then creates the tutorial, configures it and puts its view in the container. When no tutorial
 * can be created, a line is printed and the container stays empty.
 */
#include "QuorvoTutorials/OnboardingTutorialViewController.hpp"

#include "QuorvoTutorials/TutorialInterfaceFiles.hpp"
#include "TutorialPalette.hpp"
#include "platform/core/Console.hpp"
#include "platform/uikit/NavigationBar.hpp"
#include "platform/uikit/NavigationController.hpp"
#include "platform/uikit/Storyboard.hpp"

namespace quorvo::tutorials {

using namespace platform::ui;

namespace {

constexpr unsigned onboardingFlexibleSize = AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight;

}  // namespace

void OnboardingTutorialViewController::loadView() {
    auto root = std::make_shared<View>(Rect{0, 0, 393, 852});
    containerView = std::make_shared<View>(root->bounds());
    containerView->autoresizingMask = onboardingFlexibleSize;
    root->addSubview(containerView);
    setView(root);
}

StatusBarStyle OnboardingTutorialViewController::preferredStatusBarStyle() const { return tutorialPalette().altStatusBarStyle2; }

void OnboardingTutorialViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    view()->setAccessibilityIdentifier(viewIdentifier);
    const auto colours = tutorialPalette();
    view()->setBackgroundColor(colours.backgroundColor);
    // The bar is coloured only when the page sits in a navigation controller; without one the rest
    // of the setup still runs.
    if (auto* navigation = navigationController()) {
        auto& bar = navigation->navigationBar();
        bar.barTintColor = colours.navigationBarColor;
        bar.setTintColor(colours.navigationBarTextColor);
        TextAttributes title;
        title.foregroundColor = colours.navigationBarTextColor;
        bar.titleTextAttributes = title;
    }
    registerTutorialInterfaceFiles();
    std::shared_ptr<TutorialViewController> tutorial;
    if (Storyboard::hasController(TutorialViewController::storyboardName, TutorialViewController::storyboardIdentifier)) {
        tutorial = Storyboard(TutorialViewController::storyboardName)
                       .instantiateViewController<TutorialViewController>(TutorialViewController::storyboardIdentifier);
    }
    if (!tutorial) {
        platform::console::print(missingTutorialLine);
        return;
    }
    // The flags and the callback are set before view() is first called below, so they are in place
    // when the tutorial loads and appears.
    tutorial->animateDisplay = false;
    tutorial->dismissOnClose = false;
    std::weak_ptr<OnboardingTutorialViewController> weak = weakAs<OnboardingTutorialViewController>();
    // The tutorial becomes a child of this controller, so a strong capture here would make the two
    // keep each other alive.
    tutorial->onClose = [weak] {
        auto self = weak.lock();
        if (self && self->onContinue) self->onContinue();
    };
    // Follows UIKit's containment order: add the child, place its view, then call didMove.
    addChild(tutorial);
    auto content = tutorial->view();
    containerView->addSubview(content);
    content->setFrame(containerView->bounds());
    content->autoresizingMask = onboardingFlexibleSize;
    tutorial->didMove(this);
    tutorial_ = tutorial;
}

}  // namespace quorvo::tutorials
