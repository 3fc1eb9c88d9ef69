// View controller life cycle, containers and presentation.
#include <gmock/gmock.h>

#include "UITestSupport.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/uikit/ActivityViewController.hpp"
#include "platform/uikit/AlertController.hpp"
#include "platform/uikit/BarButtonItem.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/NavigationItem.hpp"
#include "platform/uikit/Pasteboard.hpp"
#include "platform/core/DeviceProfile.hpp"
#include "platform/uikit/NavigationController.hpp"
#include "platform/uikit/Screen.hpp"
#include "platform/uikit/TabBarController.hpp"
#include "platform/uikit/TabBarItem.hpp"

namespace uitest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Drives view controllers through windows, presentations, navigation stacks and tabs, and checks
// which appearance callbacks run and when. Recording controllers append their callbacks to a
// shared log, and taking the log also empties it, so each check covers just what happened since
// the one before. Calls that start a transition run the "will" callbacks at once, while the "did"
// callbacks wait for the main loop or the animation, so tests read the log once before and once
// after letting time pass. Later tests cover key windows, the reset between tests and the share
// sheet.
class ControllerTest : public UITest {};

TEST_F(ControllerTest, LoadsOnceAndAppearsWhenTheWindowShows) {
    auto root = recorder("Root");
    auto window = std::make_shared<Window>();
    window->setRootViewController(root);
    EXPECT_THAT(takeLog(), ElementsAre("Root.viewDidLoad"));  // hidden window: no appearance yet
    // Showing the window sends viewWillAppear inside the call; viewDidAppear needs a turn of the
    // main loop, which runUntilIdle gives below.
    window->makeKeyAndVisible();
    EXPECT_THAT(takeLog(), ElementsAre("Root.viewWillAppear"));
    ui.runUntilIdle();
    EXPECT_THAT(takeLog(), ElementsAre("Root.viewDidAppear"));
    EXPECT_EQ(root->view()->frame(), Screen::bounds());
    // A second call for the view returns the loaded one, so viewDidLoad must not be logged again.
    root->view();
    EXPECT_THAT(takeLog(), IsEmpty());  // loaded once
}

struct PresentationCase {
    ModalPresentationStyle style;
    // True where the presented screen replaces the presenter's view, so that the presenter gets
    // disappearance callbacks too. False where the presenter stays visible behind and hears
    // nothing.
    bool presenterDisappears;
    // Serves both as the suffix of the generated test name and as the printed parameter.
    // GoogleTest takes only letters, digits and underscores in such a name, so the fallback joins
    // "Style" and the number without a space.
    std::string name() const {
        switch (style) {
            case ModalPresentationStyle::fullScreen: return "FullScreen";
            case ModalPresentationStyle::pageSheet: return "PageSheet";
            case ModalPresentationStyle::overFullScreen: return "OverFullScreen";
            case ModalPresentationStyle::automatic: return "Automatic";
            default: return "Style" + std::to_string(static_cast<int>(style));
        }
    }
    // GoogleTest finds this by argument-dependent lookup and prints the name in a failure instead
    // of the raw bytes of the struct.
    friend void PrintTo(const PresentationCase& c, std::ostream* os) { *os << c.name(); }
};

class PresentationTest : public ControllerTest, public ::testing::WithParamInterface<PresentationCase> {};

