// The calendar's screens through the UI driver, against the sandbox: the
// coordinator's road from the information screen through the provider's
// sign-in to the calendar and back, the calendar screen with today's
// meetings, their switches and missing details, and the meeting event
// screen's editing, saving and deleting.
#include <gtest/gtest.h>

#include "CalendarTestSupport.hpp"
#include "QuorvoCalendar/CalendarCoordinator.hpp"
#include "QuorvoCalendar/CalendarEventViewController.hpp"
#include "QuorvoCalendar/CalendarLoginViewController.hpp"
#include "QuorvoCalendar/CalendarTableViewCell.hpp"
#include "QuorvoCalendar/CalendarViewController.hpp"
#include "QuorvoCalendar/EventDetailTableViewCell.hpp"
#include "QuorvoUI/ColorHelpers.hpp"
#include "platform/foundation/Calendar.hpp"
#include "platform/uikit/CalendarGridView.hpp"
#include "platform/uikit/Label.hpp"
#include "QuorvoCalendar/GoogleLoginInfoController.hpp"
#include "QuorvoSDK/CalendarService.hpp"
#include "QuorvoUI/BaseNavigationController.hpp"
#include "QuorvoUI/ConfirmationView.hpp"
#include "platform/uikit/NavigationController.hpp"
#include "platform/uikit/Switch.hpp"
#include "platform/uikit/TabBarController.hpp"
#include "platform/uikit/Screen.hpp"
#include "platform/uikit/ScrollView.hpp"
#include "platform/uikit/TableView.hpp"
#include "platform/uikit/TextField.hpp"
#include "platform/uikit/Window.hpp"

using namespace quorvo::calendar;
using namespace quorvo::calendar::test;
using namespace std::chrono_literals;
namespace ui = platform::ui;

namespace {

// Fixture for the screens inside the tab bar. CalendarTest's SetUp has already fixed the clock at
// noon on 16 December 2026, started the sandbox and signed the demo user in to the app API, but
// the calendar is not linked yet, so a test begins on the information screen. Call openInTab
// first: stack and onlyScreenIs read the coordinator, which is null until then.
class CalendarScreensTest : public CalendarTest {
protected:
    /// The coordinator's flow as the calendar tab.
    void openInTab() {
        coordinator = std::make_shared<CalendarCoordinator>(std::make_shared<quorvo::ui::BaseNavigationController>());
        tabs = std::make_shared<ui::TabBarController>();
        // The plain controller takes index 0, which puts the calendar's flow at index 1. Selecting
        // index 1 before the window shows means the calendar tab is the one laid out and searched
        // by the driver.
        tabs->setViewControllers({std::make_shared<ui::ViewController>(), coordinator->start()});
        tabs->setSelectedIndex(1);
        window = show(tabs);
    }
    std::vector<std::shared_ptr<ui::ViewController>> stack() const {
        // Reads the stack anew on each call, because signing in, saving and signing out all change
        // it. A controller cast from the result is a shared pointer of its own and outlives the
        // returned vector.
        return coordinator->navigationController->viewControllers();
    }
    template <class T>
    bool onlyScreenIs() const {
        // The size is compared first, so front() is not reached on an empty stack.
        return stack().size() == 1 && std::dynamic_pointer_cast<T>(stack().front()) != nullptr;
    }
    // Walks information screen, login screen, then the provider's web page. It returns void
    // because the ASSERT macros need that. A failed ASSERT leaves this helper and not the calling
    // test, so tests check the resulting screen or rows themselves.
    void signInThroughTheScreens() {
        ui.tap(byId(GoogleLoginInfoController::continueIdentifier));
        ui.settle();
        ASSERT_TRUE(std::dynamic_pointer_cast<CalendarLoginViewController>(stack().back()));
        ui.tap(byId(CalendarLoginViewController::loginIdentifier));
        ASSERT_TRUE(follow("Allow")) << ui.screen();
        ASSERT_TRUE(settleUntil([&] { return manager->calendarName().has_value(); }));
        // The linked name arrives before the screens have finished changing. Callers look at the
        // stack directly after this helper, without polling, so the extra time and the settle
        // belong here.
        world.advance(150ms);
        ui.settle();
    }
    /// Waits for today's list on the calendar screen.
    bool waitForRows(std::size_t count) {
        // The table is looked up again on each pass, since the calendar screen may not be up yet
        // or may have been replaced. A missing table gives a null pointer and counts as not ready.
        // The count must match exactly, so waiting for 1 after a deletion does not succeed on the
        // old 2 rows.
        return settleUntil([&] {
            ui.settle();
            auto* table = dynamic_cast<ui::TableView*>(ui.find(byId(CalendarViewController::tableIdentifier)));
            return table && table->numberOfRows(0) == static_cast<long>(count);
        });
    }
    /// Signed in on the calendar tab, the meeting's event screen opened.
    std::shared_ptr<CalendarEventViewController> openMeeting(const std::string& title) {
        // Returns null when today's two meetings do not appear or when the tap opened some other
        // screen. The ASSERT macros cannot be used in a function with a return value, so callers
        // assert the pointer before using it.
        openInTab();
        signInThroughTheScreens();
        if (!waitForRows(2)) return nullptr;
        ui.tap(byText(title));
        ui.settle();
        return std::dynamic_pointer_cast<CalendarEventViewController>(stack().back());
    }
    // An empty string stands for no banner, so a test can compare with "" for silence or poll
    // until the text is not empty.
    std::string banner() { return ui.exists(byId("AlertBannerLabel")) ? ui.text(byId("AlertBannerLabel")) : ""; }
    // Converting to a null target gives one shared coordinate space, so edges of views with
    // different parents, such as the table and the tab bar, can be compared directly.
    static ui::Rect onScreen(ui::View& view) { return view.convert(view.bounds(), nullptr); }

