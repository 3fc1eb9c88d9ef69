// The calendar manager against the sandbox: the provider's sign-in through
// its page and the code exchange, the fetch outcomes (each exactly one, or
// none for a calendar not read yet), the event stream's replacement on each
// change, and updates and deletions.
#include <gtest/gtest.h>

#include "Brasko/KeychainToUserDefaultsSynchronizer.hpp"
#include "CalendarTestSupport.hpp"
#include "QuorvoSDK/CalendarService.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/rx/ErrorDescription.hpp"
#include "platform/uikit/Window.hpp"
#include "QuorvoUI/ErrorCode.hpp"

using namespace quorvo::calendar;
using namespace quorvo::calendar::test;
using namespace std::chrono_literals;
namespace svc = platform::services;

namespace {

class CalendarManagerTest : public CalendarTest {
protected:
    /// configureSignIn subscribed at once, as the coordinator does.
    void startSignIn() {
        if (!window) window = show(std::make_shared<platform::ui::ViewController>());
        manager->configureSignIn()
            .subscribe([this] { ++completions; },
                       [this](std::exception_ptr e) {
                           errors.push_back(quorvo::ui::localizedDescription(e));
                           codes.push_back(quorvo::ui::nsErrorCode(e));
                       })
            .disposed(bag);
    }
    std::shared_ptr<platform::ui::Window> window;
    platform::rx::DisposeBag bag;
    int completions = 0;
    std::vector<std::string> errors;
    std::vector<long> codes;
};

TEST_F(CalendarManagerTest, SigningInOnTheProviderPageStoresBothIdsThenReportsLoggedIn015sLater) {
    EXPECT_FALSE(manager->isSignedIn());
    startSignIn();
    ASSERT_TRUE(follow("Allow")) << ui.screen();
    ASSERT_TRUE(settleUntil([&] { return manager->calendarName().has_value(); }))
        << ::testing::PrintToString(errors) << ui.screen();
    EXPECT_TRUE(manager->calendarAuthId().has_value());
    EXPECT_EQ(completions, 0) << "loggedIn comes after the ids are stored";
    world.advance(149ms);
    EXPECT_EQ(completions, 0);
    world.advance(1ms);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(manager->isSignedIn());
    EXPECT_FALSE(ui.exists(byId(std::string(svc::GIDSignIn::sheetIdentifier)))) << "the sheet is gone";

    // A second sign-in appends the three scopes once more.
    startSignIn();
    const auto& scopes = svc::GIDSignIn::sharedInstance().scopes;
    ASSERT_EQ(scopes.size(), 7u);
    EXPECT_EQ(scopes[0], "https://www.googleapis.com/auth/drive.file");
    EXPECT_EQ(scopes[4], CalendarManager::calendarScope);
    EXPECT_EQ(scopes[6], CalendarManager::emailScope);
}

TEST_F(CalendarManagerTest, EachFailedSignInEndsInOneErrorAndLeavesTheKeychainAlone) {
    // Cancel on the page: the SDK's cancelled error (-5).
    startSignIn();
    ASSERT_TRUE(follow("Cancel"));
    ASSERT_TRUE(settleUntil([&] { return !errors.empty(); }));
    EXPECT_EQ(codes.back(), -5);

    // No server client id: no server code to hand over.
    svc::GIDSignIn::sharedInstance().serverClientID.clear();
    startSignIn();
    ASSERT_TRUE(follow("Allow"));
    ASSERT_TRUE(settleUntil([&] { return errors.size() == 2; }));
    EXPECT_EQ(errors.back(), CalendarManager::noAuthCodeMessage);

    // A code the app API refuses: its reply text.
    svc::GIDSignIn::sharedInstance().serverClientID = "quorvo.server.apps";
    startSignIn();
    manager->exchangeServerAuthCode("4/forged");
    ASSERT_TRUE(settleUntil([&] { return errors.size() == 3; }));
    EXPECT_EQ(errors.back(), "Invalid auth_code");

    // The client disconnecting while signing in.
    startSignIn();
    manager->didDisconnect(nullptr, std::nullopt);
    world.runUntilIdle();
    EXPECT_EQ(errors.back(), CalendarManager::loggedOutMessage);
    EXPECT_EQ(errors.size(), 4u);
    EXPECT_EQ(completions, 0);
    EXPECT_FALSE(manager->calendarAuthId());
    EXPECT_FALSE(manager->calendarName());
}

TEST_F(CalendarManagerTest, FetchWithoutIdsFailsAndAnUnreadCalendarPublishesNothing) {
    Seen seen;
    manager->fetchEvents();
    seen.watch(manager->calendarEvents.asObservable());
    EXPECT_EQ(seen.errors, std::vector<std::string>{std::string(CalendarManager::noCalendarIdMessage)});

    // A new account's calendar is read in the background: the first fetch
    // publishes nothing, the next the meetings.
    signInAs("+15555550177");
    linkCalendar();
    manager->replaceEvent({});  // no list yet: changes nothing
    Seen fresh;
    manager->calendarEvents = platform::rx::ReplaySubject<std::vector<quorvo::sdk::CalendarEvent>>::create(1);
    fresh.watch(manager->calendarEvents.asObservable());
    manager->fetchEvents();
    settleUntil([] { return false; });
    EXPECT_TRUE(fresh.lists.empty());
    EXPECT_TRUE(fresh.errors.empty()) << "not synced yet is no error";
    EXPECT_FALSE(manager->lastEvents);
    manager->fetchEvents();
    ASSERT_TRUE(settleUntil([&] { return !fresh.lists.empty(); }));
    EXPECT_EQ(fresh.lists.back().size(), 3u);
    EXPECT_EQ(manager->lastEvents->size(), 3u);
}

TEST_F(CalendarManagerTest, AnExpiredAuthorisationPostsTheNotificationOnceAndEmitsNothing) {
    linkCalendar();
    int posts = 0;
    auto token = platform::NotificationCenter::defaultCenter()->addObserver(
        std::string(CalendarManager::logoutOnTokenExpiredNotification), nullptr,
        [&posts](const platform::Notification&) { ++posts; });
    sandbox->database().execute("UPDATE app_calendar_links SET expired = 1");
    Seen seen;
    seen.watch(manager->calendarEvents.asObservable());
    manager->fetchEvents();
    settleUntil([&] { return posts > 0; });
    settleUntil([] { return false; });
    EXPECT_EQ(posts, 1);
    EXPECT_TRUE(seen.lists.empty());
    EXPECT_TRUE(seen.errors.empty());
    platform::NotificationCenter::defaultCenter()->removeObserver(token);
}

TEST_F(CalendarManagerTest, AnErrorEndsTheStreamUntilAChangeInstallsAFreshOne) {
    linkCalendar();
    manager->fetchEvents();
    Seen first;
    first.watch(manager->calendarEvents.asObservable());
    ASSERT_TRUE(settleUntil([&] { return !first.lists.empty(); }));
    const auto before = first.lists.back();
    ASSERT_EQ(before.size(), 3u);

    // A failed fetch (the link is gone) ends the stream.
    const auto name = *manager->calendarName();
    manager->setCalendarName(name + "x");
    manager->fetchEvents();
    ASSERT_TRUE(settleUntil([&] { return !first.errors.empty(); }));
    EXPECT_EQ(first.errors.back(), "Calendar not found");
    manager->setCalendarName(name);
    manager->fetchEvents();
    settleUntil([] { return false; });
    EXPECT_EQ(first.lists.size(), 1u) << "a finished stream drops later lists";
    Seen late;
    late.watch(manager->calendarEvents.asObservable());
    EXPECT_EQ(late.lists.size(), 1u);
    EXPECT_EQ(late.errors.size(), 1u);

    // Removing one installs a new stream carrying the list held now.
    manager->removeEvent(before[0]);
    Seen renewed;
    renewed.watch(manager->calendarEvents.asObservable());
    ASSERT_EQ(renewed.lists.size(), 1u);
    EXPECT_EQ(renewed.lists[0].size(), 2u);
    EXPECT_TRUE(renewed.errors.empty());
}

TEST_F(CalendarManagerTest, UpdatesEndInOneOutcomeAndTheCacheKeepsTheEventAsSent) {
    linkCalendar();
    manager->fetchEvents();
    ASSERT_TRUE(settleUntil([&] { return manager->lastEvents.has_value(); }));
    auto events = *manager->lastEvents;
    // Two cached copies of one id are both replaced.
    manager->lastEvents->push_back(events[1]);

    // "Customer interview" has no password: the update fails without a request.
    auto incomplete = events[1];
    incomplete.record = true;
    std::vector<std::string> failures;
    int successes = 0;
    manager->updateEvent(incomplete).subscribe([&](const auto&) { ++successes; },
                                               [&](std::exception_ptr e) {
                                                   failures.push_back(quorvo::ui::localizedDescription(e));
                                               });
    settleUntil([] { return false; });
    EXPECT_EQ(successes, 0);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], quorvo::sdk::CalendarService::missingMeetingDetailsMessage);

    auto changed = incomplete;
    changed.password = "s3cret";
    changed.summary = "Renamed here only";
    std::optional<quorvo::sdk::CalendarEvent> reply;
    manager->updateEvent(changed).subscribe([&](const auto& e) { reply = e; }, [](std::exception_ptr) {});
    ASSERT_TRUE(settleUntil([&] { return reply.has_value(); }));
    EXPECT_EQ(reply->summary, "Customer interview") << "the reply is the server's";
    ASSERT_EQ(manager->lastEvents->size(), 4u);
    EXPECT_EQ((*manager->lastEvents)[1].summary, "Renamed here only") << "the cache keeps the event as sent";
    EXPECT_EQ((*manager->lastEvents)[3].summary, "Renamed here only");

    bool deleted = false;
    manager->deleteEvent(changed).subscribe([&] { deleted = true; }, [](std::exception_ptr) {});
    ASSERT_TRUE(settleUntil([&] { return deleted; }));
    EXPECT_EQ(manager->lastEvents->size(), 2u) << "both copies go";
}

