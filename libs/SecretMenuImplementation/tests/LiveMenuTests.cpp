/*
 * Drives the live menu as a user would on a simulated 390 x 844 screen: opens it by call, by touch
 * or by the floating button, then walks its pages. makeMenu returns before the observer and
 * manager exist, so the tests let the main queue run before they rely on them. Closing needs the
 * same care, as the closed state is set in a queued block. Tracked events land in a recorder and
 * serve as the count of openings.
 */
#include <gtest/gtest.h>

#include "SecretMenuImplementation/NetworkInspector.hpp"
#include "SecretMenuImplementation/Presentation.hpp"
#include "SecretMenuImplementation/SecretMenuLive.hpp"
#include "platform/app/Application.hpp"
#include "platform/core/DeviceProfile.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/uikit/ActivityViewController.hpp"
#include "platform/uikit/AlertController.hpp"
#include "platform/uikit/Button.hpp"
#include "platform/uikit/Pasteboard.hpp"
#include "platform/uikit/Screen.hpp"
#include "platform/uikit/Switch.hpp"
#include "platform/uikit/TouchInjector.hpp"
#include "platform/uikit/Window.hpp"
#include "platform/uikit/WindowScene.hpp"
#include "platform/uikit/testing/ScreenTest.hpp"

namespace secretmenu {
namespace {

using platform::ui::test::byId;
using platform::ui::test::byText;
using namespace std::chrono_literals;

/// The application's own screen under the menu: one button.
class AppScreen final : public platform::ui::ViewController {
public:
    int taps = 0;
    void viewDidLoad() override {
        auto button = std::make_shared<platform::ui::Button>(platform::ui::Rect{20, 400, 120, 44});
        button->setTitle("App button");
        // The count shows whether a touch reached the application or was taken by something in
        // front of it.
        button->addTarget([this](platform::ui::Control&) { ++taps; }, platform::ui::ControlEvent::touchUpInside);
        view()->addSubview(button);
    }
};

class LiveMenu : public platform::ui::test::ScreenTest {
protected:
    void SetUp() override {
        // The size is set before the window is shown, since the tests check positions such as the
        // floating button's in exact points.
        platform::updateDeviceProfile([](platform::DeviceProfile& p) {
            p.screenWidth = 390;
            p.screenHeight = 844;
        });
        window = show(app);
    }
    SecretMenu makeMenu(SecretMenu::ActivationStrategy strategy = SecretMenu::ActivationStrategy::default_) {
        porterly::PorterlyWitness ids;
        ids._allIDs = [] {
            return std::map<std::string, porterly::Id>{
                {"keychain_id", {porterly::Id::CreationType::readFromFile, "keychain_id", "K-1", "Keychain ID"}}};
        };
        bundle = std::make_shared<xbundle::XBundle>(platform::Bundle::main());
        bundle->setInfoDictionary({{"CFBundleShortVersionString", "1.2"}, {"CFBundleVersion", "34"}});
        bundle->setEnvironment(xbundle::XBundle::Environment::testFlight);
        auto monitoring = tinglet::Tinglet::recording(recorder);
        monitoring.secretMenuHelpers.userInfoFormatted = [] { return std::string("Sampling: on"); };
        // An empty answer makes the setup section fall back to N/A.
        monitoring.secretMenuHelpers.setupResponseFormatted = [] { return std::optional<std::string>(); };
        // The closure reads level through the fixture, so a test can change it after the menu
        // exists. withBundle is read once, here, and must be set before.
        return live([this] { return level; }, strategy, platform::app::Application::shared(), "Quorvo", ids,
                    withBundle ? bundle : nullptr, monitoring);
    }
    /// The menu's screen, when it is presented.
    platform::ui::ViewController* menuScreen() const {
        // Null when nothing is presented and also when another kind of screen is, since the cast
        // then fails.
        return dynamic_cast<SecretMenuHostingController*>(app->presentedViewController().get());
    }
    std::vector<tinglet::DebugEvent> events() const {
        std::vector<tinglet::DebugEvent> tracked;
        for (const auto& call : recorder->calls()) tracked.push_back(call.event);
        return tracked;
    }
    void tapAndSettle(std::string_view text) {
        ui.tap(byText(text));
        ui.settle();
    }
    platform::ui::Window& fabWindow() { return *SecretMenuPresentationManager::shared()->fabManager->window(); }
    bool fabShown() {
        auto manager = SecretMenuPresentationManager::shared();
        // The checks run in this order so that a missing manager or window counts as not shown and
        // is not dereferenced.
        return manager && manager->fabManager->hasWindow() && !fabWindow().isHidden();
    }

