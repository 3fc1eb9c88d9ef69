// The screen foundation: screen views, the close button, the bar style,
// controller and view factories, the navigation-stack search and delays,
// with the driver running a screen that presents another.
#include <gmock/gmock.h>

#include <thread>

#include "QuorvoUI/BaseNavigationController.hpp"
#include "QuorvoUI/BaseViewController.hpp"
#include "QuorvoUI/BaseViewModel.hpp"
#include "QuorvoUI/ClassName.hpp"
#include "QuorvoUI/ColorHelpers.hpp"
#include "QuorvoUI/Delay.hpp"
#include "QuorvoUI/NavigationControllerHelpers.hpp"
#include "QuorvoUI/NibContent.hpp"
#include "QuorvoUI/ViewControllerHelpers.hpp"
#include "UITestFixture.hpp"
#include "platform/concurrency/MainExecutor.hpp"
#include "platform/rx/Rx.hpp"
#include "platform/uikit/AlertController.hpp"
#include "platform/uikit/Button.hpp"
#include "platform/uikit/Font.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/NavigationItem.hpp"
#include "platform/uikit/Nib.hpp"
#include "platform/uikit/Storyboard.hpp"

namespace quorvo::ui::test {
namespace {

using namespace platform::ui;
using ::testing::ElementsAre;

// The presenting screen of these tests. A test sets `makeDetails` to decide what the button opens,
// and it must do so before tapping: calling an empty std::function throws.
class MainScreen : public BaseViewController {
public:
    std::function<std::shared_ptr<ViewController>()> makeDetails;