TEST_F(CalendarManagerTest, LogoutForgetsTheListAndIdsAndDisconnectsTheClient) {
    startSignIn();
    ASSERT_TRUE(follow("Allow"));
    ASSERT_TRUE(settleUntil([&] { return manager->calendarName().has_value(); }));
    world.advance(150ms);
    ASSERT_EQ(completions, 1);
    manager->fetchEvents();
    ASSERT_TRUE(settleUntil([&] { return manager->lastEvents.has_value(); }));

    manager->logout();
    EXPECT_FALSE(manager->lastEvents);
    EXPECT_FALSE(manager->calendarAuthId());
    EXPECT_FALSE(manager->isSignedIn());
    Seen seen;
    manager->fetchEvents();
    seen.watch(manager->calendarEvents.asObservable());
    EXPECT_EQ(seen.errors.back(), CalendarManager::noCalendarIdMessage);
}

// The app's logout: the next user finds no calendar link, no meetings
// replayed, and the first user's fetch still in flight lands nowhere.
TEST_F(CalendarManagerTest, TheAppsLogoutForgetsTheCalendarAndDropsItsFetchInFlight) {
    startSignIn();
    ASSERT_TRUE(follow("Allow"));
    ASSERT_TRUE(settleUntil([&] { return manager->calendarName().has_value(); }));
    world.advance(150ms);
    manager->fetchEvents();
    ASSERT_TRUE(settleUntil([&] { return manager->lastEvents.has_value(); }));
    Seen before;
    before.watch(manager->calendarEvents.asObservable());
    ASSERT_EQ(before.lists.size(), 1u);

    manager->fetchEvents();  // still in flight at the logout
    quorvo::sdk::QuorvoSDK::shared()->session->deleteSession();
    EXPECT_FALSE(manager->lastEvents);
    EXPECT_FALSE(manager->calendarAuthId());
    EXPECT_FALSE(manager->calendarName());
    Seen after;
    after.watch(manager->calendarEvents.asObservable());
    settleUntil([] { return false; });
    EXPECT_TRUE(after.lists.empty()) << "nothing of the first user is replayed or delivered";
    EXPECT_TRUE(after.errors.empty());
    EXPECT_EQ(before.lists.size(), 1u);
    EXPECT_FALSE(manager->lastEvents);
    EXPECT_FALSE(manager->isSignedIn());
}

}  // namespace

