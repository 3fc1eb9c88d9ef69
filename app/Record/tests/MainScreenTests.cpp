// The record screen: its elements with and without a session, the record
// button's merge steps sharing their counters with the record tab, the
// calendar flag, the lockdown and the onboarding that hide the banner and
// the content.
#include <gtest/gtest.h>

#include "QuorvoApp/LockdownManager.hpp"
#include "QuorvoRecord/MainViewController.hpp"
#include "QuorvoRecord/RecordingLine.hpp"
#include "QuorvoSDK/QuorvoSDK.hpp"
#include "QuorvoSDK/SessionObject.hpp"
#include "QuorvoSDK/SessionService.hpp"
#include "RecordTestSupport.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/uikit/Window.hpp"
#include "platform/uikit/testing/ScreenTest.hpp"

using namespace quorvo::record;
using namespace std::chrono_literals;
using platform::ui::test::byId;
namespace ui = platform::ui;
namespace test = quorvo::record::test;

namespace {

// The record screen is driven here by taps, direct calls and posted notifications. SetUp empties
// the remote configuration and starts counting dials; a test that needs a session calls signIn
// before open, so the screen starts with it. Outcomes are read from element visibility, layout
// constants, tracked events, the dial count and the stored reminder counter. The screen holds its
// subviews weakly, hence the lock() before each look at one.
class MainScreenTest : public ui::test::ScreenTest {
protected:
    void SetUp() override {
        test::useRemoteConfiguration({});
        test::countDials(dials);
    }
    void signIn() {
        quorvo::sdk::QuorvoSDK::shared()->sessionService().current =
            std::make_shared<quorvo::sdk::SessionObject>("token");
    }
    // Makes a new screen and window on each call, so a test can change the configuration and open
    // again to see its effect.
    void open() {
        screen = std::make_shared<MainViewController>();
        window = show(screen);
        ui.settle();
    }
    // An element that is missing, hidden or fully transparent counts as not visible. Only the
    // view's own hidden flag and alpha are read here, not those of its parents.
    bool visible(std::string_view id) const {
        auto* view = ui.find(byId(std::string(id)));
        return view && !view->isHidden() && view->alpha() > 0;
    }
    std::shared_ptr<MainViewController> screen;
    std::shared_ptr<ui::Window> window;
    int dials = 0;
};

TEST_F(MainScreenTest, WithoutASessionTheContentStaysOutAndTheRecordButtonDoesNothing) {
    open();
    EXPECT_FALSE(visible("MainViewControllerRecordingsButton"));
    EXPECT_FALSE(visible("MainViewControllerSettingsButton"));
    EXPECT_TRUE(screen->banner.lock()->isHidden());
    ui.tap(byId("MainViewControllerRecordButton"));
    ui.settle();
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    // Without a session the tap ends before anything is reported, not even main_recording_button.
    EXPECT_TRUE(test::trackedEvents().empty());
}

TEST_F(MainScreenTest, WithASessionTheRecordingsAndSettingsButtonsComeIn) {
    signIn();
    open();
    EXPECT_TRUE(visible("MainViewControllerRecordingsButton"));
    EXPECT_TRUE(visible("MainViewControllerSettingsButton"));
    EXPECT_FALSE(visible("MainViewControllerTapToRecord")) << "the hint flag is off";
    EXPECT_EQ(screen->constraintButtonRecordingsCenterY.lock()->constant(), 0);
    ui.tap(byId("MainViewControllerRecordingsButton"));
    ui.settle();
    // The whole event list is compared, so this also shows that opening the screen reports
    // nothing.
    EXPECT_EQ(test::trackedEvents(), std::vector<std::string>{"main_play_button"}) << "the press opens the recordings";
    // The pointer is kept so that the badge can still be read once the button is hidden.
    auto recordings = screen->buttonRecordings.lock();
    recordings->setBadge(3);
    platform::NotificationCenter::defaultCenter()->post("OnboardingManager.NotificationOnboardingWillBegin");
    ui.settle();
    EXPECT_FALSE(visible("MainViewControllerRecordingsButton"));
    EXPECT_FALSE(recordings->badge()) << "hiding the button clears its badge";
    EXPECT_FALSE(visible("MainViewControllerSettingsButton"));
}

TEST_F(MainScreenTest, TheRecordButtonRemindsThriceThenDialsAndSharesTheCounterWithTheRecordTab) {
    signIn();
    open();
    ui.tap(byId("MainViewControllerRecordButton"));
    ui.settle();
    ASSERT_TRUE(ui.exists(byId("MergeReminderPopup"))) << ui.screen();
    ui.tap(byId("MergeReminderPopup"));
    ui.settle();
    // Tapping the reminder itself goes on to the dial; the record tap before it only showed the
    // popup.
    EXPECT_EQ(dials, 1);
    auto events = test::trackedEvents();
    EXPECT_EQ(test::countOf(events, "main_recording_button"), 1);
    EXPECT_EQ(test::countOf(events, "event_first_recording_initiated"), 1);
    EXPECT_EQ(test::countOf(events, "main_tutorial_CTA"), 1);
    // The record tab counted twice more meanwhile.
    RecordViewModel tab;
    // The counter goes 1 for the tap on the screen, then 2 and 3 for these two. They place no
    // dial, since the next tap brings dials from 1 to 2.
    tab.recordTapped();
    tab.recordTapped();
    ui.tap(byId("MainViewControllerRecordButton"));
    ui.settle();
    EXPECT_FALSE(ui.exists(byId("MergeReminderPopup")));
    EXPECT_EQ(dials, 2) << "the fourth record tap dials at once";
    // A tap that finds the limit reached is not counted, so the value stays at 3 and does not
    // become 4.
    EXPECT_EQ(platform::UserDefaults::standard()->integer(MainViewController::mergeReminderCountKey), 3);
}

TEST_F(MainScreenTest, TheCalendarButtonHidesOnlyForAFalseFlag) {
    // The type of the flag matters: the text "false" leaves the button shown, as does no flag, and
    // just the boolean false hides it.
    const std::pair<std::optional<platform::PropertyList>, bool> cases[] = {
        {std::nullopt, true}, {platform::PropertyList("false"), true}, {platform::PropertyList(false), false},
        {platform::PropertyList(true), true}};
    for (const auto& [flag, shown] : cases) {
        quorvo::managers::RemoteConfiguration configs;
        // The absent case leaves the key out altogether instead of storing an empty value.
        if (flag) configs["show_calendar_feature"] = *flag;
        test::useRemoteConfiguration(configs);
        open();
        EXPECT_EQ(!screen->calendarButton.lock()->isHidden(), shown);
    }
}

TEST_F(MainScreenTest, ALockedDownAppKeepsTheBannerHidden) {
    signIn();
    open();
    quorvo::app::LockdownManager::shared()->isLockedDown = false;
    screen->showBanner(true, false);
    EXPECT_FALSE(screen->banner.lock()->isHidden());
    EXPECT_EQ(screen->constraintBannerCenterY.lock()->constant(), 0);
    quorvo::app::LockdownManager::shared()->isLockedDown = true;
    // The flag is changed before the post, so a handler that reads it finds the new state. The
    // banner then hides and its offset goes from 0 to -300.
    platform::NotificationCenter::defaultCenter()->post(
        std::string(quorvo::app::LockdownManager::NotificationLockdownStateChanged));
    EXPECT_TRUE(screen->banner.lock()->isHidden());
    EXPECT_EQ(screen->constraintBannerCenterY.lock()->constant(), -300);
    // Asking for the banner during the lockdown must not bring it back, even after the screen has
    // settled.
    screen->showBanner(true, true);
    ui.settle();
    EXPECT_TRUE(screen->banner.lock()->isHidden());
}

}  // namespace