    std::shared_ptr<AppScreen> app = std::make_shared<AppScreen>();
    std::shared_ptr<platform::ui::Window> window;
    std::shared_ptr<xbundle::XBundle> bundle;
    std::shared_ptr<tinglet::TingletRecorder> recorder = std::make_shared<tinglet::TingletRecorder>();
    AccessLevel level = AccessLevel::regular;
    bool withBundle = true;
};

TEST_F(LiveMenu, PresentWorksFromTheTurnAfterConstructionAndReportsEachOpening) {
    SecretMenu menu = makeMenu();
    // The observer and manager are made in a queued block that has not run yet, so this call finds
    // no manager and is lost; it is not kept for later.
    menu.present();
    EXPECT_EQ(menuScreen(), nullptr) << "the presentation machinery does not exist yet";
    ui.runUntilIdle();
    menu.present();
    ui.settle();
    ASSERT_NE(menuScreen(), nullptr) << ui.screen();
    EXPECT_TRUE(ui.exists(byText("1.2 - 34 - Quorvo"))) << ui.screen();
    EXPECT_TRUE(ui.exists(byText("🆔 IDs")));
    EXPECT_FALSE(ui.exists(byText("Wrenlet")));
    ASSERT_EQ(events().size(), 1u);
    EXPECT_EQ(events()[0].categories, (std::vector<std::string>{"secret_menu", "opened"}));
    EXPECT_EQ(events()[0].severity, tinglet::DebugEvent::Severity::info);
    EXPECT_EQ(events()[0].info.at("access_level"), brasko::JSONValue::string("regular"));

    menu.present();  // ignored while open
    ui.settle();
    EXPECT_EQ(events().size(), 1u);
    tapAndSettle("Cancel");
    // Destroying the screen only queues the block that marks the menu closed; this lets it run
    // before the flag is checked.
    ui.runUntilIdle();
    EXPECT_EQ(menuScreen(), nullptr);
    EXPECT_FALSE(SecretMenuPresentationManager::shared()->activationObserver->isMenuPresented);

    // The provider now answers with the new level, and the same menu shows the staff rows without
    // another makeMenu.
    level = AccessLevel::wrenlet;
    menu.present();
    ui.settle();
    EXPECT_TRUE(ui.exists(byText("Wrenlet"))) << "the level is asked on every build";
    EXPECT_TRUE(ui.exists(byText("📦 XBundle")));
    EXPECT_TRUE(ui.exists(byText("🔎 State Explorer")));
    EXPECT_TRUE(ui.exists(byId("📌 Pin SecretMenu")));
    ASSERT_EQ(events().size(), 2u);
    EXPECT_EQ(events()[1].info.at("access_level"), brasko::JSONValue::string("wrenlet"));
    tapAndSettle("📦 XBundle");
    EXPECT_TRUE(ui.exists(byText("testFlight"))) << ui.screen();
}

TEST_F(LiveMenu, WithoutABundleTheStaffMenuHasNoBundlePageAndNoVersionInItsTitle) {
    // Set before makeMenu, which then passes a null bundle: live adds no bundle row, and the title
    // is left with the name alone.
    withBundle = false;
    level = AccessLevel::wrenlet;
    SecretMenu menu = makeMenu();
    ui.runUntilIdle();
    menu.present();
    ui.settle();
    ASSERT_NE(menuScreen(), nullptr) << ui.screen();
    EXPECT_TRUE(ui.exists(byText("Quorvo"))) << ui.screen();
    EXPECT_TRUE(ui.exists(byText("🔎 State Explorer")));
    EXPECT_FALSE(ui.exists(byText("📦 XBundle")));
}

TEST_F(LiveMenu, ThreeOrFourFingersHeldTwoSecondsOpenTheMenuOnce) {
    SecretMenu menu = makeMenu();
    ui.runUntilIdle();
    const platform::ui::Point middle{195, 300};
    // Two near misses: three fingers for 1.9 s are 0.1 s too short, and two fingers for 3 s are
    // too few however long they stay.
    ui.longPressAt(middle, 1900ms, 3);
    ui.longPressAt(middle, 3s, 2);
    ui.settle();
    EXPECT_EQ(menuScreen(), nullptr);

    ui.longPressAt(middle, 2s, 3);
    ui.settle();
    ASSERT_NE(menuScreen(), nullptr);
    ui.longPressAt(middle, 2s, 4);  // a second request while open
    ui.settle();
    // The second press found isMenuPresented set and returned early, so there is one event; the
    // four-finger press after closing adds the second.
    EXPECT_EQ(events().size(), 1u);
    tapAndSettle("Cancel");
    ui.runUntilIdle();
    ui.longPressAt(middle, 2s, 4);
    ui.settle();
    EXPECT_NE(menuScreen(), nullptr);
    EXPECT_EQ(events().size(), 2u);
}

// Presses that are not the activation: five fingers, three of which one
// moves away during the hold, and three on an alert shown in a window of its
// own in front. None opens the menu, and the activation still does after them.
TEST_F(LiveMenu, FiveFingersAMovingPressOrAnAlertInFrontOpenNothing) {
    SecretMenu menu = makeMenu();
    ui.runUntilIdle();
    const platform::ui::Point middle{195, 300};
    ui.longPressAt(middle, 3s, 5);
    ui.settle();
    EXPECT_EQ(menuScreen(), nullptr) << "five fingers";

    namespace touch = platform::ui;
    std::vector<std::optional<std::size_t>> fingers;
    // Each finger gets its own handle, at x 195, 215 and 235, so that one can be moved while the
    // others stay.
    for (int i = 0; i < 3; ++i) fingers.push_back(touch::TouchInjector::addTouch({middle.x + 20.0 * i, middle.y}));
    ui.runUntilIdle();
    ui.advance(500ms);
    // Half a second in, the middle finger moves 40 points down. With the 2 s that follow, the hold
    // lasts 2.5 s, so its length would be enough and the movement is what keeps the menu closed.
    touch::TouchInjector::moveTouch(*fingers[1], {middle.x + 20, middle.y + 40});
    ui.advance(2s);
    for (std::size_t i = 0; i < fingers.size(); ++i)
        touch::TouchInjector::endTouch(*fingers[i], {middle.x + 20.0 * double(i), middle.y});
    ui.settle();
    EXPECT_EQ(menuScreen(), nullptr) << "a press that moves";

    auto alertWindow = std::make_shared<platform::ui::Window>(platform::ui::Screen::bounds());
    alertWindow->setRootViewController(std::make_shared<platform::ui::ViewController>());
    // One level above the application's window, so the alert's window is in front and takes the
    // touches.
    alertWindow->setWindowLevel(window->windowLevel() + 1);
    alertWindow->makeKeyAndVisible();
    auto alert = platform::ui::AlertController::make("Wait", std::nullopt, platform::ui::AlertControllerStyle::alert);
    alert->addAction(platform::ui::AlertAction::make("OK", platform::ui::AlertActionStyle::defaultStyle, {}));
    alertWindow->rootViewController()->present(alert, false);
    ui.settle();
    ui.longPressAt(middle, 2s, 3);
    ui.settle();
    EXPECT_EQ(menuScreen(), nullptr) << "an alert in front takes the touches";
    EXPECT_EQ(alertWindow->rootViewController()->presentedViewController(), alert);
    ui.alertAction("OK");
    ui.settle();
    // The alert's window is let go and the application's window made key again, so the last press
    // meets the same state as at the start.
    alertWindow.reset();
    window->makeKeyAndVisible();
    ui.runUntilIdle();

    // None of the presses so far was reported as an opening.
    EXPECT_TRUE(events().empty());
    ui.longPressAt(middle, 2s, 3);
    ui.settle();
    EXPECT_NE(menuScreen(), nullptr) << "the activation still opens it";
    EXPECT_EQ(events().size(), 1u);
}

TEST_F(LiveMenu, WithActivationOffOnlyPresentOpensIt) {
    SecretMenu menu = makeMenu(SecretMenu::ActivationStrategy::off);
    ui.runUntilIdle();
    // The hold that opens the menu by default does nothing here, because installGestures returns
    // early and adds no recognizer. present does not depend on the gestures and still works.
    ui.longPressAt({195, 300}, 2s, 3);
    ui.settle();
    EXPECT_EQ(menuScreen(), nullptr);
    menu.present();
    ui.settle();
    EXPECT_NE(menuScreen(), nullptr);
}

TEST_F(LiveMenu, WithoutAKeyWindowNothingIsShownAndTheMenuCountsAsClosedAgain) {
    SecretMenu menu = makeMenu();
    ui.runUntilIdle();
    // The only scene left is a plain one that brings no window, so there is no controller to
    // present on.
    platform::app::Application::shared()->setConnectedScenes({std::make_shared<platform::ui::Scene>()});
    menu.present();
    // Still true right after the call: the unshown screen was destroyed inside present, but the
    // block that clears the flag waits for the next turn.
    EXPECT_TRUE(SecretMenuPresentationManager::shared()->activationObserver->isMenuPresented);
    ui.runUntilIdle();
    EXPECT_FALSE(SecretMenuPresentationManager::shared()->activationObserver->isMenuPresented);
    EXPECT_FALSE(SecretMenuPresentationManager::shared()->isMenuVisible);
    EXPECT_EQ(menuScreen(), nullptr);
    // The view was built, yet an opening is reported only when the menu is really shown.
    EXPECT_TRUE(events().empty());
}

TEST_F(LiveMenu, ThePinnedButtonShowsWhileTheMenuIsClosedAndOpensIt) {
    level = AccessLevel::wrenlet;
    SecretMenu menu = makeMenu();
    ui.runUntilIdle();
    menu.present();
    ui.settle();
    ui.tap(byId("📌 Pin SecretMenu"));
    ui.settle();
    // The button is pinned by now, but the menu is still visible, so its window stays hidden until
    // the menu closes.
    EXPECT_FALSE(fabShown()) << "not while the menu is open";
    tapAndSettle("Cancel");
    ui.runUntilIdle();
    ASSERT_TRUE(fabShown());
    auto& fab = ui.element(byId("secretMenu.fab"));
    // The centre starts 80 points from the right edge (390 - 80 = 310) and 120 from the bottom
    // (844 - 120 = 724).
    EXPECT_EQ(fab.center(), (platform::ui::Point{310, 724}));

    ui.tap(byText("App button"));  // outside the button: the application gets it
    EXPECT_EQ(app->taps, 1);

    // The centre is held 25 points inside the screen: 310 - 500 would be -190, so it stops at 25.
    // Downwards, 724 + 500 = 1224 stops at 844 - 25 = 819.
    ui.pan(byId("secretMenu.fab"), -500, 0);
    EXPECT_EQ(fab.center(), (platform::ui::Point{25, 724}));
    ui.pan(byId("secretMenu.fab"), 0, 500);
    EXPECT_EQ(fab.center(), (platform::ui::Point{25, 844 - 25}));
    // A drag back to where it started: no move, and no tap either.
    const platform::ui::Point corner = fab.center();
    platform::ui::TouchInjector::begin(corner);
    // The finger goes 60 points away and returns, so the touch begins and ends at the same place;
    // the movement in between has to be enough to rule out a tap.
    platform::ui::TouchInjector::move({corner.x + 60, corner.y - 60});
    platform::ui::TouchInjector::move(corner);
    platform::ui::TouchInjector::end(corner);
    ui.settle();
    EXPECT_EQ(fab.center(), corner);
    EXPECT_EQ(menuScreen(), nullptr) << "a drag is not a tap";

    ui.tap(byId("secretMenu.fab"));
    ui.settle();
    ASSERT_NE(menuScreen(), nullptr);
    EXPECT_FALSE(fabShown()) << "opening the menu hides it";
    tapAndSettle("Cancel");
    ui.runUntilIdle();
    EXPECT_TRUE(fabShown());

    // The earlier hiding lasted for one opening; this press clears the pinned state itself, so
    // closing the menu would not bring the button back.
    ui.longPress(byId("secretMenu.fab"), 1s);
    ui.settle();
    EXPECT_FALSE(fabShown()) << "a long press unpins it";
    EXPECT_EQ(menuScreen(), nullptr) << "and does not count as a tap";
    menu.present();
    ui.settle();
    // The cast gives null if the element is not a switch, so that is checked first. The switch
    // must read off because the button and the menu share one pinned state.
    auto* pin = dynamic_cast<platform::ui::Switch*>(ui.find(byId("📌 Pin SecretMenu")));
    ASSERT_NE(pin, nullptr) << ui.screen();
    EXPECT_FALSE(pin->isOn());
}

TEST_F(LiveMenu, TheIdentifiersPageCopiesAndSharesThroughTheSystem) {
    SecretMenu menu = makeMenu();
    ui.runUntilIdle();
    menu.present();
    ui.settle();
    tapAndSettle("🆔 IDs");
    tapAndSettle("User ID");
    ASSERT_NE(ui.visibleAlert(), nullptr) << ui.screen();
    EXPECT_TRUE(ui.exists(byText("K-1")));
    ui.alertAction("Copy to clipboard");
    ui.settle();
    EXPECT_EQ(platform::ui::Pasteboard::general().string(), "User ID: K-1");
    // With one identifier registered, all of them together give the same text as that one alone.
    // Sharing goes through a queued block, so the sheet exists only after the queue has run.
    tapAndSettle("All IDs");
    ui.alertAction("Share to app");
    ui.settle();
    EXPECT_EQ(ui.text(byId("activityViewController.item.0")), "User ID: K-1") << ui.screen();
}

TEST_F(LiveMenu, TheCustomEventFormSendsOnceAndClearsAfterThreeSeconds) {
    level = AccessLevel::wrenlet;
    SecretMenu menu = makeMenu();
    ui.runUntilIdle();
    menu.present();
    ui.settle();
    tapAndSettle("🕸️ Tinglet");
    EXPECT_TRUE(ui.exists(byText("Sampling: on")));
    EXPECT_TRUE(ui.exists(byText("N/A")));
    tapAndSettle("Send custom event");
    // Looked up anew at each use, since the page is redrawn when its state changes and an old
    // pointer could refer to a removed button.
    auto sendButton = [&] { return dynamic_cast<platform::ui::Control*>(&ui.element(byText("Send event").first())); };
    EXPECT_FALSE(sendButton()->isEnabled());
    // The leading space shows that the text is sent as typed, without trimming.
    ui.type(byId("customEvent.field"), " abc");
    ui.settle();
    ASSERT_TRUE(sendButton()->isEnabled());
    ui.tap(byText("Send event").first());
    ui.runUntilIdle();
    EXPECT_TRUE(ui.exists(byId("customEvent.overlay")));
    const auto tracked = events();
    ASSERT_EQ(tracked.size(), 2u);  // the opening, then the custom event
    EXPECT_EQ(tracked[1].categories, (std::vector<std::string>{"secret_menu", "custom_event"}));
    EXPECT_EQ(tracked[1].info.at("custom_string"), brasko::JSONValue::string(" abc"));
    // After 2.9 s of the 3 s wait the overlay is still up. The last 100 ms end the wait, and the
    // task then clears the text and the overlay together.
    ui.advance(2900ms);
    EXPECT_TRUE(ui.exists(byId("customEvent.overlay")));
    ui.advance(100ms);
    ui.runUntilIdle();
    EXPECT_FALSE(ui.exists(byId("customEvent.overlay")));
    EXPECT_EQ(ui.text(byId("customEvent.field")), "");
}

/// A state the explorer shows as a page of its fields.
struct CallsState {
    int active = 0;
    template <class Fields>
    void exploreFields(Fields& fields) const {
        // The first call returns something that can be called again, which allows the chain.
        // pending is a constant, so active is the field that changes.
        fields("active", active)("pending", 0);
    }
};

TEST_F(LiveMenu, TheStateExplorerShowsTheStateOfEachOpening) {
    level = AccessLevel::wrenlet;
    SecretMenu menu = makeMenu();
    CallsState state{1};
    // Registering works before the first turn of the queue, because the storage already exists.
    // The state is captured by reference, so its reader sees later changes.
    menu.registerStandardItems(
        [&] {
            return std::vector<StandardItem>{StandardItem::state("Calls", [&] { return ExploredValue(state); }),
                                             StandardItem::state("Build", [] { return ExploredValue(7); })};
        });
    ui.runUntilIdle();
    menu.present();
    ui.settle();
    tapAndSettle("🔎 State Explorer");
    tapAndSettle("Calls");
    EXPECT_TRUE(ui.exists(byText("active"))) << ui.screen();
    EXPECT_TRUE(ui.exists(byText("1")));

    // The first step back leaves Calls and the second leaves the explorer. Its page is then built
    // again on the next visit, and that build is when the states are read.
    ui.tap(byId("BackButton"));
    ui.settle();
    ui.tap(byId("BackButton"));
    ui.settle();
    state.active = 3;
    tapAndSettle("🔎 State Explorer");
    tapAndSettle("Calls");
    EXPECT_TRUE(ui.exists(byText("3"))) << ui.screen();
    EXPECT_FALSE(ui.exists(byText("1")));
}

TEST_F(LiveMenu, TheNetworkInspectorPageStartsRecordingAndOpensTheInspector) {
    level = AccessLevel::wrenlet;
    SecretMenu menu = makeMenu();
    ui.runUntilIdle();
    menu.present();
    ui.settle();
    tapAndSettle("🕵️ Network Inspector");
    // Fetched again for each check, because the switch reloads the page and the button may then be
    // a new object.
    auto openButton = [&] { return dynamic_cast<platform::ui::Control*>(&ui.element(byText("Open Inspector"))); };
    // Recording is off, so isStarted() gave false when the row was built.
    EXPECT_FALSE(openButton()->isEnabled());
    ui.tap(byId("Inspector Status"));
    ui.settle();
    EXPECT_TRUE(HTTPTrafficInspector::shared().isRecording());
    EXPECT_EQ(HTTPTrafficInspector::shared().gestureMode(), HTTPTrafficInspector::GestureMode::custom);
    ASSERT_TRUE(openButton()->isEnabled()) << "the page reloaded after the switch";
    tapAndSettle("Open Inspector");
    EXPECT_TRUE(ui.exists(byId("networkInspector.screen"))) << ui.screen();
    EXPECT_TRUE(HTTPTrafficInspector::shared().isShown());
}

/// The audit's findings on the visible screen, one line each.
std::vector<std::string> menuFindings(const platform::ui::test::Driver& ui) {
    std::vector<std::string> lines;
    for (const auto& finding : ui.audit()) lines.push_back(finding.description());
    return lines;
}

TEST_F(LiveMenu, InTheDarkAppearanceTheMenuItsButtonRowsAndTheInspectorReadAsTheyShould) {
    // Set before the menu is opened, so its views are created in the dark style.
    platform::ui::Screen::setUserInterfaceStyle(platform::ui::UserInterfaceStyle::dark);
    level = AccessLevel::wrenlet;
    SecretMenu menu = makeMenu();
    ui.runUntilIdle();
    menu.present();
    ui.settle();
    // Compared as a list of texts, so a failure prints the findings themselves.
    EXPECT_EQ(menuFindings(ui), std::vector<std::string>{}) << ui.screen();
    // The pin switch's row keeps the list's insets: its switch is not on the edge.
    const auto& pin = ui.element(byId("📌 Pin SecretMenu"));
    EXPECT_LE(pin.convert(platform::ui::Point{pin.bounds().size.width, 0}, nullptr).x, 390 - 16);

    tapAndSettle("🕵️ Network Inspector");
    ui.tap(byId("Inspector Status"));
    ui.settle();
    // A button row is the whole row of the list, as tall as a row.
    const auto& open = ui.element(byText("Open Inspector"));
    EXPECT_EQ(open.convert(platform::ui::Point{0, 0}, nullptr).x, 0);
    EXPECT_EQ(open.bounds().size.width, 390);
    EXPECT_GE(open.bounds().size.height, 44);
    // Other findings are let through here; only a complaint about a small button fails the test.
    for (const auto& line : menuFindings(ui)) EXPECT_EQ(line.find("small Button"), std::string::npos) << line;

    tapAndSettle("Open Inspector");
    ASSERT_TRUE(ui.exists(byId("networkInspector.screen"))) << ui.screen();
    EXPECT_TRUE(ui.exists(byText("Network Inspector (0)")));
    EXPECT_EQ(menuFindings(ui), std::vector<std::string>{}) << ui.screen();
    // Closing the inspector must leave the menu underneath on the page it was on.
    ui.tap(byId("networkInspector.close"));
    ui.settle();
    EXPECT_FALSE(HTTPTrafficInspector::shared().isShown());
    EXPECT_TRUE(ui.exists(byText("Open Inspector"))) << "back on the menu's page";
}

}  // namespace
}  // namespace secretmenu