    std::shared_ptr<CalendarCoordinator> coordinator;
    std::shared_ptr<ui::TabBarController> tabs;
    std::shared_ptr<ui::Window> window;
};

TEST_F(CalendarScreensTest, SigningInReplacesTheStackByTheCalendarAndSigningOutBringsTheInformationBack) {
    openInTab();
    ASSERT_TRUE(onlyScreenIs<GoogleLoginInfoController>());
    EXPECT_EQ(ui.text(byId("CalendarInfoTitleLabel")), "Record your meetings");

    signInThroughTheScreens();
    ASSERT_TRUE(onlyScreenIs<CalendarViewController>()) << ui.screen();
    ASSERT_TRUE(waitForRows(2));
    // Inside the tab bar the back button is hidden and sign-out signs out.
    EXPECT_FALSE(ui.exists(byId(CalendarViewController::backIdentifier)));
    ui.tap(byId(CalendarViewController::logoutIdentifier));
    // Sign-out does not finish within the tap, so the stack is polled. The manager's state is read
    // after the information screen is back.
    ASSERT_TRUE(settleUntil([&] {
        ui.settle();
        return onlyScreenIs<GoogleLoginInfoController>();
    }));
    EXPECT_FALSE(manager->calendarAuthId());
    EXPECT_FALSE(manager->isSignedIn());
    // The fresh information screen works like the first.
    ui.tap(byId(GoogleLoginInfoController::continueIdentifier));
    ui.settle();
    EXPECT_TRUE(std::dynamic_pointer_cast<CalendarLoginViewController>(stack().back()));
}

TEST_F(CalendarScreensTest, ACancelledSignInStaysSilentAndAnotherFailureShowsABanner) {
    openInTab();
    ui.tap(byId(GoogleLoginInfoController::continueIdentifier));
    ui.settle();
    ui.tap(byId(CalendarLoginViewController::loginIdentifier));
    ASSERT_TRUE(follow("Cancel"));
    ui.settle();
    EXPECT_EQ(banner(), "");
    EXPECT_TRUE(std::dynamic_pointer_cast<CalendarLoginViewController>(stack().back()));

    // Without a server client id the user can still allow access, but no server code comes back,
    // and the manager reports that as its own error. The client is a shared instance, and SetUp
    // sets the id again for the next test.
    platform::services::GIDSignIn::sharedInstance().serverClientID.clear();
    ui.tap(byId(CalendarLoginViewController::loginIdentifier));
    ASSERT_TRUE(follow("Allow"));
    ASSERT_TRUE(settleUntil([&] { return !banner().empty(); }));
    EXPECT_EQ(banner(), CalendarManager::noAuthCodeMessage);
    EXPECT_TRUE(std::dynamic_pointer_cast<CalendarLoginViewController>(stack().back())) << "the screen stays";
}

TEST_F(CalendarScreensTest, TodaysMeetingsWithTheirSummarySwitchesAndMissingDetails) {
    openInTab();
    signInThroughTheScreens();
    ASSERT_TRUE(waitForRows(2)) << ui.screen();
    EXPECT_FALSE(ui.exists(byId(CalendarViewController::downloadIdentifier)));
    // The label reads recorded meetings over the day's meetings. Row 0 starts switched on and row
    // 1 off, giving 1/2; switching row 0 off below gives 0/2.
    EXPECT_EQ(ui.text(byId(CalendarViewController::recordLabelIdentifier)), "Record 1/2");
    EXPECT_TRUE(ui.exists(byText("Weekly team sync")));
    EXPECT_TRUE(ui.exists(byText("Customer interview")));
    EXPECT_FALSE(ui.exists(byText(std::string(CalendarTableViewCell::missingDataText))));

    // The top row's recording off.
    auto* second = dynamic_cast<ui::Switch*>(ui.find(byId("CalendarRecordSwitch1")));
    // This switch is enabled although its meeting has no password. Disabling is kept for a meeting
    // without dial-in details, so here the tap goes through and the failure comes from the
    // service.
    ASSERT_TRUE(second && second->isEnabled() && !second->isOn());
    ui.tap(byId("CalendarRecordSwitch0"));
    // Waits on the manager's list and not on the label, because the label and the HUD follow
    // later. That gives the moment from which the 0.2 s are counted: at 100 ms the HUD must still
    // be up, and after another 100 ms it may go.
    ASSERT_TRUE(settleUntil([&] { return !manager->lastEvents->at(0).record; }));
    world.advance(100ms);
    EXPECT_TRUE(ui.exists(byId(quorvo::ui::ActivityIndicator::hudIdentifier))) << "until 0.2 s after the update";
    world.advance(100ms);
    ASSERT_TRUE(settleUntil([&] {
        ui.settle();
        return ui.text(byId(CalendarViewController::recordLabelIdentifier)) == "Record 0/2";
    })) << ui.screen();
    EXPECT_FALSE(ui.exists(byId(quorvo::ui::ActivityIndicator::hudIdentifier))) << "the HUD went after the update";

    // Recording the meeting without a password: the update cannot be sent.
    ui.tap(byId("CalendarRecordSwitch1"));
    // The service refuses the update for lack of details. The failure path has to show the message
    // and also take the HUD down, which the two checks after this wait cover.
    ASSERT_TRUE(settleUntil([&] {
        ui.settle();
        return !banner().empty();
    }));
    EXPECT_EQ(banner(), quorvo::sdk::CalendarService::missingMeetingDetailsMessage);
    EXPECT_FALSE(ui.exists(byId(quorvo::ui::ActivityIndicator::hudIdentifier)));
}

TEST_F(CalendarScreensTest, AMeetingMissingADetailOpensForEditingAndSavesTheTrimmedValue) {
    auto event = openMeeting("Customer interview");
    ASSERT_TRUE(event) << ui.screen();
    // The back button reads the meeting's day ("MMM d"; the app's day is fixed
    // by the test), not "Back".
    EXPECT_TRUE(ui.exists(byText("Dec 16"))) << ui.screen();
    EXPECT_FALSE(ui.exists(byText("Back")));
    // An incomplete meeting gets a save button, but a disabled one until something is typed. A
    // complete meeting, opened again at the end of this test, has no such button at all.
    ASSERT_TRUE(event->rightBarButton);
    EXPECT_FALSE(event->rightBarButton->isEnabled());
    EXPECT_TRUE(ui.exists(byText("Password:")));
    EXPECT_TRUE(ui.exists(byText("Required information")));

    auto fields = ui.findAll(byId("EventDetailTextField"));
    ASSERT_EQ(fields.size(), 3u);
    // The empty field is found by its placeholder. The spaces around the value are deliberate: the
    // view model's updatedEvent must hold "s3cret" while typing, before the save.
    ui.type(byText("Enter the meeting password"), "  s3cret ");
    EXPECT_TRUE(event->rightBarButton->isEnabled());
    EXPECT_EQ(event->viewModel->updatedEvent->password, "s3cret");
    ui.tap(byId(CalendarEventViewController::saveIdentifier));
    // updatedEvent is the draft and event the stored meeting. The stored one gains its password
    // when the save succeeds, so it marks the start of the 0.5 s wait. A stack of 2 is the
    // calendar with the event screen on it.
    ASSERT_TRUE(settleUntil([&] { return event->viewModel->event.password.has_value(); }));
    EXPECT_EQ(stack().size(), 2u) << "the screen stays 0.5 s after the save";
    world.advance(500ms);
    ui.settle();
    EXPECT_EQ(stack().size(), 1u);
    // Index 1 is the second row, the same meeting that was opened, so the new password has reached
    // the manager's shared list and not just this screen's model.
    EXPECT_EQ(manager->lastEvents->at(1).password, "s3cret");

    // Complete now: it opens read-only.
    ASSERT_TRUE(waitForRows(2));
    ui.tap(byText("Customer interview"));
    ui.settle();
    auto again = std::dynamic_pointer_cast<CalendarEventViewController>(stack().back());
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->rightBarButton);
    EXPECT_FALSE(ui.exists(byText("Required information")));
}