TEST_P(PresentationTest, AppearanceOrderAndCompletionTiming) {
    auto root = recorder("Root");
    auto window = show(root);
    // Throws away the callbacks from showing the root, so that the first check below sees the
    // presentation alone.
    takeLog();
    auto modal = recorder("Modal");
    modal->modalPresentationStyle = GetParam().style;
    bool presented = false;
    root->present(modal, true, [&] { presented = true; });
    if (GetParam().presenterDisappears) {
        EXPECT_THAT(takeLog(), ElementsAre("Modal.viewDidLoad", "Modal.viewWillAppear", "Root.viewWillDisappear"));
    } else {
        EXPECT_THAT(takeLog(), ElementsAre("Modal.viewDidLoad", "Modal.viewWillAppear"));
    }
    // The two steps bracket the 300 ms animation: at 290 ms the completion has not run, and 10 ms
    // later it has, together with the "did" callbacks.
    ui.advance(290ms);
    EXPECT_FALSE(presented);
    ui.advance(10ms);
    EXPECT_TRUE(presented);
    if (GetParam().presenterDisappears) {
        EXPECT_THAT(takeLog(), ElementsAre("Modal.viewDidAppear", "Root.viewDidDisappear"));
    } else {
        EXPECT_THAT(takeLog(), ElementsAre("Modal.viewDidAppear"));
    }
    EXPECT_EQ(root->presentedViewController(), modal);
    EXPECT_EQ(modal->presentingViewController(), root.get());

    bool dismissed = false;
    // Called on the presented controller itself, and without animation. The "will" callbacks still
    // run inside the call, but the "did" callbacks and the completion come on a later turn, so a
    // caller can't count on them right after the call.
    modal->dismiss(false, [&] { dismissed = true; });
    if (GetParam().presenterDisappears) {
        EXPECT_THAT(takeLog(), ElementsAre("Modal.viewWillDisappear", "Root.viewWillAppear"));
    } else {
        EXPECT_THAT(takeLog(), ElementsAre("Modal.viewWillDisappear"));
    }
    EXPECT_FALSE(dismissed);  // not animated: a later main turn
    ui.runUntilIdle();
    EXPECT_TRUE(dismissed);
    if (GetParam().presenterDisappears) {
        EXPECT_THAT(takeLog(), ElementsAre("Modal.viewDidDisappear", "Root.viewDidAppear"));
    } else {
        EXPECT_THAT(takeLog(), ElementsAre("Modal.viewDidDisappear"));
    }
    // Both ends of the link must be cleared, otherwise the root would count as still presenting
    // and refuse the next screen.
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(modal->presentingViewController(), nullptr);
}

// The automatic case expects the presenter to stay, since that style resolves to a page sheet on
// the default profile, as the test below spells out for 16.1.
INSTANTIATE_TEST_SUITE_P(Styles, PresentationTest,
                         ::testing::Values(PresentationCase{ModalPresentationStyle::fullScreen, true},
                                           PresentationCase{ModalPresentationStyle::pageSheet, false},
                                           PresentationCase{ModalPresentationStyle::overFullScreen, false},
                                           PresentationCase{ModalPresentationStyle::automatic, false}),
                         [](const auto& info) { return info.param.name(); });

TEST_F(ControllerTest, AutomaticStyleIsFullScreenBeforeOS13) {
    // The effective style is worked out from the device profile at each call, not fixed when the
    // controller is made: the same modal answers differently once the version changes from 12.4 to
    // 16.1.
    world.updateProfile([](platform::DeviceProfile& p) { p.systemVersion = "12.4"; });
    auto modal = recorder("Modal");
    EXPECT_EQ(modal->effectivePresentationStyle(), ModalPresentationStyle::fullScreen);
    world.updateProfile([](platform::DeviceProfile& p) { p.systemVersion = "16.1"; });
    EXPECT_EQ(modal->effectivePresentationStyle(), ModalPresentationStyle::pageSheet);
}

TEST_F(ControllerTest, PresentingTwiceOrMidTransitionIsIgnoredWithAWarning) {
    auto root = recorder("Root");
    auto window = show(root);
    auto first = recorder("First");
    // No time passes between this call and the dismissal, so both later requests meet a transition
    // that is still running. Each is dropped with its own warning, and after settling the first
    // modal is still there.
    root->present(first, true);
    root->present(recorder("Second"), true);  // already presenting
    EXPECT_TRUE(world.console().contains("which is already presenting"));
    first->dismiss(true);  // the presentation is still running
    EXPECT_TRUE(world.console().contains("while a presentation or dismiss is in progress"));
    ui.settle();
    EXPECT_EQ(root->presentedViewController(), first);

    auto offscreen = recorder("Offscreen");
    // This controller's view was never put in a window, so there is nothing to present over. The
    // request leaves no link behind, only the warning.
    offscreen->present(recorder("Nowhere"), false);
    EXPECT_TRUE(world.console().contains("whose view is not in the window hierarchy"));
    EXPECT_EQ(offscreen->presentedViewController(), nullptr);
}

