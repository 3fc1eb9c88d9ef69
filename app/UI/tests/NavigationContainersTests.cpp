// Navigation containers, the tab bar, showing a controller as root and the
// slide-down dismissal, on the manual clock.
#include <gmock/gmock.h>

#include "QuorvoUI/BaseNavigationController.hpp"
#include "QuorvoUI/DismissAnimator.hpp"
#include "QuorvoUI/Interactor.hpp"
#include "QuorvoUI/PaletteManager.hpp"
#include "QuorvoUI/QVOTabController.hpp"
#include "QuorvoUI/RootShowable.hpp"
#include "UITestFixture.hpp"
#include "platform/uikit/ImageView.hpp"
#include "platform/uikit/Screen.hpp"
#include "platform/uikit/TabBarItem.hpp"

namespace quorvo::ui::test {
namespace {

using namespace platform::ui;

// The fixture holds a root and a modal for the tests that switch roots under a presented screen.
// `window` stays null until presentModalOverARoot() runs, and the tests that build their own
// window declare a local of the same name that hides this one.
class NavigationContainersTest : public UIKitTest {
protected:
    /// `oldRoot` shown in `window`, presenting `modal` full screen.
    void presentModalOverARoot() {
        window = show(oldRoot);
        modal->modalPresentationStyle = ModalPresentationStyle::fullScreen;
        // The order matters: `oldRoot` is already in a shown window when it presents. Settling
        // afterwards ends the presentation, so a test that dismisses the modal next starts from a
        // finished state and not from a transition still running.
        oldRoot->present(modal, false);
        ui.settle();
    }
    std::shared_ptr<ViewController> oldRoot = std::make_shared<ViewController>();
    std::shared_ptr<ViewController> modal = std::make_shared<ViewController>();
    std::shared_ptr<Window> window;
};

TEST_F(NavigationContainersTest, NavigationBarInThePalettesColours) {
    // The value has to be written before this test touches PaletteManager::shared(), because the
    // shared palette keeps the style it was built with.
    writeInfo(R"({"Palette": "dark"})");
    auto navigation = std::make_shared<BaseNavigationController>(std::make_shared<ViewController>());
    // No window is needed here: once the view is loaded, the bar must already carry its colours.
    navigation->loadViewIfNeeded();
    const NavigationBar& bar = navigation->navigationBar();
    const auto& palette = *PaletteManager::shared().palette;
    EXPECT_FALSE(bar.isTranslucent);
    EXPECT_EQ(bar.barTintColor, palette.navigationBarColor);
    // Comparing with the palette alone would pass for either style. The literal black proves that
    // the dark one was really in use.
    EXPECT_EQ(bar.barTintColor, Color::black());
    EXPECT_EQ(bar.tintColor(), palette.navigationBarTextColor);
    EXPECT_EQ(bar.titleTextAttributes->foregroundColor, palette.navigationBarTextColor);
    EXPECT_EQ(bar.largeTitleTextAttributes->foregroundColor, palette.navigationBarTextColor);
}

std::shared_ptr<ViewController> tab(const std::string& title) {
    auto controller = std::make_shared<ViewController>();
    controller->setTitle(title);
    return controller;
}

// The bar's height is fixed at 117 points and its y follows from the window's height, so each
// layout pass has to place it anew. The test checks the first layout, a resize and a change of
// tab.
TEST_F(NavigationContainersTest, TheTallTabBarSitsOnTheBottomEdgeOnEveryLayoutPass) {
    auto tabs = std::make_shared<QVOTabController>();
    tabs->setViewControllers({tab("Record"), tab("Calendar")});
    auto window = std::make_shared<Window>(Rect{0, 0, 393, 800});
    window->setRootViewController(tabs);
    window->makeKeyAndVisible();
    ui.settle();
    TabBar& bar = tabs->tabBar();
    // 800 - 117 = 683: the bar's lower edge meets the window's bottom.
    EXPECT_EQ(bar.frame(), (Rect{0, 683, 393, 117}));
    EXPECT_EQ(bar.barTintColor, Color::black());
    EXPECT_TRUE(bar.isOpaque);
    EXPECT_FALSE(bar.isTranslucent);
    EXPECT_EQ(bar.barStyle, BarStyle::black);
    EXPECT_TRUE(bar.layer().masksToBounds);
    EXPECT_EQ(bar.layer().cornerRadius(), 10);
    // These are the two top corners. The bottom ones stay square because they lie on the window's
    // edge.
    EXPECT_EQ(bar.layer().maskedCorners, CornerMask::minXMinY | CornerMask::maxXMinY);
    // These settings are read from the appearance proxy of the TabBar class, not from this bar
    // instance.
    const TabBarProxy& proxy = TabBar::appearance();
    EXPECT_EQ(proxy.shadowImage, Image());
    EXPECT_EQ(proxy.backgroundImage, Image());
    EXPECT_EQ(proxy.layerBorderWidth, 0);
    EXPECT_EQ(proxy.clipsToBounds, true);

    // A size change lays the bar out again.
    window->setFrame({0, 0, 600, 500});
    ui.settle();
    // 500 - 117 = 383, and the width follows the window from 393 to 600. The height must not
    // change with either.
    EXPECT_EQ(bar.frame(), (Rect{0, 383, 600, 117}));
    // Selecting another tab must leave the frame alone; a bar sized only at the first layout could
    // fall back to another height here.
    tabs->setSelectedIndex(1);
    ui.settle();
    EXPECT_EQ(bar.frame(), (Rect{0, 383, 600, 117}));
}

// With no window to put the controller in, showAsRoot has to return after writing its warning.
// Nothing is thrown and no window is created for it.
TEST_F(NavigationContainersTest, ShowAsRootWithoutAWindowOnlyWarns) {
    auto controller = std::make_shared<ViewController>();
    showAsRoot(controller);
    EXPECT_EQ(world.console().texts().back(), "WARNING: no window!");
}

TEST_F(NavigationContainersTest, ShowAsRootOnAnEmptyWindowSetsTheRootDirectly) {
    auto window = std::make_shared<Window>();
    auto controller = std::make_shared<ViewController>();
    // The window has no root and the controller is not in it yet, but currentWindow must still
    // find it. showAsRoot depends on such a window being found.
    EXPECT_EQ(currentWindow(*controller), window.get());
    showAsRoot(controller);
    EXPECT_EQ(window->rootViewController(), controller);
    // The test does not call makeKeyAndVisible itself, so showAsRoot has to leave the window key
    // and visible.
    EXPECT_TRUE(window->isKeyWindow());
    EXPECT_FALSE(window->isHidden());
    ASSERT_EQ(window->subviews().size(), 1u);  // the root's view, no snapshot
    EXPECT_EQ(window->subviews().front().get(), controller->view().get());
}

// Follows the switch through its stages: a snapshot covers the window at once, the modal is
// dismissed beneath it, the root is replaced, and the snapshot then fades for 400 ms and is
// removed.
TEST_F(NavigationContainersTest, SwitchingTheRootDismissesTheModalThenCrossFades) {
    presentModalOverARoot();

    auto newRoot = std::make_shared<ViewController>();
    newRoot->view()->setAccessibilityIdentifier("newRoot");
    showAsRoot(newRoot);
    // Looks at the frontmost subview afresh on each call, since the hierarchy changes between
    // checks. The cast gives null when a plain view is in front, which is how the test sees that
    // the snapshot has gone.
    auto snapshotOnTop = [&]() -> ImageView* {
        if (window->subviews().empty()) return nullptr;
        return dynamic_cast<ImageView*>(window->subviews().back().get());
    };
    ASSERT_NE(snapshotOnTop(), nullptr);
    EXPECT_EQ(snapshotOnTop()->image()->size(), Screen::bounds().size);
    EXPECT_EQ(window->rootViewController(), oldRoot);  // waits for the modal's dismissal

    world.runOneTurn();  // the dismissal without animation ends on the next turn
    // This runs the work already due without moving the clock, so the root has changed while the
    // fade is still at its start.
    world.runUntilIdle();
    EXPECT_EQ(oldRoot->presentedViewController(), nullptr);
    EXPECT_EQ(window->rootViewController(), newRoot);
    ASSERT_NE(snapshotOnTop(), nullptr);  // in front of the new root while it fades
    // The alpha holds the animation's end value as soon as the fade begins, so 0 does not mean
    // that it has finished. The snapshot's removal marks the end.
    EXPECT_EQ(snapshotOnTop()->alpha(), 0);
    // The fade lasts 400 ms: the snapshot is still there at 390 and gone 10 ms later.
    world.advance(390ms);
    EXPECT_NE(snapshotOnTop(), nullptr);
    world.advance(10ms);
    EXPECT_EQ(snapshotOnTop(), nullptr);
    EXPECT_EQ(window->subviews().back().get(), newRoot->view().get());
}

// A logout dismisses the settings animated and at once shows the login as
// root: the switch waits for that dismissal instead of being refused and lost.
TEST_F(NavigationContainersTest, SwitchingTheRootDuringAnAnimatedDismissalWaitsForItsEnd) {
    presentModalOverARoot();

    oldRoot->dismiss(true);
    // If the dismissal were not running at this point, the switch below would have nothing to wait
    // for and the test would prove nothing.
    ASSERT_TRUE(modal->isBeingDismissed());
    auto newRoot = std::make_shared<ViewController>();
    bool completed = false;
    // Here `false` turns off the fade between roots, not the wait. The old root stays while the
    // modal is still moving at 200 ms, and the new one is in place by 400 ms.
    switchRootViewController(*window, newRoot, false, [&] { completed = true; });
    EXPECT_EQ(window->rootViewController(), oldRoot);
    world.advance(200ms);
    EXPECT_EQ(window->rootViewController(), oldRoot);
    world.advance(200ms);
    EXPECT_EQ(oldRoot->presentedViewController(), nullptr);
    EXPECT_EQ(window->rootViewController(), newRoot);
    EXPECT_TRUE(completed);
}

TEST_F(NavigationContainersTest, SwitchingWithoutAnimationCompletesAtOnce) {
    auto window = show(std::make_shared<ViewController>());
    auto next = std::make_shared<ViewController>();
    bool completed = false;
    // Nothing is presented over this root, so the switch does not wait and the completion has run
    // by the time the call returns.
    switchRootViewController(*window, next, false, [&] { completed = true; });
    EXPECT_TRUE(completed);
    EXPECT_EQ(window->rootViewController(), next);
    // A single subview means that the old root's view has left the window and no snapshot remains.
    EXPECT_EQ(window->subviews().size(), 1u);
    EXPECT_EQ(snapshotImage(View()), Image());
}

// A presenter whose presented screen slides down, following a pan.
class SlidingDelegate : public ViewControllerTransitioningDelegate {
public:
    std::shared_ptr<Interactor> interactor = std::make_shared<Interactor>();
    std::shared_ptr<ViewControllerAnimatedTransitioning> animationControllerForDismissed(ViewController&) override {
        return std::make_shared<DismissAnimator>();
    }
    std::shared_ptr<ViewControllerInteractiveTransitioning> interactionControllerForDismissal(
        ViewControllerAnimatedTransitioning&) override {
        // Returning the interactor makes the dismissal follow the pan. Without a started pan it
        // returns null, and the animator runs by its own clock; handing over an idle interactor
        // would leave the transition waiting for updates.
        return interactor->hasStarted ? interactor : nullptr;
    }
};

class DismissalTest : public NavigationContainersTest {
protected:
    std::shared_ptr<ViewController> presenter = std::make_shared<ViewController>();
    std::shared_ptr<ViewController> player = std::make_shared<ViewController>();
    std::shared_ptr<SlidingDelegate> delegate = std::make_shared<SlidingDelegate>();
    // This hides the base fixture's `window`, so presentModalOverARoot() would fill the other one.
    std::shared_ptr<Window> window;

