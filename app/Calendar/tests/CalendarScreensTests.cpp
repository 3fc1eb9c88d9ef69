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
#include "QuorvoCalendar/GoogleLoginInfoController.hpp"
#include "QuorvoSDK/CalendarService.hpp"
#include "QuorvoUI/BaseNavigationController.hpp"
#include "QuorvoUI/ConfirmationView.hpp"
#include "platform/uikit/NavigationController.hpp"
#include "platform/uikit/Switch.hpp"
#include "platform/uikit/TabBarController.hpp"
#include "platform/uikit/TableView.hpp"
#include "platform/uikit/Window.hpp"

using namespace quorvo::calendar;
using namespace quorvo::calendar::test;
using namespace std::chrono_literals;
namespace ui = platform::ui;

namespace {

class CalendarScreensTest : public CalendarTest {
protected:
    /// The coordinator's flow as the calendar tab.
    void openInTab() {
        coordinator = std::make_shared<CalendarCoordinator>(std::make_shared<quorvo::ui::BaseNavigationController>());
        tabs = std::make_shared<ui::TabBarController>();
        tabs->setViewControllers({std::make_shared<ui::ViewController>(), coordinator->start()});
        tabs->setSelectedIndex(1);
        window = show(tabs);
    }
    std::vector<std::shared_ptr<ui::ViewController>> stack() const {
        return coordinator->navigationController->viewControllers();
    }
    template <class T>
    bool onlyScreenIs() const {
        return stack().size() == 1 && std::dynamic_pointer_cast<T>(stack().front()) != nullptr;
    }
    void signInThroughTheScreens() {
        ui.tap(byId(GoogleLoginInfoController::continueIdentifier));
        ui.settle();
        ASSERT_TRUE(std::dynamic_pointer_cast<CalendarLoginViewController>(stack().back()));
        ui.tap(byId(CalendarLoginViewController::loginIdentifier));
        ASSERT_TRUE(follow("Allow")) << ui.screen();
        ASSERT_TRUE(settleUntil([&] { return manager->calendarName().has_value(); }));
        world.advance(150ms);
        ui.settle();
    }
    /// Waits for today's list on the calendar screen.
    bool waitForRows(std::size_t count) {
        return settleUntil([&] {
            ui.settle();
            auto* table = dynamic_cast<ui::TableView*>(ui.find(byId(CalendarViewController::tableIdentifier)));
            return table && table->numberOfRows(0) == static_cast<long>(count);
        });
    }
    std::string banner() { return ui.exists(byId("AlertBannerLabel")) ? ui.text(byId("AlertBannerLabel")) : ""; }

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
    EXPECT_EQ(ui.text(byId(CalendarViewController::recordLabelIdentifier)), "Record 1/2");
    EXPECT_TRUE(ui.exists(byText("Weekly team sync")));
    EXPECT_TRUE(ui.exists(byText("Customer interview")));
    EXPECT_FALSE(ui.exists(byText(std::string(CalendarTableViewCell::missingDataText))));

    // The top row's recording off.
    auto* second = dynamic_cast<ui::Switch*>(ui.find(byId("CalendarRecordSwitch1")));
    ASSERT_TRUE(second && second->isEnabled() && !second->isOn());
    ui.tap(byId("CalendarRecordSwitch0"));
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
    ASSERT_TRUE(settleUntil([&] {
        ui.settle();
        return !banner().empty();
    }));
    EXPECT_EQ(banner(), quorvo::sdk::CalendarService::missingMeetingDetailsMessage);
    EXPECT_FALSE(ui.exists(byId(quorvo::ui::ActivityIndicator::hudIdentifier)));
}

TEST_F(CalendarScreensTest, AMeetingMissingADetailOpensForEditingAndSavesTheTrimmedValue) {
    openInTab();
    signInThroughTheScreens();
    ASSERT_TRUE(waitForRows(2));
    ui.tap(byText("Customer interview"));
    ui.settle();
    auto event = std::dynamic_pointer_cast<CalendarEventViewController>(stack().back());
    ASSERT_TRUE(event);
    ASSERT_TRUE(event->rightBarButton);
    EXPECT_FALSE(event->rightBarButton->isEnabled());
    EXPECT_TRUE(ui.exists(byText("Password:")));
    EXPECT_TRUE(ui.exists(byText("Required information")));

    auto fields = ui.findAll(byId("EventDetailTextField"));
    ASSERT_EQ(fields.size(), 3u);
    ui.type(byText("Enter the meeting password"), "  s3cret ");
    EXPECT_TRUE(event->rightBarButton->isEnabled());
    EXPECT_EQ(event->viewModel->updatedEvent->password, "s3cret");
    ui.tap(byId(CalendarEventViewController::saveIdentifier));
    ASSERT_TRUE(settleUntil([&] { return event->viewModel->event.password.has_value(); }));
    EXPECT_EQ(stack().size(), 2u) << "the screen stays 0.5 s after the save";
    world.advance(500ms);
    ui.settle();
    EXPECT_EQ(stack().size(), 1u);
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
    openInTab();
    signInThroughTheScreens();
    ASSERT_TRUE(waitForRows(2));
    ui.tap(byText("Customer interview"));
    ui.settle();
    auto event = std::dynamic_pointer_cast<CalendarEventViewController>(stack().back());
    ASSERT_TRUE(event);
    // A change to the meeting id only: the password is still absent.
    ui.type(byText("93177720041"), "1");
    ui.tap(byId(CalendarEventViewController::saveIdentifier));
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
    ASSERT_TRUE(settleUntil([&] { return manager->lastEvents && manager->lastEvents->size() == 2; }))
        << banner() << ui.screen();
    world.advance(500ms);
    ui.settle();
    EXPECT_EQ(stack().size(), 1u);
    ASSERT_TRUE(waitForRows(1)) << "the calendar follows the new stream when it shows again";
    EXPECT_EQ(ui.text(byId(CalendarViewController::recordLabelIdentifier)), "Record 0/1");
}

}  // namespace