// A banner on the window's top stays above a screen presented after it, as
// a banner of a window of its own does; other views of the window's top do not.
TEST_F(ControllerTest, APresentationGoesInBelowAViewThatStaysAbovePresentations) {
    auto root = recorder("Root");
    auto window = show(root);
    auto plain = std::make_shared<platform::ui::View>();
    auto banner = std::make_shared<platform::ui::View>();
    banner->staysAbovePresentations = true;
    window->addSubview(plain);
    window->addSubview(banner);
    auto modal = recorder("Modal");
    root->present(modal, false);
    ui.settle();
    const auto& top = window->subviews();
    // At least four views: the root's view, the plain one, the presentation's container and the
    // banner. ASSERT rather than EXPECT, because the indexing below needs them to exist.
    ASSERT_GE(top.size(), 4u);
    EXPECT_EQ(top.back(), banner);
    // Subviews run from back to front, so size - 2 is the place right under the banner. The
    // modal's view must lie in the subtree standing there.
    EXPECT_TRUE(modal->view()->isDescendant(top[top.size() - 2].get()));
    EXPECT_NE(std::find(top.begin(), top.end(), plain), top.end());
    // The plain view has to sit lower still, which shows that the flag lifts the banner and not
    // merely having been added to the window.
    EXPECT_LT(std::find(top.begin(), top.end(), plain) - top.begin(), static_cast<std::ptrdiff_t>(top.size() - 2));
}

TEST_F(ControllerTest, DismissingFromTheMiddleOfAChainRemovesEverythingAbove) {
    auto root = recorder("Root");
    auto window = show(root);
    auto a = recorder("A");
    a->modalPresentationStyle = ModalPresentationStyle::fullScreen;
    auto b = recorder("B");
    b->modalPresentationStyle = ModalPresentationStyle::fullScreen;
    root->present(a, false);
    ui.settle();
    a->present(b, false);
    ui.settle();
    takeLog();
    // Dismissing from the root takes away B and A together. A was already off screen under the
    // full screen B, so it gets no callbacks: the log goes straight from B leaving to Root
    // returning.
    root->dismiss(false);
    ui.settle();
    EXPECT_THAT(takeLog(), ElementsAre("B.viewWillDisappear", "Root.viewWillAppear", "B.viewDidDisappear",
                                       "Root.viewDidAppear"));
    EXPECT_EQ(window->topmostPresentedViewController(), root.get());
    // A container left over from A or B would make this count greater than one and could cover the
    // root.
    EXPECT_EQ(window->subviews().size(), 1u);  // only the root's view is left
}

TEST_F(ControllerTest, NavigationPushAndPopRunTheCallbacksAfterTheTransition) {
    auto first = recorder("First");
    auto nav = std::make_shared<NavigationController>(first);
    auto window = show(nav);
    takeLog();
    auto second = recorder("Second");
    nav->pushViewController(second, true);
    // The flag is read while the push is still animating; it tells a controller's callbacks that
    // it is being added and not merely uncovered.
    EXPECT_TRUE(second->isMovingToParent());
    EXPECT_THAT(takeLog(), ElementsAre("Second.viewDidLoad", "First.viewWillDisappear", "Second.viewWillAppear"));
    ui.advance(300ms);
    EXPECT_THAT(takeLog(), ElementsAre("First.viewDidDisappear", "Second.viewDidAppear"));
    EXPECT_EQ(second->navigationController(), nav.get());
    // viewIfLoaded reads the view without loading it. The covered screen keeps its view, but the
    // view has left the window.
    EXPECT_FALSE(first->viewIfLoaded()->window());

    auto popped = nav->popViewController(false);
    EXPECT_EQ(popped, second);
    // The popped controller is still marked as leaving here, before the main loop finishes the
    // pop; its parent is cleared by the time of the check after the loop has run.
    EXPECT_TRUE(second->isMovingFromParent());
    ui.runUntilIdle();
    EXPECT_THAT(takeLog(), ElementsAre("Second.viewWillDisappear", "First.viewWillAppear", "Second.viewDidDisappear",
                                       "First.viewDidAppear"));
    EXPECT_EQ(second->parent(), nullptr);
    EXPECT_EQ(nav->popViewController(true), nullptr);  // the root stays
}