    AnalyticsScreen analyticsScreen() const override { return AnalyticsScreen("screen_main"); }
    void viewDidLoad() override {
        auto open = std::make_shared<Button>(Rect{16, 200, 120, 44});
        open->setTitle("Open");
        open->setAccessibilityIdentifier("openButton");
        // The action holds the screen by plain pointer, not by ownership. The button belongs to
        // the screen's own view, and an owning capture would form a cycle.
        open->addTarget(
            [this](Control&) {
                auto next = makeDetails();
                // Full screen makes this screen disappear beneath the next one and appear again
                // after its dismissal. The second "screen_main" in the test of screen views
                // depends on that.
                next->modalPresentationStyle = ModalPresentationStyle::fullScreen;
                present(next, true);
            },
            ControlEvent::touchUpInside);
        view()->addSubview(open);
    }
};

class DetailsScreen : public BaseViewController {
public:
    AnalyticsScreen analyticsScreen() const override { return AnalyticsScreen("screen_details"); }
    void viewDidLoad() override {
        setTitle("Details");
        auto label = std::make_shared<Label>(Rect{16, 120, 200, 21});
        label->setText("Some details");
        view()->addSubview(label);
        // The close button comes before the style, because applyNavigationBarStyle() tints the bar
        // items that exist when it runs.
        addCloseButton();
        applyNavigationBarStyle();
    }
};

// A screen that keeps its own steps instead of dismissing.
class StayingScreen : public DetailsScreen {
public:
    int closeTaps = 0;
    // The base method is deliberately not called, since it would dismiss the screen.
    void closeTapped() override { ++closeTaps; }
};

class ScreenFoundationTest : public UIKitTest {
protected:
    void SetUp() override {
        // The close button takes its title from this entry. The tests that look for the text
        // "Close" rely on it.
        writeResource("en.lproj/Localizable.strings", "\"label.close\" = \"Close\";");
    }
};

TEST_F(ScreenFoundationTest, ScreenViewsOnEveryAppearanceAndTheCloseButtonDismisses) {
    // Walks the whole round: main appears, the tap presents details in a navigation controller,
    // and the close button brings main back. Screen views are compared as full lists, so a missing
    // or doubled entry fails as well.
    auto main = std::make_shared<MainScreen>();
    std::shared_ptr<DetailsScreen> details;
    main->makeDetails = [&] {
        details = std::make_shared<DetailsScreen>();
        // The close button sits in a navigation bar, so the screen has to be wrapped in a
        // navigation controller to show it.
        return std::make_shared<BaseNavigationController>(details);
    };
    auto window = show(main);
    EXPECT_THAT(screenViews(), ElementsAre("screen_main"));

    ui.tap(byId("openButton"));
    ui.settle();
    EXPECT_THAT(screenViews(), ElementsAre("screen_main", "screen_details"));
    // The bar starts at 59 and is 44 high, so the content begins at 103 and is 852 - 103 = 749
    // high. The title is centred: 161.5 + 70 / 2 = 196.5, half of 393.
    EXPECT_EQ(ui.screen(),
              "Window key frame=(0,0,393,852)\n"
              "  TransitionView frame=(0,0,393,852)\n"
              "    LayoutContainerView frame=(0,0,393,852)\n"
              "      View frame=(0,103,393,749)\n"
              "        Label \"Some details\" frame=(16,120,200,21)\n"
              "      NavigationBar \"Details\" frame=(0,59,393,44)\n"
              "        Label \"Details\" frame=(161.5,10,70,24)\n"
              "        BarButton #NavigationRightCloseButton \"Close\" frame=(326.5,0,58.5,44)\n");

    ui.tap(byId("NavigationRightCloseButton"));
    ui.settle();
    EXPECT_EQ(ui.topViewController(), main.get());
    EXPECT_FALSE(ui.exists(byText("Some details")));
    // Main is logged a second time because each appearance counts, not just the first.
    EXPECT_THAT(screenViews(), ElementsAre("screen_main", "screen_details", "screen_main"));
}

TEST_F(ScreenFoundationTest, AnOverriddenCloseRunsOnlyItsOwnSteps) {
    auto main = std::make_shared<MainScreen>();
    std::shared_ptr<StayingScreen> staying;
    main->makeDetails = [&] {
        staying = std::make_shared<StayingScreen>();
        return std::make_shared<BaseNavigationController>(staying);
    };
    auto window = show(main);
    ui.tap(byId("openButton"));
    ui.settle();
    ui.tap(byText("Close"));
    ui.settle();
    EXPECT_EQ(staying->closeTaps, 1);
    // The screen counted the tap but is still presented, so the override replaced the dismissal
    // and did not add to it.
    EXPECT_NE(main->presentedViewController(), nullptr);
    EXPECT_TRUE(ui.exists(byText("Some details")));
}

TEST_F(ScreenFoundationTest, ScreensWithoutANameLogNothing) {
    // BaseViewController is used directly, without overriding analyticsScreen(). Presenting and
    // dismissing makes both screens appear, and still nothing may be logged.
    auto plain = std::make_shared<BaseViewController>();
    auto window = show(plain);
    auto other = std::make_shared<BaseViewController>();
    other->modalPresentationStyle = ModalPresentationStyle::fullScreen;
    plain->present(other, false);
    ui.settle();
    other->dismiss(false);
    ui.settle();
    EXPECT_TRUE(screenViews().empty());
}

TEST_F(ScreenFoundationTest, TheDarkNavigationBarStyle) {
    // The font is registered before the screen loads, since the style refers to it by name.
    Font::registerFontName("SFProDisplay-Medium");
    auto details = std::make_shared<DetailsScreen>();
    // This starts at the opposite value, so that the default style expected below can only come
    // from applying the bar style.
    details->statusBarStyle = StatusBarStyle::lightContent;
    // A left button is added before loading, so that the tint can be checked on both sides of the
    // bar.
    details->setLeftBarButton("Back", [] {});
    auto navigation = std::make_shared<BaseNavigationController>(details);
    auto window = show(navigation);  // viewDidLoad applies the style
    const NavigationBar& bar = navigation->navigationBar();
    const Color dark(28.0 / 255, 28.0 / 255, 30.0 / 255);
    EXPECT_EQ(colors::navigationBarDark(), dark);
    EXPECT_EQ(bar.barTintColor, dark);
    ASSERT_TRUE(bar.titleTextAttributes);
    EXPECT_EQ(bar.titleTextAttributes->foregroundColor, Color::white());
    EXPECT_EQ(bar.titleTextAttributes->font, Font::named("SFProDisplay-Medium", 20));
    EXPECT_EQ(bar.largeTitleTextAttributes->foregroundColor, Color::white());
    // Large titles take the white colour but keep the system's font; only the normal title gets
    // the named one.
    EXPECT_EQ(bar.largeTitleTextAttributes->font, std::nullopt);
    EXPECT_EQ(details->navigationItem().leftBarButtonItem()->tintColor(), Color::white());
    EXPECT_EQ(details->navigationItem().rightBarButtonItem()->tintColor(), Color::white());
    EXPECT_EQ(details->preferredStatusBarStyle(), StatusBarStyle::defaultStyle);
    ASSERT_TRUE(bar.standardAppearance);
    // Both states use an equal appearance, so the bar does not change its look when content
    // scrolls beneath it.
    EXPECT_EQ(bar.standardAppearance, bar.scrollEdgeAppearance);
    EXPECT_EQ(bar.standardAppearance->background, BarBackground::opaque);
    EXPECT_EQ(bar.standardAppearance->backgroundColor, dark);
    EXPECT_EQ(bar.standardAppearance->shadowColor, Color::clear());
    EXPECT_EQ(bar.standardAppearance->shadowImage, Image());
    EXPECT_EQ(bar.standardAppearance->titleTextAttributes.foregroundColor, Color::white());
    // The appearance carries the title colour without a font. The named font is set only in the
    // bar's own title attributes.
    EXPECT_EQ(bar.standardAppearance->titleTextAttributes.font, std::nullopt);

    // Before OS 15 the bar keeps its appearances.
    world.updateProfile([](auto& p) { p.systemVersion = "14.8"; });
    auto older = std::make_shared<BaseNavigationController>(std::make_shared<DetailsScreen>());
    older->loadViewIfNeeded();
    // There is no window here, so the content's view is loaded by hand. That runs viewDidLoad,
    // which applies the style.
    older->viewControllers().front()->loadViewIfNeeded();
    EXPECT_FALSE(older->navigationBar().standardAppearance);
    EXPECT_TRUE(older->navigationBar().titleTextAttributes);
}

TEST_F(ScreenFoundationTest, TheBarStyleOutsideANavigationControllerTouchesOnlyItemsAndStatusBar) {
    auto screen = std::make_shared<BaseViewController>();
    screen->setRightBarButton("Save", [] {});
    // Black is set first because a titled button already starts out white; otherwise the check
    // below would pass without the style doing anything.
    screen->navigationItem().rightBarButtonItem()->setTintColor(Color::black());
    screen->statusBarStyle = StatusBarStyle::lightContent;
    // The count is compared with its earlier value, so updates caused by the setup do not matter.
    // Applying the style has to request exactly one.
    const int updates = screen->statusBarAppearanceUpdates();
    screen->applyNavigationBarStyle();
    EXPECT_EQ(screen->navigationItem().rightBarButtonItem()->tintColor(), Color::white());
    EXPECT_EQ(screen->navigationItem().leftBarButtonItem(), nullptr);
    EXPECT_EQ(screen->statusBarStyle, StatusBarStyle::defaultStyle);
    EXPECT_EQ(screen->statusBarAppearanceUpdates(), updates + 1);
}

class ActionScreen : public BaseViewController {
public:
    int saves = 0;
    void save() { ++saves; }
};

TEST_F(ScreenFoundationTest, TitledBarButtonsRunTheirActions) {
    auto screen = std::make_shared<ActionScreen>();
    screen->setRightBarButton("Save", &ActionScreen::save);
    auto item = screen->navigationItem().rightBarButtonItem();
    EXPECT_EQ(item->title(), "Save");
    EXPECT_EQ(item->style(), BarButtonItemStyle::plain);
    EXPECT_EQ(item->tintColor(), Color::white());
    item->perform();
    EXPECT_EQ(screen->saves, 1);
    std::weak_ptr<ActionScreen> gone = screen;
    screen.reset();
    EXPECT_TRUE(gone.expired());  // the item holds its screen weakly
    // The item outlives its screen here. Performing it must do nothing, not reach the destroyed
    // object.
    item->perform();
}

class StoryboardScreen : public ViewController {
public:
    // Only the factory registered at the end of the test sets this, so the flag tells a
    // storyboard's instance from a plainly constructed one.
    bool fromStoryboard = false;
};
class OtherScreen : public ViewController {};
class MissingScreen : public ViewController {};

// instantiate() looks for a storyboard named after the class and otherwise constructs the class
// itself, with a warning. The test goes through a missing storyboard, one with the wrong class,
// one without an initial controller and finally a matching one.
TEST_F(ScreenFoundationTest, InstantiateFallsBackToAPlainInstance) {
    EXPECT_EQ(className<StoryboardScreen>(), "StoryboardScreen");

    // No storyboard of that name.
    EXPECT_EQ(instantiateFromStoryboard<MissingScreen>(), nullptr);
    EXPECT_TRUE(instantiate<MissingScreen>());
    EXPECT_EQ(world.console().texts().back(), "WARNING: can't create view controller from storybard:MissingScreen");

    // A storyboard whose initial controller is another class gives nothing.
    Storyboard::registerStoryboard("StoryboardScreen", [] { return std::make_shared<OtherScreen>(); });
    // The type is checked, so an OtherScreen is turned down and not returned as a
    // StoryboardScreen.
    EXPECT_EQ(instantiateFromStoryboard<StoryboardScreen>(), nullptr);
    auto plain = instantiate<StoryboardScreen>();
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->fromStoryboard);