TEST_F(CalendarScreensTest, AFailedSaveShowsTheBannerAndLeavesAtOnceAndDeletingAsksFirst) {
    auto event = openMeeting("Customer interview");
    ASSERT_TRUE(event) << ui.screen();
    // A change to the meeting id only: the password is still absent.
    ui.type(byText("93177720041"), "1");
    ui.tap(byId(CalendarEventViewController::saveIdentifier));
    // No clock step is made here, unlike after a successful save, where the screen stays for 0.5
    // s. The banner is read after the pop, so it has to outlive the screen that caused it.
    ASSERT_TRUE(settleUntil([&] {
        ui.settle();
        return stack().size() == 1;
    }));
    EXPECT_EQ(banner(), quorvo::sdk::CalendarService::missingMeetingDetailsMessage);

    ASSERT_TRUE(waitForRows(2));
    ui.tap(byText("Weekly team sync"));
    ui.settle();
    ui.tap(byId(CalendarEventViewController::deleteIdentifier));
    ui.settle();
    ui.alertAction("Cancel");
    ui.settle();
    EXPECT_EQ(stack().size(), 2u) << "a cancelled confirmation changes nothing";
    ui.tap(byId(CalendarEventViewController::deleteIdentifier));
    ui.settle();
    ui.alertAction("Delete");
    ui.settle();
    // The manager's list covers more than today: two meetings today and "Quarterly review" three
    // days on. Deleting one leaves 2 here, while today's table drops to 1 row. The list may be
    // unset while it reloads, hence the check before size().
    ASSERT_TRUE(settleUntil([&] { return manager->lastEvents && manager->lastEvents->size() == 2; }))
        << banner() << ui.screen();
    world.advance(500ms);
    ui.settle();
    EXPECT_EQ(stack().size(), 1u);
    ASSERT_TRUE(waitForRows(1)) << "the calendar follows the new stream when it shows again";
    // The deleted meeting was the one being recorded, so both numbers fall, from 1/2 to 0/1.
    EXPECT_EQ(ui.text(byId(CalendarViewController::recordLabelIdentifier)), "Record 0/1");
}

}  // namespace