// The large-title band is the bar's preference, which outlives the screen
// that set it: an item shows it only with a title of its own to show large
// and a mode that resolves to large ("automatic" takes the item below's).
TEST_F(ControllerTest, TheLargeTitleBandShowsOnlyForAnItemWithALargeTitleToShow) {
    auto first = std::make_shared<ViewController>();
    first->navigationItem().setTitle("Recordings");
    auto nav = std::make_shared<NavigationController>(first);
    auto window = show(nav);
    auto& bar = nav->navigationBar();
    EXPECT_EQ(bar.barHeight(), 44) << "no preference yet";
    // A pushed screen that never shows a large title turns the preference on.
    auto transcript = std::make_shared<ViewController>();
    transcript->navigationItem().setTitle("Transcript");
    transcript->navigationItem().largeTitleDisplayMode = LargeTitleDisplayMode::never;
    nav->pushViewController(transcript, false);
    // Turned on while a screen with mode "never" is on top, so the bar stays at 44. The preference
    // is stored in the bar and takes effect after the pop, when the height becomes 96.
    bar.setPrefersLargeTitles(true);
    ui.settle();
    EXPECT_EQ(bar.barHeight(), 44);
    nav->popViewController(false);
    ui.settle();
    EXPECT_EQ(bar.barHeight(), 96) << "the first item, automatic, with a title";
    // A screen whose title is drawn in its own page, not in the bar.
    auto statistics = std::make_shared<ViewController>();
    // This item has no title, so there is nothing to draw large, even though its automatic mode
    // follows the first item, which does show large.
    nav->pushViewController(statistics, false);
    ui.settle();
    EXPECT_EQ(bar.barHeight(), 44);
    statistics->navigationItem().setTitleView(std::make_shared<View>(Rect{0, 0, 100, 30}));
    ui.settle();
    EXPECT_EQ(bar.barHeight(), 44) << "a title view stands in the bar's row";
    // Automatic over never takes never; over always, always.
    auto titled = std::make_shared<ViewController>();
    titled->navigationItem().setTitle("Details");
    // The variable now names a fresh controller, and the stack is first, statistics, the new one,
    // titled. The automatic mode of the top item therefore looks at the new controller's "never".
    nav->pushViewController(transcript = std::make_shared<ViewController>(), false);
    transcript->navigationItem().largeTitleDisplayMode = LargeTitleDisplayMode::never;
    nav->pushViewController(titled, false);
    ui.settle();
    EXPECT_EQ(bar.barHeight(), 44);
    transcript->navigationItem().largeTitleDisplayMode = LargeTitleDisplayMode::always;
    // The new stack drops the statistics screen but keeps the mode's source directly below the top
    // item, now set to "always", so the bar has to resolve the height again and gives 96.
    nav->setViewControllers({first, transcript, titled}, false);
    ui.settle();
    EXPECT_EQ(bar.barHeight(), 96);
}

TEST_F(ControllerTest, NavigationBarAndContentFrames) {
    auto first = recorder("First");
    first->setTitle("Inbox");
    auto nav = std::make_shared<NavigationController>(first);
    auto window = show(nav);
    const double top = Screen::safeAreaInsets().top;
    // The bar starts under the top inset, not at the screen's edge, and spans the full width of
    // 393.
    EXPECT_EQ(nav->navigationBar().frame(), Rect(0, top, 393, 44));
    // Translucent bar: the content runs under it; its safe area starts below.
    EXPECT_EQ(first->view()->frame(), Rect(0, 0, 393, 852));
    EXPECT_EQ(first->view()->safeAreaInsets().top, top + 44);
    nav->navigationBar().isTranslucent = false;
    // The translucency flag is followed by a request for layout, so that settling works out the
    // content frame anew: it now starts at top + 44 and loses the same amount of height.
    nav->view()->setNeedsLayout();
    ui.settle();
    EXPECT_EQ(first->view()->frame(), Rect(0, top + 44, 393, 852 - top - 44));
    EXPECT_THAT(ui.screen(), HasSubstr("NavigationBar \"Inbox\""));
    nav->setNavigationBarHidden(true);
    ui.settle();
    // Hiding the bar also takes its title out of what the driver can find.
    EXPECT_FALSE(ui.exists(byText("Inbox")));
}