    // Without an initial controller.
    world.console().clear();
    Storyboard::registerStoryboard("StoryboardScreen", {});
    EXPECT_TRUE(instantiate<StoryboardScreen>());
    // Two messages in this order: the first reports the storyboard without an initial controller,
    // the second the fallback to a plain instance.
    EXPECT_EQ(world.console().texts(),
              (std::vector<std::string>{"no vc in storyboard(hint: check initial vc)",
                                        "WARNING: can't create view controller from storybard:StoryboardScreen"}));

    Storyboard::registerStoryboard("StoryboardScreen", [] {
        auto screen = std::make_shared<StoryboardScreen>();
        screen->fromStoryboard = true;
        return screen;
    });
    world.console().clear();
    EXPECT_TRUE(instantiate<StoryboardScreen>()->fromStoryboard);
    EXPECT_TRUE(world.console().texts().empty());
    // Registrations are kept outside the fixture, so this one is removed to keep it from reaching
    // later tests.
    Storyboard::unregister("StoryboardScreen");
}

TEST_F(ScreenFoundationTest, LastViewControllerIsTheOneNearestTheTop) {
    auto bottom = std::make_shared<StoryboardScreen>();
    auto middle = std::make_shared<OtherScreen>();
    auto top = std::make_shared<StoryboardScreen>();
    auto navigation = std::make_shared<NavigationController>();
    EXPECT_EQ(lastViewController<StoryboardScreen>(*navigation), nullptr);
    navigation->setViewControllers({bottom, middle, top});
    // `bottom` has the same class as `top`. The search has to start at the top of the stack, or it
    // would return the wrong one.
    EXPECT_EQ(lastViewController<StoryboardScreen>(*navigation), top);
    EXPECT_EQ(lastViewController<OtherScreen>(*navigation), middle);
    EXPECT_EQ(lastViewController<MissingScreen>(*navigation), nullptr);
}

TEST_F(ScreenFoundationTest, SimpleAlertWithOneOKButton) {
    auto screen = std::make_shared<BaseViewController>();
    auto window = show(screen);
    showSimpleAlert(*screen, "Saved");
    ui.settle();
    // The pointer does not own the alert, so it is not used again once OK has dismissed it.
    AlertController* alert = ui.visibleAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->alertTitle(), "Saved");
    // The message is absent, not an empty string.
    EXPECT_EQ(alert->message(), std::nullopt);
    ASSERT_EQ(alert->actions().size(), 1u);
    EXPECT_EQ(alert->actions().front()->title(), "OK");
    EXPECT_EQ(alert->actions().front()->style(), AlertActionStyle::defaultStyle);
    ui.alertAction("OK");
    ui.settle();
    EXPECT_EQ(ui.visibleAlert(), nullptr);
}