    void SetUp() override {
        window = show(presenter);
        // As in UIKit, this style keeps the presenter's view in place, so it is there to be
        // uncovered as the player slides down.
        player->modalPresentationStyle = ModalPresentationStyle::overFullScreen;
        player->transitioningDelegate = delegate;
        presenter->present(player, true);
        ui.settle();
    }
};

TEST_F(DismissalTest, TheScreenSlidesOffInSixTenthsOfASecond) {
    EXPECT_EQ(DismissAnimator().transitionDuration(nullptr), 0.6);
    bool done = false;
    player->dismiss(true, [&] { done = true; });
    // The frame takes its end value at once, one screen height of 852 points down, although the
    // clock has not moved. Progress therefore has to be judged by the completion: not yet at 590
    // ms, done at 600.
    EXPECT_EQ(player->view()->frame(), (Rect{0, 852, 393, 852}));
    world.advance(590ms);
    EXPECT_FALSE(done);
    world.advance(10ms);
    world.runUntilIdle();
    EXPECT_TRUE(done);
    EXPECT_EQ(presenter->presentedViewController(), nullptr);
}

TEST_F(DismissalTest, APanReleasedBeforeTheThresholdReturnsTheScreen) {
    // The flag must be set before dismiss(), which is when the delegate is asked for an
    // interaction controller. Set later, the dismissal would run without following the pan.
    delegate->interactor->hasStarted = true;
    player->dismiss(true);
    delegate->interactor->update(0.2);
    delegate->interactor->hasStarted = false;
    // The test plays the pan handler and itself chooses between cancel() and finish(). After a
    // cancel the player has to stay presented and return to y 0.
    delegate->interactor->cancel();
    ui.settle();
    EXPECT_EQ(presenter->presentedViewController(), player);
    EXPECT_EQ(player->view()->frame().origin.y, 0);

    // The second pan reuses the same interactor, so the cancelled one must leave no state behind
    // that blocks a new dismissal.
    delegate->interactor->hasStarted = true;
    player->dismiss(true);
    delegate->interactor->update(0.7);
    delegate->interactor->shouldFinish = true;
    delegate->interactor->hasStarted = false;
    delegate->interactor->finish();
    ui.settle();
    EXPECT_EQ(presenter->presentedViewController(), nullptr);
}

}  // namespace
}  // namespace quorvo::ui::test