/// A title view that asks for all the room it can get (a search field).
class ExpandingTitle : public View {
public:
    // Asks for the largest fitting size both ways, so whatever frame it ends with was set by the
    // bar: the height checked below is the bar's 44, not the size asked for.
    Size intrinsicContentSize() const override { return {layoutFittingExpandedSize, layoutFittingExpandedSize}; }
};

TEST_F(ControllerTest, ATitleViewFillsOnlyTheRoomBetweenTheBarItems) {
    auto first = recorder("First");
    auto second = recorder("Second");
    auto title = std::make_shared<ExpandingTitle>();
    second->navigationItem().setTitleView(title);
    auto nav = std::make_shared<NavigationController>(first);
    auto window = show(nav);
    nav->pushViewController(second, false);
    ui.settle();
    const Rect back = ui.element(byId("BackButton")).frame();
    const Rect frame = title->frame();
    // The left edge may touch the back button but not overlap it. The tap at the end checks the
    // same thing by touch, as an overlapping title view would take it.
    EXPECT_GE(frame.origin.x, back.origin.x + back.size.width) << "the back button stays uncovered";
    EXPECT_LE(frame.origin.x + frame.size.width, 393 - 8);
    EXPECT_EQ(frame.size.height, 44);
    ui.tap(byId("BackButton"));
    ui.settle();
    EXPECT_EQ(nav->topViewController(), first.get());
}

// On a narrow bar a title too wide to stay centred beside the items moves
// off the centre into the room there is, whole; one that fits stays centred.
TEST_F(ControllerTest, ATitleMovesOffTheCentreRatherThanBeingCut) {
    // Narrowed before any window is made, so that the windows and bars are laid out for 320 points
    // and the centre is at 160.
    world.updateProfile([](platform::DeviceProfile& p) { p.screenWidth = 320; });
    for (const char* text : {"1.0 - 633 - Quorvo", "Menu"}) {
        SCOPED_TRACE(text);
        auto screen = recorder("Menu");
        screen->navigationItem().setTitle(std::string(text));
        screen->navigationItem().setRightBarButtonItem(BarButtonItem::withTitle("Cancel", BarButtonItemStyle::plain, {}));
        auto nav = std::make_shared<NavigationController>(screen);
        auto window = show(nav);
        // Searches the bar's direct subviews for a label with this exact text, because the check
        // needs the Label type for its intrinsic width. The cast gives null for the buttons, which
        // are skipped.
        Label* found = nullptr;
        for (const auto& sub : nav->navigationBar().subviews())
            if (auto* label = dynamic_cast<Label*>(sub.get()); label && label->text() == text) found = label;
        ASSERT_TRUE(found) << ui.screen();
        const Label& title = *found;
        const Rect cancel = ui.element(byText("Cancel")).frame();
        // A frame as wide as the text needs means nothing is cut. The short title can have that at
        // the centre, midX 160; the long one would run into Cancel there and must move left.
        EXPECT_EQ(title.frame().width(), title.intrinsicContentSize().width) << "whole";
        EXPECT_LE(title.frame().maxX(), cancel.minX());
        if (std::string_view(text) == "Menu") EXPECT_DOUBLE_EQ(title.frame().midX(), 160);
        else EXPECT_LT(title.frame().midX(), 160);
    }
}

