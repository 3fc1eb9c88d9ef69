// The push-notifications manager against the notification-centre and
// push-registration stand-ins: permission and registration, the waiting
// token handlers, the messaging token sent only with a session, the
// foreground presentation and the tap routing by event type.
#include <gtest/gtest.h>

#include "QuorvoApp/PushNotificationsManager.hpp"
#include "QuorvoSDK/PushService.hpp"
#include "QuorvoSDK/QuorvoSDK.hpp"
#include "QuorvoSDK/SessionObject.hpp"
#include "QuorvoSDK/SessionService.hpp"
#include "platform/app/Application.hpp"
#include "platform/core/DeviceProfile.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/testing/World.hpp"
#include "platform/uikit/TabBarController.hpp"
#include "platform/uikit/Window.hpp"

using quorvo::app::PushNotificationsManager;
namespace svc = platform::services;
using namespace std::chrono_literals;

namespace {

// Builds a notification around the given user info. The running counter gives each a different
// identifier (n1, n2 and so on), so that several in one test stay separate entries in the
// delivered list.
svc::UserNotification pushWith(platform::JSONNode userInfo) {
    static int counter = 0;
    return svc::UserNotification{"n" + std::to_string(++counter), "title", "body", std::move(userInfo)};
}

// Ties together the shared manager, notification centre, push registration and SDK. A device token
// goes from the registration to the manager's didRegister, which answers the waiting handlers and,
// with a session, has the push service query the messaging token. What the manager triggers is
// recorded in the vectors and counters below.
class PushNotificationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Passes the device token on to the manager. Without this link a successful registration
        // would leave the handlers waiting. The manager is looked up when the token arrives, so
        // SetUp does not create it early.
        registration.didRegisterForRemoteNotifications = [](platform::Data token) {
            PushNotificationsManager::shared()->didRegister(std::move(token));
        };
        root = quorvo::sdk::QuorvoSDK::shared();
        // Counts the queries and drops the completion, so a test sees that sending was begun while
        // no token comes back from the query.
        root->push->tokenQuery = [this](quorvo::sdk::PushService::TokenCompletion) { ++tokenUploads; };
    }
    // Creates the manager on first use and connects its actions to the recorders. Tests set the
    // authorization status and launch arguments before calling this, because the manager acts on
    // them as soon as it is created and the world runs.
    std::shared_ptr<PushNotificationsManager> makeManager() {
        auto manager = PushNotificationsManager::shared();
        manager->actions.refreshRecordings = [this](bool reset) { refreshes.push_back(reset); };
        manager->actions.openTranscription = [this](const std::string& id) { opened.push_back(id); };
        manager->actions.fetchCalendarEvents = [this] { ++calendarFetches; };
        manager->actions.trackEvent = [this](std::string_view event) { events.emplace_back(event); };
        center.delegate = manager;
        return manager;
    }
    // Places a session in the SDK directly. No notification is posted by this assignment, so a
    // test that needs the manager to react posts the session notification itself.
    void signIn() { root->session->current = std::make_shared<quorvo::sdk::SessionObject>(std::string("session-1")); }

    platform::test::World world;
    svc::UserNotificationCenter& center = svc::UserNotificationCenter::current();
    svc::PushRegistration& registration = svc::PushRegistration::shared();
    std::shared_ptr<quorvo::sdk::QuorvoSDK> root;
    int tokenUploads = 0;
    std::vector<bool> refreshes;
    std::vector<std::string> opened;
    std::vector<std::string> events;
    int calendarFetches = 0;
};

