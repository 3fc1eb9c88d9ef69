// The application delegate's push entry points against the notification
// centre, push registration, attribution and engagement SDK stand-ins, with
// the real push-notifications manager behind them.
#include <gtest/gtest.h>
#include "platform/foundation/NlohmannJSON.hpp"

#include <filesystem>
#include <fstream>

#include "QuorvoLaunch/AppDelegate.hpp"
#include "QuorvoApp/PushNotificationsManager.hpp"
#include "QuorvoApp/QDXAdjustSubscription.hpp"
#include "QuorvoSDK/AccountService.hpp"
#include "QuorvoSDK/PushService.hpp"
#include "QuorvoSDK/QuorvoSDK.hpp"
#include "QuorvoLaunch/Onboarding/OnboardingManager.hpp"
#include "QuorvoTranscriptions/TranscriptionsManager.hpp"
#include "QuorvoUI/AlertManager.hpp"
#include "platform/services/Adjust.hpp"
#include "platform/services/SDKCallLog.hpp"
#include "platform/services/UserNotifications.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/testing/World.hpp"

using namespace quorvo::app;
namespace svc = platform::services;
using namespace std::chrono_literals;

namespace {

// Title and body are the same for all notifications here; tests tell them apart by id and by
// payload, which is what the delegate and the manager act on.
svc::UserNotification notificationWith(std::string id, platform::JSONNode userInfo) {
    return svc::UserNotification{std::move(id), "", "Your call is in your library.", std::move(userInfo)};
}

// Tests compare the whole list rather than search it, so an extra or repeated call to the
// engagement SDK fails them as surely as a missing one.
std::vector<std::string> engagementCalls() {
    std::vector<std::string> methods;
    for (const auto& call : svc::SDKCallLog::calls("Leanplum")) methods.push_back(call.method);
    return methods;
}

// Drives one delegate inside a simulated world. The launch is left to each test, because
// authorization, scripted tokens and bundle information have to be in place before it runs. The
// manager's actions are replaced by recorders that the tests read afterwards.
class AppDelegateTest : public ::testing::Test {
protected:
    void SetUp() override {
        writeInfo("{}");
        // Counts the uploads and never calls the completion, so a test sees whether the messaging
        // token would be sent without an answer coming back.
        quorvo::sdk::QuorvoSDK::shared()->push->tokenQuery = [this](quorvo::sdk::PushService::TokenCompletion) {
            ++tokenUploads;
        };
    }
    // The main bundle's information, with the identifier every build has.
    void writeInfo(const std::string& json) {
        const auto dir = world.containerRoot().parent_path() / "bundle";
        std::filesystem::create_directories(dir);
        auto info = nlohmann::json::parse(json);
        info["CFBundleIdentifier"] = "app.quorvo.test";
        // Truncating lets a test write the information again after SetUp has written the empty
        // one. The bundle path is set last, once the file is complete.
        std::ofstream(dir / "Info.json", std::ios::trunc) << info.dump();
        platform::Bundle::setMainBundlePath(dir);
    }
    // The recorders go in after didFinishLaunching, because the launch wires actions of its own
    // and would overwrite them. They go in before the world runs, so work the launch has queued
    // already meets the recorders.
    void launch() {
        ASSERT_TRUE(delegate->didFinishLaunching());
        auto manager = PushNotificationsManager::shared();
        manager->actions.refreshRecordings = [this](bool reset) { refreshes.push_back(reset); };
        manager->actions.openTranscription = [this](const std::string& id) { opened.push_back(id); };
        manager->actions.fetchCalendarEvents = [this] { ++calendarFetches; };
        world.runUntilIdle();
    }