// A delay of zero or less still waits for a later turn and keeps the calling order, hence "zero"
// before "negative". An infinite delay must not be turned into a finite time and run.
TEST_F(ScreenFoundationTest, DelayRunsOnALaterTurnOfTheMainLoop) {
    std::vector<std::string> ran;
    delay(0, [&] { ran.push_back("zero"); });
    delay(1.5, [&] { ran.push_back("later"); });
    delay(-1, [&] { ran.push_back("negative"); });
    delay(INFINITY, [&] { ran.push_back("never"); });
    EXPECT_TRUE(ran.empty());  // never inside the caller
    // The clock does not move here, so the delay of 1.5 s stays pending.
    world.runUntilIdle();
    EXPECT_EQ(ran, (std::vector<std::string>{"zero", "negative"}));
    // 1400 ms leaves it pending, and 100 ms more reaches 1500 ms.
    world.advance(1400ms);
    EXPECT_EQ(ran.size(), 2u);
    world.advance(100ms);
    EXPECT_EQ(ran.back(), "later");

    // From another thread, it still runs on the main loop.
    bool onMain = false;
    // Joining first makes sure that the block is queued before the main loop runs. It also ends
    // the thread while the captured local still exists.
    std::thread([&] { delay(0, [&] { onMain = platform::MainExecutor::isMainThread(); }); }).join();
    world.runUntilIdle();
    EXPECT_TRUE(onMain);
    world.advance(100s);
    // After 100 s more there are still three entries, so the infinite delay has not fired.
    EXPECT_EQ(ran.size(), 3u);
}