namespace {

TEST_F(CalendarManagerTest, AnEarlierSignInComesBackFromTheKeychainUntilTheLogout) {
    auto& client = svc::GIDSignIn::sharedInstance();
    client.restorePreviousSignIn();
    world.runUntilIdle();
    EXPECT_TRUE(world.console().contains("The user has not signed in before or they have since signed out."));

    startSignIn();
    ASSERT_TRUE(follow("Allow"));
    ASSERT_TRUE(settleUntil([&] { return manager->calendarName().has_value(); }));
    // A restored user has no server code: nothing is exchanged again.
    client.restorePreviousSignIn();
    world.runUntilIdle();
    ASSERT_TRUE(client.currentUser());
    EXPECT_FALSE(client.currentUser()->serverAuthCode);
    EXPECT_TRUE(manager->isSignedIn());
    // The launch's keychain mirror copies every item of the app, the
    // provider's grant included; after the logout the next launch's mirror
    // run must not bring the grant back.
    brasko::KeychainToUserDefaultsSynchronizer mirror(std::string(32, 'k'), platform::UserDefaults::standard(), {});
    mirror.synchronize();

    manager->logout();
    ASSERT_TRUE(settleUntil([&] { return !client.currentUser(); }));
    mirror.synchronize();
    world.console().clear();
    client.restorePreviousSignIn();
    world.runUntilIdle();
    EXPECT_FALSE(manager->isSignedIn());
    EXPECT_TRUE(world.console().contains("The user has not signed in before or they have since signed out."));
}

}  // namespace