    // Requests the launch started end (time out) before the world does.
    void TearDown() override {
        world.advance(std::chrono::seconds(61));
        world.runUntilIdle();
    }
    // Declared first, so it is built before the centre reference and the delegate below and
    // destroyed after them; both depend on the simulated device.
    platform::test::World world;
    svc::UserNotificationCenter& center = svc::UserNotificationCenter::current();
    std::shared_ptr<AppDelegate> delegate = AppDelegate::make();
    int tokenUploads = 0;
    std::vector<bool> refreshes;
    std::vector<std::string> opened;
    int calendarFetches = 0;
};

// Follows one token, 00ab10, from the registration to the attribution SDK, the engagement SDK and
// the manager. The status is already authorized, so the launch registers without showing a prompt.
// The empty handler list shows that the launch's own wait for the token has been answered and
// dropped.
TEST_F(AppDelegateTest, ARegisteredTokenReachesBothSDKsAndThenTheManager) {
    center.setAuthorizationStatus(svc::AuthorizationStatus::authorized);
    svc::PushRegistration::shared().scriptToken(*platform::Data::fromHexString("00ab10"));
    launch();

    EXPECT_EQ(center.delegate.lock(), delegate);
    EXPECT_EQ(svc::PushRegistration::shared().registrations(), 1);
    EXPECT_EQ(center.promptsShown(), 0);
    ASSERT_TRUE(svc::Adjust::deviceToken());
    EXPECT_EQ(svc::Adjust::deviceToken()->hexString(), "00ab10");
    EXPECT_EQ(engagementCalls(), std::vector<std::string>{"didRegisterForRemoteNotificationsWithDeviceToken"});
    const auto manager = PushNotificationsManager::shared();
    ASSERT_TRUE(manager->token);
    EXPECT_EQ(PushNotificationsManager::hexString(*manager->token), "00ab10");
    EXPECT_TRUE(manager->getTokenHandlers.empty());
    EXPECT_EQ(tokenUploads, 0) << "no session: the messaging token is not sent";
}

// A failed registration: the engagement SDK hears of it, and whoever waits
// for the registration is answered without a token (a permission step
// waiting on it would otherwise never go on); a token already held stays.
TEST_F(AppDelegateTest, AFailedRegistrationReachesTheEngagementSDKAndAnswersTheWaitingWithNoToken) {
    center.setAuthorizationStatus(svc::AuthorizationStatus::authorized);
    svc::PushRegistration::shared().scriptFailure(platform::Error("push", 3010, {}));
    launch();

    EXPECT_EQ(engagementCalls(), std::vector<std::string>{"didFailToRegisterForRemoteNotificationsWithError"});
    EXPECT_FALSE(svc::Adjust::deviceToken());
    const auto manager = PushNotificationsManager::shared();
    EXPECT_FALSE(manager->token);
    EXPECT_TRUE(manager->getTokenHandlers.empty()) << "the launch's handler had its answer";

    // The optional keeps "answered without a token" apart from "not answered": one entry that is
    // empty is expected, whereas a lost request would leave the list itself empty. The scripted
    // failure still applies to this second registration.
    std::vector<std::optional<platform::Data>> answers;
    manager->requestPermission([&](std::optional<platform::Data> token) { answers.push_back(token); });
    world.runUntilIdle();
    ASSERT_EQ(answers.size(), 1u) << "a request that meets a failed registration is answered";
    EXPECT_FALSE(answers[0]);

    svc::PushRegistration::shared().scriptToken(*platform::Data::fromHexString("0102"));
    svc::PushRegistration::shared().registerForRemoteNotifications();
    world.runUntilIdle();
    ASSERT_TRUE(manager->token) << "a later registration still delivers its token";
    EXPECT_EQ(PushNotificationsManager::hexString(*manager->token), "0102");

    // The token 0102 has just been stored. This failure must not clear it, so the last two checks
    // look for the same value again.
    svc::PushRegistration::shared().scriptFailure(platform::Error("push", 3010, {}));
    svc::PushRegistration::shared().registerForRemoteNotifications();
    world.runUntilIdle();
    ASSERT_TRUE(manager->token) << "a failure later on does not take the token the run holds";
    EXPECT_EQ(PushNotificationsManager::hexString(*manager->token), "0102");
}

// The value returned by receive is the manager's choice of how to present the notification. A new
// recording gives 7 and asks for a refresh with reset; a calendar synchronisation gives 0 and only
// fetches events. An event type that is a number instead of a text is still presented, with 7.
TEST_F(AppDelegateTest, ForegroundNotificationsAreDecidedByTheManager) {
    launch();
    platform::JSONNode recording = platform::JSONNode::object();
    recording.objectValue()->set("event_type", platform::JSONNode("new_recording"));
    platform::JSONNode synced = platform::JSONNode::object();
    synced.objectValue()->set("event_type", platform::JSONNode("calendar_events_synced"));
    platform::JSONNode oddValue = platform::JSONNode::object();
    oddValue.objectValue()->set("event_type", platform::JSONNode(std::int64_t{5}));

    EXPECT_EQ(center.receive(notificationWith("a", recording)), 7u);
    EXPECT_EQ(refreshes, std::vector<bool>{true});
    EXPECT_EQ(center.receive(notificationWith("b", synced)), 0u);
    EXPECT_EQ(calendarFetches, 1);
    EXPECT_EQ(center.receive(notificationWith("c", oddValue)), 7u);
    // Three notifications came in, but the one answered with 0 does not count as delivered, which
    // leaves "a" and "c".
    EXPECT_EQ(center.deliveredNotifications().size(), 2u);
}

// The completion and the engagement SDK are served at once, while opening the transcription is
// delayed. The checks straddle that delay: nothing is open after 400 ms, and c-42 is opened when
// another 100 ms bring the total to 500.
TEST_F(AppDelegateTest, ATapGoesToTheEngagementSDKAndTheManagerAndEndsOnce) {
    launch();
    platform::JSONNode payload = platform::JSONNode::object();
    payload.objectValue()->set("event_type", platform::JSONNode("new_transcription"));
    payload.objectValue()->set("call_id", platform::JSONNode("c-42"));

    int completions = 0;
    delegate->handleNotificationResponse(notificationWith("t", payload),
                                         std::string(svc::UNNotificationDefaultActionIdentifier),
                                         [&] { ++completions; });
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(engagementCalls(), std::vector<std::string>{"didReceiveNotificationResponse"});
    // The payload carries no keychain key, so an ordinary tap leaves the launch source undefined.
    EXPECT_EQ(AppLaunchSource::pushNotificationOpened(), AppLaunchSource::PushKind::undefined);
    world.advance(400ms);
    EXPECT_TRUE(opened.empty()) << "taps act after half a second";
    world.advance(100ms);
    EXPECT_EQ(opened, std::vector<std::string>{"c-42"});

    // Through the centre, as the system delivers a tap.
    center.tap(notificationWith("t2", payload));
    // The same call under another notification id is opened again, so the list grows from one
    // entry to two.
    world.advance(500ms);
    EXPECT_EQ(opened.size(), 2u);
}

// Calls didFinishLaunching directly instead of launch(), because launch() would replace
// openTranscription with a recorder and hide whether the start-up had wired it. The hooks are
// checked for being set before they are called, since calling an empty std::function throws.
TEST_F(AppDelegateTest, LaunchConnectsTranscriptNotificationsAndRefusedSavesToTheUser) {
    ASSERT_TRUE(delegate->didFinishLaunching());
    world.runUntilIdle();
    // A tapped "new_transcription" reaches the transcriptions manager.
    EXPECT_TRUE(PushNotificationsManager::shared()->actions.openTranscription);
    auto transcripts = quorvo::transcriptions::TranscriptionsManager::shared();
    ASSERT_TRUE(transcripts->push.canHandle);
    ASSERT_TRUE(transcripts->push.dismissPresented);
    EXPECT_TRUE(transcripts->push.canHandle());
    // The onboarding manager is shared, so the flag is put back after the check. canHandle reads
    // it at the time of the call, not when the launch wired the hook.
    OnboardingManager::shared()->isPresented = true;
    EXPECT_FALSE(transcripts->push.canHandle()) << "not while the onboarding is on screen";
    OnboardingManager::shared()->isPresented = false;
    // A save the backend refused shows its message in the app's banner.
    ASSERT_TRUE(transcripts->showBanner);
    transcripts->showBanner("Unhandled code 409: the call has no transcript");
    world.runUntilIdle();
    EXPECT_EQ(quorvo::ui::AlertManager::shared().currentBannerText(), "Unhandled code 409: the call has no transcript");
}

// The keychain key takes precedence over the event type. With the value 1 the tap ends its
// completion and sets the launch source, but neither the engagement SDK nor the recordings hear of
// it, although the payload also names a new recording.
TEST_F(AppDelegateTest, AKeychainSynchronisationPushIsOnlyRecordedAsTheLaunchSource) {
    launch();
    platform::JSONNode payload = platform::JSONNode::object();
    payload.objectValue()->set("keychain_to_userdefaults_synchronization", platform::JSONNode(std::int64_t{1}));
    payload.objectValue()->set("event_type", platform::JSONNode("new_recording"));
    payload.objectValue()->set("call_id", platform::JSONNode("c-1"));
    int completions = 0;
    delegate->handleNotificationResponse(notificationWith("s", payload),
                                         std::string(svc::UNNotificationDefaultActionIdentifier),
                                         [&] { ++completions; });
    // One second is past the half-second delay of taps, so an action that had wrongly been
    // scheduled would have shown by now.
    world.advance(1s);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(engagementCalls().empty());
    EXPECT_TRUE(refreshes.empty());
    EXPECT_EQ(AppLaunchSource::pushNotificationOpened(), AppLaunchSource::PushKind::keychainToUserDefaultsSynchronization);

    // Once the launch is reported, taps no longer change the source.
    AppLaunchSource::markLaunchReported();
    // With 0 the same payload counts as an ordinary tap and does reach the engagement SDK. The
    // launch source keeps its earlier value because it was reported just before.
    payload.objectValue()->set("keychain_to_userdefaults_synchronization", platform::JSONNode(std::int64_t{0}));
    // A response may come without an action identifier and without a completion; the delegate has
    // to accept both being absent.
    delegate->handleNotificationResponse(notificationWith("u", payload), std::nullopt, nullptr);
    EXPECT_EQ(AppLaunchSource::pushNotificationOpened(), AppLaunchSource::PushKind::keychainToUserDefaultsSynchronization);
    EXPECT_EQ(engagementCalls(), std::vector<std::string>{"didReceiveNotificationResponse"});
}

// The optional starts empty, so the check fails if the completion is never called as well as if it
// brings another result. An empty payload ends with noData.
TEST_F(AppDelegateTest, ARemoteNotificationIsHandedToTheEngagementSDK) {
    launch();
    std::optional<svc::BackgroundFetchResult> result;
    delegate->didReceiveRemoteNotification(platform::JSONNode::object(), [&](svc::BackgroundFetchResult r) { result = r; });
    world.runUntilIdle();
    EXPECT_EQ(result, svc::BackgroundFetchResult::noData);
    EXPECT_EQ(engagementCalls(), std::vector<std::string>{"didReceiveRemoteNotification"});
}

// Adds control over the receipt path, from which the set-up tells a sandbox installation from a
// production one.
class AppDelegateAttributionTest : public AppDelegateTest {
protected:
    void receiptAt(const std::string& path) {
        world.updateProfile([&](platform::DeviceProfile& p) { p.appStoreReceiptPath = path; });
    }
};

// The app token alone decides whether the SDK starts. An absent token, or one that is a number
// such as 7, leaves it stopped, and the reporter's key then stays empty even where the bundle has
// one. The receipt picks the environment: a simulator path or the name sandboxReceipt gives
// sandbox, and an empty path or a plain receipt gives production.
TEST_F(AppDelegateAttributionTest, TheAttributionSDKStartsOnlyWithItsTokenAndBringsTheReporter) {
    const struct {
        const char* info;
        const char* receipt;
        const char* environment;  // nullptr: not started
        const char* reporterKey;
    } cases[] = {
        {R"({"AdjustAppToken":"tok","AdjustSubscriptionAPIKey":"sub"})", "", "production", "sub"},
        {R"({"AdjustAppToken":"tok","AdjustSubscriptionAPIKey":"sub"})",
         "/Library/Developer/CoreSimulator/Devices/X/receipt", "sandbox", "sub"},
        {R"({"AdjustAppToken":"tok"})", "/var/app/StoreKit/sandboxReceipt", "sandbox", ""},
        {R"({"AdjustAppToken":"tok"})", "/var/app/StoreKit/receipt", "production", ""},
        {R"({"AdjustSubscriptionAPIKey":"sub"})", "", nullptr, ""},
        {R"({"AdjustAppToken":7,"AdjustSubscriptionAPIKey":"sub"})", "", nullptr, ""},
    };
    for (const auto& c : cases) {
        // The running SDK instance and the reporter are shared by the whole process. Without the
        // reset a started case would leak into the two at the end that expect nothing to run. The
        // bundle information and the receipt are set again afterwards, before the set-up reads
        // them.
        platform::runResetHooks();
        writeInfo(c.info);
        receiptAt(c.receipt);
        auto launched = AppDelegate::make();
        launched->setupAdjust();
        const auto instance = svc::Adjust::runningInstance();
        ASSERT_EQ(instance.has_value(), c.environment != nullptr) << c.info << " " << c.receipt;
        if (instance) {
            EXPECT_EQ(instance->config->appToken, "tok");
            EXPECT_EQ(instance->config->environment, c.environment) << c.receipt;
            EXPECT_EQ(instance->config->logLevel, svc::ADJLogLevel::info);
            // The config holds its delegate weakly, so the delegate made for this case has to stay
            // alive until the check.
            EXPECT_EQ(instance->config->delegate.lock(), launched);
        }
        EXPECT_EQ(QDXAdjustSubscriptionService::shared()->APIKey, c.reporterKey) << c.info;
    }
}

// The track id is stored under ldtrackid_storage and handed on as ldtrackid. It has to be in the
// defaults before the launch, which reads it while setting up the attribution SDK.
TEST_F(AppDelegateAttributionTest, LaunchHandsTheStoredTrackIDOnAndKeepsReportedAttribution) {
    writeInfo(R"({"AdjustAppToken":"tok"})");
    platform::UserDefaults::standard()->set(platform::PropertyList("T7"), "ldtrackid_storage");
    launch();
    EXPECT_EQ(svc::Adjust::sessionCallbackParameters().at("ldtrackid"), "T7");

    auto attribution = std::make_shared<svc::ADJAttribution>();
    attribution->network = "Organic";
    // Plays the SDK reporting an attribution. The account service has nothing until the world runs
    // the main queue, so both sides of that hop are checked.
    svc::Adjust::setAttribution(attribution);
    EXPECT_FALSE(quorvo::sdk::AccountService::attribution()) << "delivered on the main queue";
    world.runUntilIdle();
    ASSERT_TRUE(quorvo::sdk::AccountService::attribution());
    EXPECT_EQ(quorvo::sdk::AccountService::attribution()->network, "Organic");
}

}  // namespace