// An empty subclass is enough, because the nib is looked up by the name of the view's class.
class NibBackedView : public View {};

TEST_F(ScreenFoundationTest, ContentFromTheNibNamedAfterTheView) {
    Nib::registerNib("NibBackedView", [](Responder* owner) {
        // The view being filled is passed to the nib as its owner.
        EXPECT_NE(dynamic_cast<NibBackedView*>(owner), nullptr);
        // The size and the colour differ on purpose from what is expected after loading, so the
        // checks prove that the loader changed them.
        auto content = std::make_shared<View>(Rect{0, 0, 10, 10});
        content->setBackgroundColor(Color::black());
        content->setAccessibilityIdentifier("nibContent");
        return std::vector<std::shared_ptr<View>>{content};
    });
    auto view = std::make_shared<NibBackedView>();
    view->setFrame({0, 0, 200, 80});
    View* content = loadContentFromNib(*view);
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->superview(), view.get());
    EXPECT_EQ(content->backgroundColor(), Color::clear());
    // Turned off so that the constraints decide the frame and the 10 by 10 from the nib does not
    // conflict with them.
    EXPECT_FALSE(content->translatesAutoresizingMaskIntoConstraints());
    // The constraints take effect in a layout pass, which stretches the content from 10 by 10 to
    // the view's 200 by 80.
    view->layoutIfNeeded();
    EXPECT_EQ(content->frame(), (Rect{0, 0, 200, 80}));

    // A view without a nib stays as it is.
    auto bare = std::make_shared<View>();
    EXPECT_EQ(loadContentFromNib(*bare), nullptr);
    EXPECT_TRUE(bare->subviews().empty());
    Nib::unregister("NibBackedView");
}

TEST_F(ScreenFoundationTest, ViewModelsReportThroughTheirThreeStreams) {
    BaseViewModel model;
    // The screen serves only as the owner of the dispose bag that the three subscriptions are tied
    // to.
    auto screen = std::make_shared<BaseViewController>();
    std::vector<std::string> seen;
    model.onStartedActivity.subscribe([&] { seen.push_back("started"); }).disposed(screen->disposeBag);
    model.onError.subscribe([&](const std::string& m) { seen.push_back(m); }).disposed(screen->disposeBag);
    model.onEndedActivity.subscribe([&] { seen.push_back("ended"); }).disposed(screen->disposeBag);
    model.onStartedActivity.onNext({});
    model.onError.onNext("error.request_cancelled");
    model.onEndedActivity.onNext({});
    // The model outlives the screen, so an event sent after this must reach no subscriber:
    // "unseen" has to be missing from the list.
    screen.reset();  // the bag ends the subscriptions
    model.onError.onNext("unseen");
    EXPECT_EQ(seen, (std::vector<std::string>{"started", "error.request_cancelled", "ended"}));
}

}  // namespace
}  // namespace quorvo::ui::test