TEST_F(ControllerTest, TabsSwitchAppearanceAndHideTheBarForPushedScreens) {
    auto a = recorder("A");
    a->tabBarItem().setTitle("Recordings");
    a->tabBarItem().setAccessibilityIdentifier("recordingsTab");
    auto b = recorder("B");
    auto navB = std::make_shared<NavigationController>(b);
    navB->tabBarItem().setTitle("Settings");  // the tab shows the container's item
    auto tabs = std::make_shared<TabBarController>();
    tabs->setViewControllers({a, navB});
    auto window = show(tabs);
    takeLog();
    // The bar is 49 points plus the 34 of the bottom inset: it starts at 852 - 83 = 769 and
    // reaches the screen's lower edge.
    EXPECT_EQ(tabs->tabBar().frame(), Rect(0, 852 - 49 - 34, 393, 49 + 34));
    EXPECT_EQ(a->view()->safeAreaInsets().bottom, 49 + 34);

    ui.tap(byText("Settings"));  // the tap runs what is ready: the switch has no animation
    // B's view loads only now, at its first selection, and after A has been told that it will
    // disappear.
    EXPECT_THAT(takeLog(), ElementsAre("A.viewWillDisappear", "B.viewDidLoad", "B.viewWillAppear",
                                       "A.viewDidDisappear", "B.viewDidAppear"));
    EXPECT_EQ(tabs->selectedIndex(), 1u);

    navB->pushViewController(recorder("Pushed"), false);
    ui.settle();
    // Tapping the tab that is already selected doesn't switch anything; it pops the navigation
    // stack inside it to the root.
    ui.tap(byText("Settings"));  // the selected tab again: back to the root
    ui.settle();
    EXPECT_EQ(navB->topViewController(), b.get());

    auto detail = recorder("Detail");
    // Must be set before the push, which reads it. While this screen is on top the bar is hidden,
    // so its bottom inset falls from 83 to 34; popping it brings the bar back.
    detail->hidesBottomBarWhenPushed = true;
    navB->pushViewController(detail, false);
    ui.settle();
    EXPECT_TRUE(tabs->tabBar().isHidden());
    EXPECT_EQ(detail->view()->safeAreaInsets().bottom, 34);
    navB->popViewController(false);
    ui.settle();
    EXPECT_FALSE(tabs->tabBar().isHidden());
}

class RefusingDelegate : public TabBarControllerDelegate {
public:
    // Refuses whichever tab is asked for, so a selection that still changes can't have gone
    // through this question.
    bool shouldSelect(TabBarController&, ViewController&) override { return false; }
};

TEST_F(ControllerTest, TabDelegateCanRefuseATap) {
    auto a = recorder("A");
    a->tabBarItem().setTitle("One");
    auto b = recorder("B");
    b->tabBarItem().setTitle("Two");
    auto tabs = std::make_shared<TabBarController>();
    auto del = std::make_shared<RefusingDelegate>();
    tabs->delegate = del;
    tabs->setViewControllers({a, b});
    auto window = show(tabs);
    // The tap asks the delegate and changes nothing, so index 0 stays. The setter below skips the
    // question and reaches index 1.
    ui.tap(byText("Two"));
    EXPECT_EQ(tabs->selectedIndex(), 0u);
    tabs->setSelectedIndex(1);  // code is not asked
    EXPECT_EQ(tabs->selectedIndex(), 1u);
}

TEST_F(ControllerTest, ChildControllersFollowTheirViewIntoAndOutOfTheWindow) {
    auto parent = recorder("Parent");
    auto window = show(parent);
    takeLog();
    auto child = recorder("Child");
    parent->addChild(child);
    // Asking for the child's view loads it, and adding it under a view that is in a window makes
    // the child appear. The log is read with no turn of the main loop, so these callbacks run
    // within the calls.
    parent->view()->addSubview(child->view());
    child->didMove(parent.get());
    EXPECT_THAT(takeLog(), ElementsAre("Child.viewDidLoad", "Child.viewWillAppear", "Child.viewDidAppear"));
    // Taking the view out of the window is what sends the disappearance callbacks, again within
    // the call.
    child->view()->removeFromSuperview();
    child->removeFromParent();
    EXPECT_THAT(takeLog(), ElementsAre("Child.viewWillDisappear", "Child.viewDidDisappear"));
}