// With the status undetermined, creating the manager must not bring up the system prompt. The
// prompt waits until requestPermission is called.
TEST_F(PushNotificationsTest, UndeterminedLaunchNeitherPromptsNorRegisters) {
    auto manager = makeManager();
    world.runUntilIdle();
    EXPECT_TRUE(manager->hasInitialized);
    EXPECT_EQ(center.promptsShown(), 0);
    EXPECT_TRUE(center.authorizationRequests().empty());
    EXPECT_EQ(registration.registrations(), 0);

    // Two requests before the token: each handler gets it once, in order.
    std::vector<std::string> got;
    manager->requestPermission([&](std::optional<platform::Data> t) { got.push_back("a" + (t ? PushNotificationsManager::hexString(*t) : "-")); });
    manager->requestPermission([&](std::optional<platform::Data> t) { got.push_back("b" + (t ? PushNotificationsManager::hexString(*t) : "-")); });
    // Scripted before the world runs, while both requests are still waiting. The zero byte at the
    // front shows that the hex text keeps leading zeros.
    registration.scriptToken(platform::Data{0x00, 0xAB, 0x10});
    world.runUntilIdle();
    // Both calls ask for authorization, but the user sees one prompt because the first answer
    // settles the status for the second.
    EXPECT_EQ(center.promptsShown(), 1);
    EXPECT_EQ(center.authorizationRequests(), (std::vector<unsigned>{7, 7}));
    EXPECT_EQ(got, (std::vector<std::string>{"a00ab10", "b00ab10"}));
    // The handlers are removed once they have been answered, so a later token would not call them
    // again.
    EXPECT_TRUE(manager->getTokenHandlers.empty());
    EXPECT_EQ(manager->token, (platform::Data{0x00, 0xAB, 0x10}));
    EXPECT_EQ(tokenUploads, 0);  // no session yet
}

// The status is granted before the manager exists, so it registers at launch without asking. The
// device token then arrives with no session, and the messaging token has to wait until one is
// created.
TEST_F(PushNotificationsTest, GrantedLaunchRegistersAndTheSessionSendsTheMessagingToken) {
    center.setAuthorizationStatus(svc::AuthorizationStatus::authorized);
    auto manager = makeManager();
    world.runUntilIdle();
    EXPECT_EQ(center.promptsShown(), 0);
    EXPECT_EQ(registration.registrations(), 1);
    ASSERT_TRUE(manager->token.has_value());
    EXPECT_EQ(tokenUploads, 0);

    signIn();
    platform::NotificationCenter::defaultCenter()->post(std::string("QuorvoSDK.NotificationSessionCreated"));
    world.runUntilIdle();
    EXPECT_EQ(tokenUploads, 1);
    EXPECT_EQ(registration.registrations(), 1);  // the known token is reused

    // With a session in place, a further device token leads to another query at once, without a
    // new session notification.
    manager->didRegister(platform::Data{1, 2});
    world.runUntilIdle();
    EXPECT_EQ(tokenUploads, 2);
    // The session sits in the shared SDK object and not in the fixture, so the test takes it out
    // itself.
    root->session->current.reset();
}

TEST_F(PushNotificationsTest, RefusalAndFailureLeaveNoToken) {
    auto manager = makeManager();
    // An earlier token is put in place so that the refusal has something to clear.
    manager->token = platform::Data{9};
    center.scriptAuthorizationAnswer(false);
    std::vector<bool> answers;
    manager->requestPermission([&](std::optional<platform::Data> t) { answers.push_back(t.has_value()); });
    world.runUntilIdle();
    // A refusal answers the handler with no token instead of leaving it waiting, and registration
    // is not attempted.
    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_FALSE(manager->token.has_value());
    EXPECT_EQ(registration.registrations(), 0);

    // A registration failure does not reach the manager: the handler waits.
    center.setAuthorizationStatus(svc::AuthorizationStatus::authorized);
    registration.scriptFailure(platform::Error("push", 3000));
    manager->requestPermission([&](std::optional<platform::Data> t) { answers.push_back(t.has_value()); });
    world.runUntilIdle();
    // Still the single answer from the refusal. Permission was given this time but no token came,
    // so the second handler stays in the list.
    EXPECT_EQ(answers.size(), 1u);
    EXPECT_EQ(manager->getTokenHandlers.size(), 1u);

    bool determined = false, granted = false;
    manager->fetchAuthorizationStatus([&](bool v) { determined = v; });
    manager->fetchPermissionState([&](bool v) { granted = v; });
    world.runUntilIdle();
    EXPECT_TRUE(determined);
    EXPECT_TRUE(granted);
    // Both results are true from the round before, so the false values below must have been
    // written by these calls. Provisional permission counts neither as determined nor as granted.
    center.setAuthorizationStatus(svc::AuthorizationStatus::provisional);
    manager->fetchAuthorizationStatus([&](bool v) { determined = v; });
    manager->fetchPermissionState([&](bool v) { granted = v; });
    world.runUntilIdle();
    EXPECT_FALSE(determined);
    EXPECT_FALSE(granted);
}