namespace {

/// The calendar screen presented on its own (the main screen's button),
/// with the demo calendar linked.
/// What the audit finds on the visible screen, one line each.
std::vector<std::string> auditLines(const platform::ui::test::Driver& driver) {
    std::vector<std::string> lines;
    for (const auto& finding : driver.audit()) lines.push_back(finding.description());
    return lines;
}

// Laid out on the real screen width: the meetings end above the tab bar, so
// the last card's switch takes a tap; today's number reads on its highlight
// and every day is a touch target.
TEST_F(CalendarScreensTest, TheCalendarTabFitsTheScreenAboveTheTabBar) {
    openInTab();
    signInThroughTheScreens();
    ASSERT_TRUE(waitForRows(2)) << ui.screen();
    auto& table = ui.element(byId(CalendarViewController::tableIdentifier));
    // This local hides the fixture's onScreen function, so the tab bar's frame below is converted
    // by hand.
    const auto onScreen = table.convert(table.bounds(), nullptr);
    const auto& bar = tabs->tabBar();
    EXPECT_LE(onScreen.maxY(), bar.convert(bar.bounds(), nullptr).minY());
    EXPECT_EQ(onScreen.width(), ui::Screen::bounds().width());
    EXPECT_EQ(auditLines(ui), std::vector<std::string>{});

    // The second meeting has no password, so a tap that lands on its switch must end in the
    // banner. If the tab bar covered the card, no banner would come.
    ui.tap(byId("CalendarRecordSwitch1"));
    ASSERT_TRUE(settleUntil([&] {
        ui.settle();
        return !banner().empty();
    })) << "the tap reached the second card's switch";
}

// At the largest text size the information screen's button grows to hold its
// title (at its 56 points "Continue" was cut) and still takes the tap.
TEST_F(CalendarScreensTest, AtTheLargestTextSizeTheInformationButtonHoldsItsTitle) {
    // Set before the screen is built, so its first layout already uses the large text.
    ASSERT_TRUE(ui::Screen::setPreferredContentSizeCategory("accessibilityExtraExtraExtraLarge"));
    openInTab();
    ui.settle();
    std::vector<std::string> clipped;
    for (const auto& finding : ui.audit()) {
        // Other kinds of finding are ignored at this size; the test is about cut-off text.
        if (finding.issue == platform::ui::test::AuditIssue::clipped) clipped.push_back(finding.description());
    }
    EXPECT_EQ(clipped, std::vector<std::string>{}) << ui.screen();
    EXPECT_TRUE(ui.exists(byText("Continue")));
    ui.tap(byId(GoogleLoginInfoController::continueIdentifier));
    ui.settle();
    EXPECT_TRUE(std::dynamic_pointer_cast<CalendarLoginViewController>(stack().back()));
}

// The meeting's values read in white on the dark screen, in fields a finger
// can hit, and the line under a missing value is drawn.
TEST_F(CalendarScreensTest, TheMeetingsDetailsReadOnTheDarkScreen) {
    auto event = openMeeting("Customer interview");
    ASSERT_TRUE(event) << ui.screen();
    EXPECT_EQ(auditLines(ui), std::vector<std::string>{});
    auto* field = dynamic_cast<ui::TextField*>(ui.findAll(byId("EventDetailTextField")).front());
    ASSERT_TRUE(field);
    EXPECT_FALSE(field->text().empty());
    EXPECT_EQ(field->textColor, ui::Color::white());
    std::size_t shown = 0;
    for (auto* underline : ui.findAll(byId("EventDetailUnderline"))) {
        // Underlines belonging to filled fields exist but are hidden, so they are skipped. What
        // remains must be one line with an opaque colour, as a line without a colour would be
        // present yet invisible.
        if (underline->isHidden()) continue;
        ++shown;
        ASSERT_TRUE(underline->backgroundColor());
        EXPECT_EQ(underline->backgroundColor()->alpha, 1);
    }
    EXPECT_EQ(shown, 1u) << "under the missing password";
}

// Fixture for the calendar presented over a plain controller, outside a tab bar. It links the
// calendar with a server code instead of walking through the sign-in screens, and fills the same
// coordinator member, so the inherited helpers work unchanged.
class CalendarScreenTest : public CalendarScreensTest {
protected:
    void presentCalendar() {
        linkCalendar();
        coordinator = std::make_shared<CalendarCoordinator>(std::make_shared<quorvo::ui::BaseNavigationController>());
        base = std::make_shared<ui::ViewController>();
        window = show(base);
        auto nav = coordinator->navigationController;
        // The calendar is put in as the root without calling start(), so no information screen
        // lies beneath it. The link must already exist, or the two rows waited for below would not
        // load.
        nav->setViewControllers({coordinator->makeCalendarViewController()}, false);
        base->present(nav, false);
        ASSERT_TRUE(waitForRows(2)) << ui.screen();
    }
    ui::CalendarGridView& grid() {
        // Casting to a reference throws if the view is of another type, so a wrong view fails the
        // test and is not dereferenced as null.
        return dynamic_cast<ui::CalendarGridView&>(ui.element(byId(CalendarViewController::gridIdentifier)));
    }
    std::string monthTitle() { return ui.text(byId("CalendarMonthTitle")); }
    /// The day cell's label showing `day` on the page in view.
    ui::View* dayLabel(int day) {
        // A number may also match views that are not labels, so the first Label wins. Null means
        // the day is not on the page.
        for (auto* view : ui.findAll(byText(std::to_string(day)))) {
            if (dynamic_cast<ui::Label*>(view)) return view;
        }
        return nullptr;
    }
    std::shared_ptr<ui::ViewController> base;
};

TEST_F(CalendarScreenTest, TodayIsSelectedOnceAndTheDaysBeforeItAreDimmedAndUntouchable) {
    presentCalendar();
    const auto calendar = platform::Calendar::current();
    const auto now = platform::Date::now();
    const int today = calendar.component(platform::CalendarComponent::day, now);
    auto selected = grid().selectedDates();
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(calendar.component(platform::CalendarComponent::day, selected[0]), today);
    // With today the 16th, days 1 to 15 must be dimmed, untouchable and announced as not enabled,
    // and day 16 none of these. The touch and accessibility state sit on the cell, two levels
    // above the label.
    for (int day = 1; day <= today; ++day) {
        auto* label = dayLabel(day);
        ASSERT_TRUE(label) << day;
        EXPECT_EQ(label->alpha(), day < today ? CalendarViewController::dimmedAlpha : 1.0) << day;
        EXPECT_EQ(label->superview()->superview()->isUserInteractionEnabled(), day == today) << day;
        EXPECT_EQ(bool(label->superview()->superview()->accessibilityTraits() & ui::AccessibilityTrait::notEnabled),
                  day < today)
            << day;
    }
    // The rule: an earlier day of the month is open only in a later month or year.
    const auto date = [](const char* text) { return *quorvo::sdk::CalendarEvent{.start = text}.startDate(); };
    // A fixed reference day tests the rule apart from the clock. 3 January 2027 is the telling
    // case: 3 is less than 17, so comparing day numbers alone would close it, but the later year
    // opens it.
    const auto mid = date("2026-12-17T12:00:00+0000");
    EXPECT_FALSE(CalendarViewController::isSelectableDay(date("2026-12-16T12:00:00+0000"), mid));
    EXPECT_TRUE(CalendarViewController::isSelectableDay(date("2026-12-17T12:00:00+0000"), mid));
    EXPECT_TRUE(CalendarViewController::isSelectableDay(date("2027-01-03T12:00:00+0000"), mid));
    EXPECT_TRUE(CalendarViewController::isSelectableDay(date("2026-12-30T12:00:00+0000"), mid));
}

// On a 320-point screen every day is still a touch target and every text
// fits.
TEST_F(CalendarScreenTest, OnANarrowScreenTheCalendarStillFitsAndReads) {
    world.updateProfile([](platform::DeviceProfile& p) { p.screenWidth = 320; });
    presentCalendar();
    EXPECT_EQ(auditLines(ui), std::vector<std::string>{});
}

// In the tab on the default screen the page fits: nothing scrolls, the
// meetings reach down to the tab bar and the grid stands under the buttons.
TEST_F(CalendarScreensTest, OnTheDefaultScreenThePageFitsAndTheMeetingsReachTheTabBar) {
    openInTab();
    signInThroughTheScreens();
    ASSERT_TRUE(waitForRows(2)) << ui.screen();
    auto& page = dynamic_cast<ui::ScrollView&>(ui.element(byId(CalendarViewController::pageIdentifier)));
    EXPECT_EQ(page.contentSize().height, page.bounds().height()) << "nothing to scroll";
    // Equality is meant: the table has to fill the space down to the bar, where the earlier tab
    // test accepts any end above it.
    EXPECT_EQ(onScreen(ui.element(byId(CalendarViewController::tableIdentifier))).maxY(),
              onScreen(tabs->tabBar()).minY());
    EXPECT_EQ(onScreen(ui.element(byId(CalendarViewController::gridIdentifier))).minY(),
              onScreen(ui.element(byId(CalendarViewController::logoutIdentifier))).maxY() + 8);
}

// In the tab on the smallest screen (320 x 568) the grid leaves the meetings
// too little height: the page scrolls the grid up and the meetings keep two
// whole rows, on the screen above the tab bar, which open.
TEST_F(CalendarScreensTest, OnASmallScreenThePageScrollsTheGridAwayAndAMeetingOpens) {
    world.updateProfile([](platform::DeviceProfile& p) {
        p.screenWidth = 320;
        p.screenHeight = 568;
    });
    openInTab();
    signInThroughTheScreens();
    ASSERT_TRUE(waitForRows(2)) << ui.screen();
    auto& page = dynamic_cast<ui::ScrollView&>(ui.element(byId(CalendarViewController::pageIdentifier)));
    // Guards the rest of the test: if the page did not overflow, scrolling to its maximum offset
    // would prove nothing.
    ASSERT_GT(page.contentSize().height, page.bounds().height());
    ui.scroll(byId(CalendarViewController::pageIdentifier), page.maximumContentOffset());
    ui.settle();
    const double tabBarTop = onScreen(tabs->tabBar()).minY();
    auto& table = ui.element(byId(CalendarViewController::tableIdentifier));
    // Two rows of 105 points, so at least 210.
    EXPECT_GE(table.bounds().height(), 2 * 105);
    EXPECT_LE(onScreen(table).maxY(), tabBarTop) << "the meetings end above the tab bar";
    EXPECT_EQ(auditLines(ui), std::vector<std::string>{});
    const auto row = onScreen(ui.element(byText("Customer interview")));
    EXPECT_GE(row.minY(), onScreen(page).minY());
    EXPECT_LE(row.maxY(), tabBarTop);
    // The tap goes to a raw point and not to a named view, so it opens the meeting only if the row
    // is really uncovered there. The two checks above make sure the point lies between the page's
    // top and the tab bar.
    ui.tapAt({row.midX(), row.midY()});
    ui.settle();
    EXPECT_TRUE(std::dynamic_pointer_cast<CalendarEventViewController>(stack().back())) << ui.screen();
}

TEST_F(CalendarScreenTest, TheMonthArrowsStopAtTheFirstPageAndAnEmptyDayShowsTheEmptyText) {
    presentCalendar();
    const auto first = monthTitle();
    ui.tap(byId(CalendarViewController::previousIdentifier));
    ui.settle();
    EXPECT_EQ(monthTitle(), first) << "no page before the first";
    ui.tap(byId(CalendarViewController::nextIdentifier));
    ui.settle();
    const auto second = monthTitle();
    EXPECT_NE(second, first);
    // The first day of the next month has no meeting.
    ui.tap(byText("1").first());
    ui.settle();
    // With no meetings on the day the label drops its numbers and does not read "0/0".
    EXPECT_EQ(ui.text(byId(CalendarViewController::recordLabelIdentifier)), "Record");
    EXPECT_EQ(ui.text(byId(CalendarViewController::emptyLabelIdentifier)), "No meetings on this day");
    ui.tap(byId(CalendarViewController::previousIdentifier));
    ui.settle();
    EXPECT_EQ(monthTitle(), first);
}

TEST_F(CalendarScreenTest, AMeetingWithoutDialInDetailsIsMarkedAndAReusedCardLosesTheMark) {
    presentCalendar();
    const auto calendar = platform::Calendar::current();
    const auto inThreeDays = *calendar.dateByAdding(platform::CalendarComponent::day, 3, platform::Date::now());
    // Keeps the test valid for any fixed day: from the 16th the target is the 19th on the same
    // page, but from 30 December it would be 2 January, one page on.
    if (calendar.component(platform::CalendarComponent::month, inThreeDays) !=
        calendar.component(platform::CalendarComponent::month, platform::Date::now())) {
        ui.tap(byId(CalendarViewController::nextIdentifier));
        ui.settle();
    }
    auto* label = dayLabel(calendar.component(platform::CalendarComponent::day, inThreeDays));
    ASSERT_TRUE(label);
    const auto size = label->bounds().size;
    ui.tapAt(label->convert(ui::Point{size.width / 2, size.height / 2}, nullptr));
    ui.settle();
    ASSERT_TRUE(waitForRows(1)) << ui.screen();
    EXPECT_TRUE(ui.exists(byText("Quarterly review")));
    EXPECT_TRUE(ui.exists(byText(std::string(CalendarTableViewCell::missingDataText))));
    auto* toggle = dynamic_cast<ui::Switch*>(ui.find(byId("CalendarRecordSwitch0")));
    ASSERT_TRUE(toggle);
    EXPECT_FALSE(toggle->isEnabled());
    auto* card = ui.find(byId("CalendarCellContainer"));
    EXPECT_EQ(card->layer().borderColor, quorvo::ui::colorFromHex("FF0000"));

    // The same card for a recordable meeting: no mark, the top distance back at 25.
    auto* table = dynamic_cast<ui::TableView*>(ui.find(byId(CalendarViewController::tableIdentifier)));
    auto cell = std::dynamic_pointer_cast<CalendarTableViewCell>(table->cellForRow(ui::IndexPath{0, 0}));
    ASSERT_TRUE(cell);
    auto rows = coordinator->navigationController->viewControllers();
    auto screen = std::dynamic_pointer_cast<CalendarViewController>(rows.front());
    // allItems is not limited to the selected day, so its first entry is a meeting with details
    // even though the table shows just the marked one. Configuring the same cell directly checks
    // that text, spacing, switch and border are all reset.
    cell->configure(screen->viewModel->allItems[0]);
    EXPECT_EQ(cell->stackView.lock()->arrangedSubviews().size(), 2u);
    EXPECT_EQ(cell->stackViewTopConstraint.lock()->constant(), 25);
    EXPECT_TRUE(cell->recordSwitch.lock()->isEnabled());
    EXPECT_EQ(cell->containerView.lock()->layer().borderColor, quorvo::ui::colorFromHex("2B9D93"));
}

TEST_F(CalendarScreenTest, PresentedOnItsOwnTheSignOutButtonClosesLikeTheBackButton) {
    presentCalendar();
    EXPECT_TRUE(ui.exists(byId(CalendarViewController::backIdentifier)));
    ui.tap(byId(CalendarViewController::logoutIdentifier));
    ui.settle();
    EXPECT_FALSE(base->presentedViewController()) << "closed, not signed out";
    EXPECT_TRUE(manager->calendarAuthId());

    // A second presentation builds a new coordinator, base and window and links again, so the back
    // button is tried from the same starting state as the sign-out button.
    presentCalendar();
    ui.tap(byId(CalendarViewController::backIdentifier));
    ui.settle();
    EXPECT_FALSE(base->presentedViewController());
}

TEST(EventDetailCellTest, TheAccessNumberShowsAsE164ThenInternationalThenAsStored) {
    platform::test::World world;
    // A number without a country code is read as a US one: the ten digits gain +1. One that
    // carries its own code keeps it and loses the spaces. Text that is no phone number, or is
    // empty, comes back unchanged.
    EXPECT_EQ(EventDetailTableViewCell::displayedAccessNumber("(646) 931-3860"), "+16469313860");
    EXPECT_EQ(EventDetailTableViewCell::displayedAccessNumber("+44 20 7946 0958"), "+442079460958");
    EXPECT_EQ(EventDetailTableViewCell::displayedAccessNumber("ask the host"), "ask the host");
    EXPECT_EQ(EventDetailTableViewCell::displayedAccessNumber(""), "");
}

}  // namespace