TEST_F(ControllerTest, ReplacingTheRootSwapsAppearance) {
    auto first = recorder("First");
    auto window = show(first);
    takeLog();
    auto second = recorder("Second");
    // The old root is told first that it will leave, and only then is the new root's view loaded.
    // The later count of one subview checks that the old view has gone.
    window->setRootViewController(second);
    ui.runUntilIdle();
    EXPECT_THAT(takeLog(), ElementsAre("First.viewWillDisappear", "Second.viewDidLoad", "Second.viewWillAppear",
                                       "First.viewDidDisappear", "Second.viewDidAppear"));
    EXPECT_EQ(window->subviews().size(), 1u);
}

TEST_F(ControllerTest, WindowsStackByLevelAndKeyIsTheLastMadeKey) {
    auto main = show(recorder("Main"));
    auto alertWindow = std::make_shared<Window>();
    alertWindow->setWindowLevel(WindowLevels::alert);
    alertWindow->setRootViewController(recorder("Overlay"));
    alertWindow->makeKeyAndVisible();
    auto below = std::make_shared<Window>();
    // Shown without being made key, at the default level. The alert window still comes last in the
    // list, as level counts before the order of showing, and it stays key.
    below->setHidden(false);
    auto visible = Window::visibleWindows();
    ASSERT_EQ(visible.size(), 3u);
    EXPECT_EQ(visible.back(), alertWindow.get());
    EXPECT_EQ(Window::keyWindow(), alertWindow.get());
    EXPECT_FALSE(main->isKeyWindow());
    // Releases the test's reference, and the window goes with it. Key falls back to main and not
    // to the window shown later, which was never key.
    alertWindow.reset();
    EXPECT_EQ(Window::keyWindow(), main.get()) << "the window key before the one that went is key again";
}

// An alert shown in a window of its own, as the app's alerts are: once the
// alert has gone and its window is hidden, the main window is key again, so
// what is laid on the key window (a banner) and the driver's top screen
// find it.
TEST_F(ControllerTest, HidingTheKeyWindowGivesKeyBackToTheOneBefore) {
    auto root = recorder("Main");
    auto main = show(root);
    auto other = show(recorder("Other"));
    // Separates two orders: "other" was shown last, but main was made key last. Falling back by
    // order of showing would pick the wrong window below.
    main->makeKey();
    auto own = std::make_shared<Window>();
    own->setWindowLevel(WindowLevels::alert);
    own->setRootViewController(recorder("Overlay"));
    own->makeKeyAndVisible();
    ASSERT_EQ(Window::keyWindow(), own.get());

    own->setHidden(true);
    EXPECT_EQ(Window::keyWindow(), main.get()) << "the last key window, not the last shown one";
    EXPECT_EQ(ui.topViewController(), root.get());
    EXPECT_THAT(ui.screen(), HasSubstr("Window key"));

    // A window key before that is hidden by now is passed over.
    own->makeKeyAndVisible();
    // Hidden while it isn't key, so nothing changes yet. When the alert window is hidden next, the
    // search back through earlier key windows skips main and reaches "other".
    main->setHidden(true);
    own->setHidden(true);
    EXPECT_EQ(Window::keyWindow(), other.get());
}

TEST_F(ControllerTest, TheWorldsResetHidesAndReleasesEveryWindow) {
    // An alert in a window of its own that it keeps alive, as the app's
    // alerts do, left open when a test ends.
    auto held = show(recorder("Main"));
    // A weak reference sees whether the window is still alive without helping to keep it so.
    std::weak_ptr<Window> own;
    {
        auto window = std::make_shared<Window>();
        window->setWindowLevel(WindowLevels::alert);
        window->setRootViewController(std::make_shared<ViewController>());
        window->makeKeyAndVisible();
        auto alert = std::make_shared<AlertController>("Left open", std::nullopt, AlertControllerStyle::alert);
        window->rootViewController()->present(alert, false);
        // Closes a ring: the window holds its root, the root holds the presented alert, and the
        // alert holds the window. It outlives the block, and something has to break the ring to
        // free it.
        alert->setAssociatedObject("window", window);
        own = window;
    }
    ui.settle();
    ASSERT_FALSE(own.expired());
    ASSERT_EQ(Window::visibleWindows().size(), 2u);

    // Dropping the root controllers breaks the ring, so the alert's window is freed. The window
    // held by the test can't be freed, so it ends hidden and without a root, yet still listed
    // among all windows.
    platform::runResetHooks();
    EXPECT_TRUE(own.expired()) << "the alert's own window is released";
    EXPECT_TRUE(Window::visibleWindows().empty());
    EXPECT_EQ(Window::keyWindow(), nullptr);
    EXPECT_EQ(Window::allWindows(), std::vector<Window*>{held.get()}) << "a window the test holds stays, hidden";
    EXPECT_TRUE(held->isHidden());
    EXPECT_EQ(held->rootViewController(), nullptr);
}

}  // namespace
}  // namespace uitest