// The value returned by receive tells how the notification is presented. A new recording is shown,
// tracked and refreshes the list with a reset; a calendar sync fetches events and is not shown at
// all.
TEST_F(PushNotificationsTest, ForegroundPresentationFollowsTheEventType) {
    auto manager = makeManager();
    using platform::JSONNode;
    EXPECT_EQ(center.receive(pushWith(JSONNode(platform::JSONObject{{"event_type", "new_recording"}}))), 7u);
    EXPECT_EQ(events, std::vector<std::string>{"recording_saved"});
    EXPECT_EQ(refreshes, std::vector<bool>{true});
    EXPECT_EQ(center.receive(pushWith(JSONNode(platform::JSONObject{{"event_type", "calendar_events_synced"}}))), 0u);
    EXPECT_EQ(calendarFetches, 1);
    // A logout is merely shown while the app is in front. An event type that is a number, a
    // missing one and user info that is no object take the same default path, without an error.
    for (auto payload : {JSONNode(platform::JSONObject{{"event_type", "logout"}}), JSONNode(platform::JSONObject{{"event_type", 5}}),
                         JSONNode(platform::JSONObject{}), JSONNode("not an object")}) {
        EXPECT_EQ(center.receive(pushWith(payload)), 7u);
    }
    // One recording and the four payloads of the loop make five. The calendar sync was not
    // presented and does not appear in the list.
    EXPECT_EQ(center.deliveredNotifications().size(), 5u);
    EXPECT_EQ(refreshes.size(), 1u);
}

// What was shown to a user who signs out is not left for the next one: the
// delivered notifications leave the list and the app icon's badge clears.
TEST_F(PushNotificationsTest, ASignOutLeavesNeitherTheListNorTheBadge) {
    auto manager = makeManager();
    using platform::JSONNode;
    EXPECT_EQ(center.receive(pushWith(JSONNode(platform::JSONObject{{"event_type", "new_recording"}}))), 7u);
    platform::app::Application::shared()->setApplicationIconBadgeNumber(4);
    // Makes sure there is something to remove, as the empty list below would prove nothing
    // otherwise.
    ASSERT_EQ(center.deliveredNotifications().size(), 1u);
    platform::NotificationCenter::defaultCenter()->post("QuorvoSDK.NotificationSessionDeleted");
    world.runUntilIdle();
    EXPECT_TRUE(center.deliveredNotifications().empty());
    EXPECT_EQ(platform::app::Application::shared()->applicationIconBadgeNumber(), 0);
}

