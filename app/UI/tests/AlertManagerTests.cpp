// Banners and system alerts of AlertManager, driven through the UI driver on
// virtual time.
#include <chrono>
#include <string>

#include "QuorvoUI/AlertBanner.hpp"
#include "QuorvoUI/AlertManager.hpp"
#include "UITestFixture.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/net/NWPathMonitor.hpp"
#include "platform/uikit/AlertController.hpp"
#include "platform/uikit/Button.hpp"
#include "platform/uikit/Nib.hpp"
#include "platform/uikit/Screen.hpp"
#include "platform/uikit/Window.hpp"

using platform::ui::test::byText;

namespace quorvo::ui::test {
namespace {

using namespace platform::ui;
using namespace std::chrono_literals;

// Gives each test a screen with one application window and the strings the banners and alerts
// need. Tests drive the shared manager through it and read the result back from the view tree, so
// a wrong identifier shows up as a missing banner.
class AlertManagerTest : public UIKitTest {
protected:
    // The app name and the string table are written before the window is shown and before a test
    // body can call the manager. The %1$@ in the timeout texts is where the app name lands: "%1$@
    // is offline" becomes "Quorvo is offline".
    AlertManagerTest() {
        writeInfo(R"({"App Name Short": "Quorvo"})");
        writeResource("en.lproj/Localizable.strings",
                      "\"label.cancel\" = \"Cancel\";\n\"label.ok\" = \"OK\";\n"
                      "\"text.timeout_no_connection\" = \"%1$@ is offline\";\n"
                      "\"text.timeout_wifi\" = \"%1$@ timed out on Wi-Fi\";\n"
                      "\"text.timeout_cellular\" = \"%1$@ timed out on cellular\";\n");
        window = show(std::make_shared<ViewController>());
    }
    // Kept as a member so that a test can hide the application window or give up its reference to
    // it.
    std::shared_ptr<Window> window;
    AlertManager& manager() { return AlertManager::shared(); }
    // Collects every banner in the tree, so a count of 1 also proves that a replaced banner has
    // left it.
    std::vector<View*> banners() const { return ui.findAll(byId("AlertBanner")); }
};

TEST_F(AlertManagerTest, BannerHeightFollowsItsTextWithA60PointFloor) {
    // A height of 0 means that no fixed height is expected and that the text must instead be tall
    // enough to outgrow the floor.
    struct Case { std::string text; double height; };
    // callout 16 pt: 8 pt per character, 295-pt label, lines of 19.2 pt rounded to the pixel grid
    for (const auto& c : {Case{"Short", 60}, Case{std::string(120, 'x'), 0}}) {
        // "Short" is one line, about 19 + 20 = 39 pt, so the 60-pt floor applies. 120 characters
        // need 960 pt; at 36 characters to a 295-pt line that is 4 lines, about 77 pt, and the
        // banner grows to about 97 pt.
        manager().showBanner(c.text);
        auto banner = manager().lastBanner();
        const double label = banner->label->intrinsicSizeForWidth(banner->label->bounds().width()).height;
        // The 20 pt are the space around the label. The floor stops mattering once the label
        // passes 40 pt, which is the bound checked for the long text below.
        EXPECT_DOUBLE_EQ(banner->frame().height(), std::max(label + 20, 60.0)) << c.text;
        if (c.height > 0) EXPECT_DOUBLE_EQ(banner->frame().height(), c.height);
        else EXPECT_GT(label, 40);
        ui.settle();
    }
}

TEST_F(AlertManagerTest, BannerStaysForCharactersOverTwentySecondsAtLeastThree) {
    // The stay is the larger of 3 s and characters / 20. 60 characters land exactly on the floor
    // (60 / 20 = 3), 100 give 5 s, 200 give 10 s, and an empty text still gets 3 s.
    for (auto [chars, seconds] : {std::pair{0, 3.0}, {40, 3.0}, {60, 3.0}, {100, 5.0}, {200, 10.0}}) {
        int dismissed = 0;
        manager().showBanner(std::string(chars, 'a'), [&] { ++dismissed; });
        ui.runUntilIdle();
        // Stops 10 ms short of the deadline, so the next step lands right on it. For 100
        // characters nothing may happen by 4.99 s; the timer fires at 5 s and the closure has run
        // by 5.3 s.
        ui.advance(platform::Clock::fromSeconds(seconds - 0.01));
        EXPECT_EQ(dismissed, 0) << chars;
        EXPECT_TRUE(ui.exists(byId("AlertBanner")));
        ui.advance(10ms);  // the timer fires and the 0.3 s slide-out starts
        ui.advance(300ms);
        EXPECT_EQ(dismissed, 1) << chars;
        EXPECT_TRUE(banners().empty());
    }
}

TEST_F(AlertManagerTest, BannerSlidesInBelowTheStatusBarAndAnnouncesItself) {
    // Only an address to compare with, so watching the notification does not keep the banner
    // alive.
    const void* announced = nullptr;
    auto token = platform::NotificationCenter::defaultCenter()->addObserver(
        AlertBanner::notificationBannerWillDisplay, nullptr, [&](const platform::Notification& n) {
            // The banner travels as a shared_ptr under "banner". If the entry is absent, announced
            // stays null and the comparison below fails.
            if (auto* b = n.userInfoValue<std::shared_ptr<AlertBanner>>("banner")) announced = b->get();
        });
    manager().showBanner("Hello");
    auto banner = manager().lastBanner();
    // Checked before any time passes, so the notification has to be delivered inside showBanner
    // itself.
    EXPECT_EQ(announced, banner.get());
    ui.settle();
    EXPECT_DOUBLE_EQ(banner->frame().origin.y, Screen::statusBarHeight());
    EXPECT_EQ(ui.text(byId("AlertBannerLabel")), "Hello");
    EXPECT_TRUE(banner->accessibilityTraits() & AccessibilityTrait::staticText);
    // The observer writes to a local of this test, so it has to go before the function returns.
    // The checks above are EXPECTs, which do not return early, so this line is still reached when
    // one fails.
    platform::NotificationCenter::defaultCenter()->removeObserver(token);
}

TEST_F(AlertManagerTest, ANewBannerRemovesTheOldOneAtOnceCallingItsClosureFirst) {
    std::vector<std::string> events;
    manager().showBanner("first", [&] { events.push_back("first dismissed"); });
    ui.settle();
    // Replacing does not wait for the 0.3 s slide-out: the old closure runs and the old view
    // leaves the tree within this call.
    manager().showBanner("second", [&] { events.push_back("second dismissed"); });
    // Recorded after showBanner returns. Finding "first dismissed" ahead of it proves that the old
    // closure ran during the call and not on a later turn.
    events.push_back("second shown");
    ASSERT_EQ(banners().size(), 1u);
    EXPECT_EQ(ui.text(byId("AlertBannerLabel")), "second");
    EXPECT_EQ(events, (std::vector<std::string>{"first dismissed", "second shown"}));
}

TEST_F(AlertManagerTest, ATouchDismissesIn03SecondsOnceAndTheTimerNeverFires) {
    int dismissed = 0;
    manager().showBanner("Tap me", [&] { ++dismissed; });
    ui.settle();
    ui.tap(byId("AlertBanner"));
    // The closure waits for the end of the slide-out: still 0 calls at 290 ms, 1 call at 300 ms.
    ui.advance(290ms);
    EXPECT_EQ(dismissed, 0);
    ui.advance(10ms);
    EXPECT_EQ(dismissed, 1);
    // Seven characters give the minimum stay of 3 s, so 10 s go well past the moment the timer
    // would have fired. A timer left running would raise the count to 2.
    ui.advance(10s);
    EXPECT_EQ(dismissed, 1);
    EXPECT_TRUE(banners().empty());
}

TEST_F(AlertManagerTest, SuccessBannerIsGreenAndErrorBannerShowsTheDescription) {
    manager().showSuccessBanner("Done");
    EXPECT_EQ(manager().lastBanner()->background->backgroundColor(), (Color{0.04, 0.70, 0.01, 1}));
    // Unlike the plain banner tested above, the success banner does not carry the static text
    // trait.
    EXPECT_EQ(manager().lastBanner()->accessibilityTraits() & AccessibilityTrait::staticText, 0u);
    // Both banners' texts read on their plates.
    ui.settle();
    for (const auto& f : ui.audit()) EXPECT_NE(f.issue, platform::ui::test::AuditIssue::contrast) << f.description();
    // The banner's text comes from the error's NSLocalizedDescription entry, not from its domain
    // or code.
    manager().showError(platform::Error("Test", 1, {{"NSLocalizedDescription", platform::JSONNode("Something failed")}}));
    ui.settle();
    EXPECT_EQ(ui.text(byId("AlertBannerLabel")), "Something failed");
    for (const auto& f : ui.audit()) EXPECT_NE(f.issue, platform::ui::test::AuditIssue::contrast) << f.description();
}

TEST_F(AlertManagerTest, TimeoutBannerNamesTheConnectionKind) {
    using platform::NetworkInterface;
    using platform::NetworkPathStatus;
    struct Case { NetworkPathStatus status; std::vector<NetworkInterface> interfaces; std::string text; };
    for (const auto& c : {Case{NetworkPathStatus::unsatisfied, {}, "Quorvo is offline"},
                          Case{NetworkPathStatus::satisfied, {NetworkInterface::wifi}, "Quorvo timed out on Wi-Fi"},
                          Case{NetworkPathStatus::satisfied, {NetworkInterface::cellular},
                               "Quorvo timed out on cellular"}}) {
        // The path is set before the banner is shown because the text is chosen from it. Satisfied
        // with cellular picks text.timeout_cellular and gives "Quorvo timed out on cellular";
        // unsatisfied picks the offline text.
        platform::net::setNetworkPath(c.status, c.interfaces);
        manager().showTimeoutBanner();
        ui.settle();
        EXPECT_EQ(ui.text(byId("AlertBannerLabel")), c.text);
    }
}

TEST_F(AlertManagerTest, BannerWithoutAKeyWindowStillTimesOutAndCallsItsClosure) {
    // Hiding the window and dropping the reference leaves the banner with no key window to appear
    // in.
    window->setHidden(true);
    window.reset();
    int dismissed = 0;
    manager().showBanner("Nobody sees this", [&] { ++dismissed; });
    // The 16 characters give the 3 s minimum, and the 0.3 s slide-out is added even though nothing
    // is on screen. Callers can therefore rely on the closure without a window.
    ui.advance(3300ms);
    EXPECT_EQ(dismissed, 1);
}

TEST_F(AlertManagerTest, ConfirmationShowsCancelFirstAndEachActionCallsOnlyItsClosure) {
    // The tapped title is also the entry its closure records, so one comparison shows that the
    // right closure ran once and the other did not.
    for (const std::string tapped : {"Cancel", "Delete"}) {
        std::vector<std::string> calls;
        manager().showConfirmation("Delete?", "Gone for good", "Delete", "ConfirmDelete",
                                   [&] { calls.push_back("Cancel"); }, [&] { calls.push_back("Delete"); });
        ui.settle();
        auto* alert = ui.visibleAlert();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->view()->accessibilityIdentifier(), "ConfirmDelete");
        ASSERT_EQ(alert->actions().size(), 2u);
        EXPECT_EQ(alert->actions()[0]->title(), "Cancel");
        EXPECT_EQ(alert->actions()[0]->style(), AlertActionStyle::cancel);
        EXPECT_EQ(alert->actions()[1]->title(), "Delete");
        // Counted while the alert's own window is up, so after the tap exactly one window fewer
        // must be visible.
        const auto windowsWithAlert = Window::visibleWindows().size();
        ui.alertAction(tapped);
        ui.settle();
        EXPECT_EQ(calls, std::vector<std::string>{tapped});
        EXPECT_EQ(Window::visibleWindows().size(), windowsWithAlert - 1) << "the alert's window is hidden";
        EXPECT_EQ(ui.visibleAlert(), nullptr);
    }
}

TEST_F(AlertManagerTest, AnAlertOverAnotherOpensAWindowOneLevelHigherAndEachWindowIsReleased) {
    manager().showAlert("First", std::nullopt, std::nullopt, {});
    ui.settle();
    // The last visible window is taken as the frontmost one, here the alert's, one level above the
    // application window.
    const double firstLevel = Window::visibleWindows().back()->windowLevel();
    EXPECT_EQ(firstLevel, window->windowLevel() + 1);
    // Held weakly, so that the test itself does not keep the alert alive and expired() below can
    // show whether something else does.
    std::weak_ptr<AlertController> firstAlert =
        std::static_pointer_cast<AlertController>(ui.visibleAlert()->shared_from_this());
    int okTapped = 0;
    // An empty title stays an empty string and does not turn into "no title". With no button title
    // given, the button reads "OK" from label.ok.
    manager().showAlert("", std::nullopt, std::nullopt, [&] { ++okTapped; });
    ui.settle();
    EXPECT_EQ(Window::visibleWindows().back()->windowLevel(), firstLevel + 1);
    EXPECT_EQ(ui.visibleAlert()->alertTitle(), std::optional<std::string>(""));
    ui.alertAction("OK");
    ui.settle();
    EXPECT_EQ(okTapped, 1);
    // With the upper alert gone, this tap reaches the first one, whose closure is empty; tapping
    // it must still close its window.
    ui.alertAction("OK");
    ui.settle();
    EXPECT_EQ(Window::visibleWindows().size(), 1u);
    EXPECT_TRUE(firstAlert.expired()) << "the window kept with the alert is dropped";
}

TEST_F(AlertManagerTest, AnAlertWithNoApplicationWindowIsLoggedAndNotShown) {
    // The fixture still owns the window; being hidden is enough for it not to count as an
    // application window. A banner in this state still runs its closure, while an alert only
    // leaves a log line.
    window->setHidden(true);
    manager().showAlert("Lost", std::nullopt, std::nullopt, {});
    ui.settle();
    EXPECT_EQ(ui.visibleAlert(), nullptr);
    EXPECT_TRUE(world.console().contains("No application window"));
}

TEST_F(AlertManagerTest, ABannerFileWithoutItsLabelOutletStopsWithAClearMessage) {
    // The file yields a bare view and connects no outlets, so building the banner must stop with a
    // FatalError instead of going on with a null outlet.
    Nib::registerNib("AlertBanner", [](Responder*) { return std::vector<std::shared_ptr<View>>{std::make_shared<View>()}; });
    try {
        auto banner = std::make_shared<AlertBanner>(Rect{0, 0, 320, 44});
        FAIL() << "expected a stop";
    } catch (const platform::FatalError& e) {
        EXPECT_EQ(std::string(e.what()), "AlertBanner: the interface file did not connect the outlet background");
    }
    // The registry is reached through static calls and not through the fixture, so the bare view
    // is taken out by hand.
    Nib::unregister("AlertBanner");
}

TEST_F(AlertManagerTest, ABannerOverABarButtonLetsItsTouchesReachTheButton) {
    // A bar button sitting under the banner's plate, as the screens' Close.
    auto close = std::make_shared<Button>(Rect{330, Screen::statusBarHeight() + 8, 44, 44});
    close->setTitle("Close", ControlStates::normal);
    close->setAccessibilityIdentifier("BarClose");
    int closed = 0;
    close->addTarget([&](Control&) { ++closed; }, ControlEvent::touchUpInside);
    window->rootViewController()->view()->addSubview(close);
    int dismissed = 0;
    manager().showSuccessBanner("Staging is Activated", [&] { ++dismissed; });
    ui.settle();
    for (const auto& f : ui.audit()) EXPECT_NE(f.issue, platform::ui::test::AuditIssue::covered) << f.description();
    ui.tap(byId("BarClose"));
    EXPECT_EQ(closed, 1);
    // Had the button's tap also reached the banner, its 0.3 s slide-out would be over by now. The
    // 20 characters stay for 3 s, so the timer cannot be what dismisses it within this second.
    ui.advance(1s);
    EXPECT_EQ(dismissed, 0);
    // Away from the button the banner still takes the touch and leaves.
    const Rect plate = manager().lastBanner()->frame();
    // 40 pt in from the left edge is well clear of the button on the right.
    ui.tapAt({plate.minX() + 40, plate.midY()});
    ui.advance(300ms);
    EXPECT_EQ(dismissed, 1);
    EXPECT_EQ(closed, 1);
}

}  // namespace
}  // namespace quorvo::ui::test