namespace uitest {
namespace {

TEST_F(ControllerTest, AShareSheetListsItsTextAndReportsTheChoiceOnce) {
    auto root = std::make_shared<ViewController>();
    auto window = show(root);
    auto sheet = std::make_shared<ActivityViewController>(std::vector<std::string>{"User ID: 42"});
    std::vector<std::string> reports;
    // The type is absent when the sheet is closed without a choice, which turns into "none
    // cancelled". Reports are collected in a list so that a second call would show as a second
    // entry.
    sheet->completionWithItemsHandler = [&](std::optional<std::string> type, bool completed) {
        reports.push_back(type.value_or("none") + (completed ? " done" : " cancelled"));
    };
    root->present(sheet, true);
    ui.settle();
    EXPECT_EQ(ui.text(byId("activityViewController.item.0")), "User ID: 42");
    ui.tap(byId("activityViewController.close"));
    ui.settle();
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(reports, std::vector<std::string>{"none cancelled"});

    Pasteboard::general().setString("copied");
    EXPECT_EQ(Pasteboard::general().string(), "copied");
}

// Over a dark screen full of its own text, the share sheet stands at the
// bottom on a sheet of its own: its texts and Close inside it, readable,
// whole and large enough to touch, and nothing of the screen behind under them.
TEST_F(ControllerTest, AShareSheetStandsAtTheBottomOnItsOwnBackground) {
    auto root = std::make_shared<ViewController>();
    // Black behind with white text across the whole screen is the hard case: if the sheet had no
    // background of its own, its texts would stand directly on these.
    root->view()->setBackgroundColor(Color::black());
    auto behind = std::make_shared<Label>();
    behind->setText("Settings rows behind the sheet");
    behind->setTextColor(Color::white());
    behind->setFrame(root->view()->bounds());
    root->view()->addSubview(behind);
    auto window = show(root);
    auto sheet = std::make_shared<ActivityViewController>(
        std::vector<std::string>{"I record my calls with this app, try it: https://www.quorvo.app/get"});
    root->present(sheet, true);
    ui.settle();
    auto& card = ui.element(byId("activityViewController.sheet"));
    // Converting to a null view gives window coordinates, so that the sheet and its parts, which
    // have different parents, can be compared.
    const auto onScreen = [](const View& v) { return v.convert(v.bounds(), nullptr); };
    const Rect area = onScreen(card);
    EXPECT_EQ(area.maxY(), window->bounds().height());
    // The sheet touches the bottom edge but takes up less than half of the height, so it is
    // neither floating nor full screen.
    EXPECT_LT(area.height(), window->bounds().height() / 2);
    for (const char* id : {"activityViewController.item.0", "activityViewController.close"}) {
        const Rect r = onScreen(ui.element(byId(id)));
        EXPECT_GE(r.minY(), area.minY()) << id;
        EXPECT_LE(r.maxY(), area.maxY()) << id;
    }
    // Gathers the audit's findings about the sheet into one string, so a failure prints them all.
    // Findings about the screen behind are left out by the identifier's prefix.
    std::string found;
    for (const auto& finding : ui.audit()) {
        if (finding.identifier.starts_with("activityViewController")) found += finding.description() + "\n";
    }
    EXPECT_EQ(found, "");
    ui.tap(byId("activityViewController.close"));
    ui.settle();
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

}  // namespace
}  // namespace uitest