TEST_F(PushNotificationsTest, TapsActHalfASecondLaterByEventType) {
    auto manager = makeManager();
    using platform::JSONNode;
    // Sends a tap with the default action, unless a test passes another identifier or none.
    auto tap = [&](JSONNode payload, std::optional<std::string> action = std::string(svc::UNNotificationDefaultActionIdentifier)) {
        center.tap(pushWith(std::move(payload)), std::move(action));
    };
    tap(JSONNode(platform::JSONObject{{"event_type", "new_transcription"}, {"call_id", "c7"}}));
    tap(JSONNode(platform::JSONObject{{"event_type", "new_recording"}, {"call_id", "c8"}}));
    // Both taps are made at the same instant, so 400 ms is too early for either and 500 ms is due
    // for both. A tap refreshes the recordings without the reset that a foreground arrival asks
    // for.
    world.advance(400ms);
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(refreshes.empty());
    world.advance(100ms);
    EXPECT_EQ(opened, std::vector<std::string>{"c7"});
    EXPECT_EQ(refreshes, std::vector<bool>{false});

    // Ignored: no call id, a call id that is not text, no event type, a
    // dismissal, no action identifier.
    tap(JSONNode(platform::JSONObject{{"event_type", "new_transcription"}}));
    tap(JSONNode(platform::JSONObject{{"event_type", "new_transcription"}, {"call_id", 7}}));
    tap(JSONNode(platform::JSONObject{{"call_id", "c9"}}));
    tap(JSONNode(platform::JSONObject{{"event_type", "new_transcription"}, {"call_id", "c9"}}),
        std::string(svc::UNNotificationDismissActionIdentifier));
    tap(JSONNode(platform::JSONObject{{"event_type", "new_transcription"}, {"call_id", "c9"}}), std::nullopt);
    // Twice the delay, so a tap that was wrongly accepted would have acted by now.
    world.advance(1s);
    EXPECT_EQ(opened.size(), 1u);

    auto window = std::make_shared<platform::ui::Window>();
    auto tabs = std::make_shared<platform::ui::TabBarController>();
    std::vector<std::shared_ptr<platform::ui::ViewController>> children;
    // Four tabs make index 2 a valid choice that differs from the first tab. The window has to be
    // key and visible before the tap, so that the tab bar can be found through it.
    for (int i = 0; i < 4; ++i) children.push_back(std::make_shared<platform::ui::ViewController>());
    tabs->setViewControllers(children);
    window->setRootViewController(tabs);
    window->makeKeyAndVisible();
    // The call id is present but empty, which is enough for an event type that does not open a
    // call.
    tap(JSONNode(platform::JSONObject{{"event_type", "gcal_auth_expired"}, {"call_id", ""}}));
    world.advance(500ms);
    EXPECT_EQ(tabs->selectedIndex(), 2u);

    signIn();
    tap(JSONNode(platform::JSONObject{{"event_type", "logout"}, {"call_id", ""}}));
    world.advance(500ms);
    // The half second starts the sign-out; running until idle then lets it finish before the
    // session is checked.
    world.runUntilIdle();
    EXPECT_EQ(root->currentSession(), nullptr);
}

// Permission is already granted, so the manager would otherwise register by itself. With this
// launch argument it holds back, both at creation and on the explicit call, until the onboarding
// flag is set.
TEST_F(PushNotificationsTest, UITestingArgumentHoldsBackAutomaticPermissionWork) {
    platform::updateDeviceProfile([](auto& p) { p.launchArguments.push_back("--uitesting-forcePromptPermissions"); });
    center.setAuthorizationStatus(svc::AuthorizationStatus::authorized);
    auto manager = makeManager();
    manager->requestAuthorizationIfNeeded();
    world.runUntilIdle();
    EXPECT_TRUE(center.authorizationRequests().empty());
    quorvo::app::onboardingUITestingDidContinue = true;
    manager->requestAuthorizationIfNeeded();
    world.runUntilIdle();
    EXPECT_EQ(center.authorizationRequests().size(), 1u);
    // The flag is a global variable and would carry over into later tests.
    quorvo::app::onboardingUITestingDidContinue = false;
}

// Each byte gives two digits, so 00 AB 10 becomes six characters, 00ab10. Without the padding the
// first byte would shrink to a single 0 and the text would no longer map back to the bytes.
TEST_F(PushNotificationsTest, HexStringIsLowerCaseTwoDigitsPerByte) {
    EXPECT_EQ(PushNotificationsManager::hexString(platform::Data{0x00, 0xAB, 0x10}), "00ab10");
    EXPECT_EQ(PushNotificationsManager::hexString(platform::Data{}), "");
}

}  // namespace
