// The launch as the device runs it: the start-up sequence over the live
// managers, the application events, the URL hosts, the shortcuts and the
// set-up chain's parameters.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "QuorvoLaunch/AppDelegate.hpp"
#include "QuorvoRecord/RecordingLine.hpp"
#include "QuorvoLaunch/AppSetup.hpp"
#include "QuorvoLaunch/Onboarding/SplashCoordinator.hpp"
#include "QuorvoManagers/DeveloperAccountMigrationManager.hpp"
#include "QuorvoApp/DeveloperModeManager.hpp"
#include "QuorvoSDK/AccountManager.hpp"
#include "QuorvoSDK/QuorvoSDK.hpp"
#include "QuorvoSDK/SessionService.hpp"
#include "QuorvoManagers/CorvaneManager.hpp"
#include "QuorvoSDK/Notifications.hpp"
#include "platform/app/Application.hpp"
#include "platform/core/Console.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/services/Adjust.hpp"
#include "platform/services/AppsFlyerLib.hpp"
#include "platform/testing/World.hpp"
#include "platform/uikit/Color.hpp"
#include "platform/uikit/UIDriver.hpp"
#include "platform/uikit/Window.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/services/Zendesk.hpp"
#include "platform/services/FacebookSettings.hpp"
#include "platform/services/FirebaseApp.hpp"
#include "platform/services/GoogleSignIn.hpp"
#include "platform/services/Lokalise.hpp"
#include "platform/services/SDKCallLog.hpp"
#include "QuorvoLocalization/Localization.hpp"

using namespace quorvo::app;
using namespace std::chrono_literals;

namespace {

// Runs the application delegate in a simulated world with a bundle that holds only an identifier.
// Keys for the outside SDKs are therefore absent unless a test writes them, and a plain launch
// here goes without attribution, support chat and sign-in. The world is declared before the
// delegate so that it outlives it.
class Launch : public ::testing::Test {
protected:
    void SetUp() override {
        const auto dir = world.containerRoot().parent_path() / "bundle";
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "Info.json") << R"({"CFBundleIdentifier":"app.quorvo.test"})";
        platform::Bundle::setMainBundlePath(dir);
    }
    // Requests the launch started end (time out) before the world does.
    void TearDown() override {
        world.advance(std::chrono::seconds(61));
        world.runUntilIdle();
    }
    platform::test::World world;
    std::shared_ptr<AppDelegate> delegate = AppDelegate::make();
};

// Checks the launch twice over: by the names the delegate records for its steps, and by the
// effects the SDKs and managers show afterwards. The names alone would not prove that a step did
// its work.
TEST_F(Launch, TheStartUpStepsRunInTheirOrderAndEndOnTheSplashScreen) {
    platform::ui::test::Driver ui;
    ASSERT_TRUE(delegate->didFinishLaunching());
    std::vector<std::string> names;
    for (const auto& step : delegate->launchSteps) names.push_back(step.name);
    // Every step of the start-up in its place, with the wiring of later
    // screens after what it needs.
    EXPECT_EQ(names, (std::vector<std::string>{
                         "synchronizeKeychainSession", "setupLogging", "resetForUITesting", "idleTimerDisabled",
                         "setupLokalise", "setupZendesk", "facebookDidFinishLaunching", "setupGoogleSignIn",
                         "configureFirebase", "settingsManager", "accessNumbersManager", "alertManager", "setupAdjust",
                         "analyticsManager", "trackLaunch", "corvaneManager", "appDelegateWindow", "consentManager",
                         "contactsManager", "lockdownManager", "pushNotificationsManager", "recordingsManager",
                         "transcriptionsManager", "initialDataManager", "onboardingConsentReadiness", "accountID",
                         "sessionObservers", "advertiserTrackingEnabled", "shortcutItems", "splashCoordinator",
                         "notificationCenterDelegate", "setupDatabase", "launchReports", "appLaunchCount", "recordFlow",
                         "settingsFlow", "playerScreens", "tutorials", "recordingsScreen"}));
    namespace svc = platform::services;
    EXPECT_EQ(svc::FacebookApplicationDelegate::launches(), 1);
    EXPECT_EQ(svc::FacebookAppEvents::activations(), 1) << "the launch is reported to the social SDK too";
    // The SDKs hear of the launch in the sequence's order.
    std::vector<std::string> sdkOrder;
    // The log holds more calls than matter here, so only these milestones are kept, in the order
    // they were logged. The sign-in call is among them although it is not expected: if it were
    // made, it would turn up in the list and fail the comparison.
    for (const auto& call : svc::SDKCallLog::calls()) {
        const auto text = call.sdk + "." + call.method;
        if (text == "Lokalise.setProjectID" || text == "Facebook.didFinishLaunching" ||
            text == "GoogleSignIn.restorePreviousSignIn" || text == "Firebase.configure" ||
            text == "AppsFlyer.start" || text == "Facebook.activateApp") {
            sdkOrder.push_back(text);
        }
    }
    EXPECT_EQ(sdkOrder, (std::vector<std::string>{"Lokalise.setProjectID", "Facebook.didFinishLaunching",
                                                  "Firebase.configure", "AppsFlyer.start", "Facebook.activateApp"}))
        << "no sign-in without the client identifiers";
    EXPECT_TRUE(platform::app::Application::shared()->isIdleTimerDisabled());
    EXPECT_TRUE(delegate->rootCoordinator);
    // The record flow dials through the application's record action.
    int dials = 0;
    // The actions are shared by the whole process and this one captures a local by reference, so
    // it is cleared again before the test ends.
    AppDelegate::actions().callAccessNumber = [&dials] { ++dials; };
    EXPECT_TRUE(quorvo::record::callAccessNumber());
    EXPECT_EQ(dials, 1);
    AppDelegate::actions().callAccessNumber = nullptr;
    EXPECT_EQ(platform::services::AppsFlyerLib::shared().launches(), 1);
    EXPECT_TRUE(platform::app::Application::shared()->shortcutItems().empty()) << "no session: no shortcuts";
    EXPECT_TRUE(ui.exists(platform::ui::test::byId("splash")));
    EXPECT_TRUE(quorvo::managers::DeveloperAccountMigrationManager::lastSynchronizationResult()) << "the launch run happened";
}

// Calls the set-up step directly, without a launch. The first bundle lacks the client id and gives
// the chat key as a number, so neither part starts; the second has all the keys as texts, and both
// do.
TEST_F(Launch, TheSupportSDKStartsOnlyWithAllItsKeys) {
    namespace zendesk = platform::services::zendesk;
    const auto dir = world.containerRoot().parent_path() / "bundle";
    // Replaces the whole information file and points the main bundle at it before running the
    // step, so that keys from the previous call do not linger.
    auto withInfo = [&](const char* json) {
        std::ofstream(dir / "Info.json", std::ios::trunc) << json;
        platform::Bundle::setMainBundlePath(dir);
        AppDelegate::setupZendesk();
    };
    withInfo(R"({"ZendeskAppID":"app","ZendeskURL":"https://help.example.com","ZendeskChatKey":7})");
    EXPECT_FALSE(zendesk::Zendesk::instance()) << "no client id";
    EXPECT_FALSE(zendesk::Chat::accountKey()) << "a key that is not a text";
    withInfo(R"({"ZendeskAppID":"app","ZendeskClientID":"client","ZendeskURL":"https://help.example.com",
                 "ZendeskChatKey":"chat-key"})");
    ASSERT_TRUE(zendesk::Zendesk::instance());
    EXPECT_EQ(zendesk::Zendesk::instance()->zendeskUrl, "https://help.example.com");
    EXPECT_TRUE(zendesk::Zendesk::isSupportInitialized());
    EXPECT_TRUE(zendesk::Zendesk::hasAnonymousIdentity());
    EXPECT_EQ(zendesk::Chat::accountKey(), "chat-key");
}

// Runs the reset twice on the same stored value. Without the launch argument the value survives;
// with it the value is gone. The first half guards against wiping a user's settings in an ordinary
// launch.
TEST_F(Launch, UITestingWipesTheDefaultsBeforeAnyManagerStarts) {
    auto defaults = platform::UserDefaults::standard();
    defaults->set(platform::PropertyList(true), "SettingsManager.HasSeenOnboardingInfo");
    AppDelegate::resetForUITesting();
    EXPECT_TRUE(defaults->boolValue("SettingsManager.HasSeenOnboardingInfo")) << "only with the argument";
    world.updateProfile([](platform::DeviceProfile& p) { p.launchArguments = {"--uitesting"}; });
    AppDelegate::resetForUITesting();
    EXPECT_FALSE(defaults->boolValue("SettingsManager.HasSeenOnboardingInfo"));
}

// Four life-cycle calls give three events, since entering the background emits none. The two
// derived signals filter the same publisher: active is seen twice and foreground once. Becoming
// active also clears the icon badge, here from 4 to 0.
TEST_F(Launch, ActiveAndForegroundAreEmittedButNeverBackground) {
    std::vector<AppEvent> events;
    int active = 0, foreground = 0;
    auto all = delegate->appEventPublisher.subscribe([&](AppEvent e) { events.push_back(e); });
    auto a = didBecomeActiveSignal(delegate->appEventPublisher).subscribe([&](auto) { ++active; });
    auto f = willEnterForegroundSignal(delegate->appEventPublisher).subscribe([&](auto) { ++foreground; });
    platform::app::Application::shared()->setApplicationIconBadgeNumber(4);
    delegate->didBecomeActive();
    delegate->didEnterBackground();
    delegate->willEnterForeground();
    delegate->didBecomeActive();
    EXPECT_EQ(events, (std::vector<AppEvent>{AppEvent::active, AppEvent::foreground, AppEvent::active}));
    EXPECT_EQ(active, 2);
    EXPECT_EQ(foreground, 1);
    EXPECT_EQ(platform::app::Application::shared()->applicationIconBadgeNumber(), 0);
    // The subscriptions capture locals of this test by reference, while the publisher belongs to
    // the fixture's delegate and lives on, so they are ended here.
    all.dispose();
    a.dispose();
    f.dispose();
}

TEST_F(Launch, OpenURLDispatchesOnTheHostCaseInsensitively) {
    int calls = 0, recordings = 0;
    AppDelegate::actions().callAccessNumber = [&] { ++calls; };
    AppDelegate::actions().presentPhoneRecordings = [&] { ++recordings; };
    const struct {
        const char* url;
        bool answer;
    } cases[] = {
        {"quorvo://RECORD", true},       {"quorvo://record/x?y=1", true}, {"quorvo://recordings", true},
        {"quorvo://%72ecord", true},     {"quorvo:", false},              {"quorvo://unknown", false},
        {"quorvo:///record", false},     {"not a url at all", false},     {"quorvo://delete_account", true},
        {"quorvo://reset_allow_tracking_screen", true},
    };
    for (const auto& c : cases) EXPECT_EQ(delegate->handleOpenURL(std::string_view(c.url)), c.answer) << c.url;
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(recordings, 1);
    // The count covers the refused links and the text that is no URL as well, because the
    // hand-over happens before the host is looked at.
    EXPECT_EQ(platform::services::AppsFlyerLib::shared().openedURLs().size(), std::size(cases))
        << "every URL reaches the attribution-analytics SDK first";
    // Both actions capture locals of this test, and the table outlives it.
    AppDelegate::actions() = {};
}

// A developer link only puts up an alert, and the alert's button does the work. The stored account
// serves as the evidence: it is there before the first answer and must be gone after the second.
TEST_F(Launch, DeveloperLinksActOnlyOnceTheUserConfirms) {
    platform::ui::test::Driver ui;
    ASSERT_TRUE(delegate->didFinishLaunching());
    auto account = std::make_shared<quorvo::sdk::AccountInfoObject>();
    account->id = "42";
    quorvo::sdk::AccountManager::storeInfo(account);
    // The order of the answers matters. Cancel goes first, and the check at the start of the
    // Continue round then proves that cancelling left the account in place.
    for (const char* answer : {"Cancel", "Continue"}) {
        EXPECT_TRUE(delegate->handleOpenURL(std::string_view("quorvo://delete_account")));
        ui.settle();
        EXPECT_TRUE(quorvo::sdk::AccountManager::loadStoredInfo()) << "nothing happens before an answer";
        ASSERT_TRUE(ui.visibleAlert());
        ui.alertAction(answer);
        ui.settle();
    }
    EXPECT_FALSE(quorvo::sdk::AccountManager::loadStoredInfo());

    // The switch itself runs in the host's journeys (conference-guide.txt).
    EXPECT_TRUE(delegate->handleOpenURL(std::string_view("quorvo://SET_STAGING")));
    ui.settle();
    ui.alertAction("Cancel");
    ui.settle();
    EXPECT_EQ(DeveloperModeManager::developerMode(), DeveloperMode::production);
}

// The launch has to come first, because it installs the observers of the session notifications.
// The shortcuts are checked straight after each post, without running the world, so the observers
// must act within the post itself.
TEST_F(Launch, ShortcutItemsFollowTheSession) {
    ASSERT_TRUE(delegate->didFinishLaunching());
    auto application = platform::app::Application::shared();
    auto center = platform::NotificationCenter::defaultCenter();
    center->post(std::string(quorvo::sdk::NotificationSessionCreated));
    const auto items = application->shortcutItems();
    ASSERT_EQ(items.size(), 2U);
    EXPECT_EQ(items[0].type, "view_recordings");
    EXPECT_EQ(items[0].iconTemplateImageName, "Shortcut.ViewRecordings");
    EXPECT_EQ(items[1].type, "start_recording");
    EXPECT_FALSE(items[1].localizedSubtitle);
    center->post(std::string(quorvo::sdk::NotificationSessionDeleted));
    EXPECT_TRUE(application->shortcutItems().empty());
}

// Covers the values handed to the set-up chain and the check for an existing user, which needs the
// simulated world to run it to its end.
TEST_F(Launch, TheSetUpParametersAndTheExistingUserCheck) {
    const auto p = appSetupParameters();
    p.addAdjustSessionCallbackParameters("znt-1", "nimbl-2");
    const auto calls = platform::services::Adjust::calls();
    std::vector<std::string> added;
    // Collects the keys in the order they were added. The identifiers are passed as znt first and
    // nimbl second but are added the other way round, and the checks below hold that order as well
    // as the pairing of key and value.
    for (const auto& call : calls) {
        if (call.method == "addSessionCallbackParameter" && !call.arguments.empty()) added.push_back(call.arguments[0]);
    }
    ASSERT_EQ(added.size(), 2U);
    EXPECT_NE(added[0].find("nimbl_unique_id"), std::string::npos);
    EXPECT_NE(added[1].find("znt_id"), std::string::npos);
    EXPECT_EQ(platform::services::Adjust::sessionCallbackParameters().at("nimbl_unique_id"), "nimbl-2");
    EXPECT_EQ(platform::services::Adjust::sessionCallbackParameters().at("znt_id"), "znt-1");
    EXPECT_FALSE(p.adjustIdentifier()) << "no attribution identifier yet: absent, not empty";
    EXPECT_EQ(p.zntID, "quorvo_ios");
    EXPECT_EQ(p.firstZNTBuildNumber, 633);
    // Only the length is checked, so the key itself stays out of the test.
    EXPECT_EQ(p.persistenceKey.size(), 32U);
    ASSERT_TRUE(p.vantorIntegration.enabledValue());
    EXPECT_TRUE(std::holds_alternative<tamblo::SetupStrategy::SkipAfter>(
        p.vantorIntegration.enabledValue()->setupStrategy.value));

    auto sdk = quorvo::sdk::QuorvoSDK::shared();
    // Marks the run as the first since installation and leaves it so for both checks. Only the
    // stored session flag changes in between, which shows that an earlier session makes someone an
    // existing user even on a fresh install.
    sdk->isFirstAppOpenSinceInstall = true;
    EXPECT_FALSE(world.run(isExistingUser())) << "fresh install";
    platform::UserDefaults::standard()->set(platform::PropertyList(true),
                                            quorvo::sdk::SessionService::keyHasEverCreatedSession);
    EXPECT_TRUE(world.run(isExistingUser())) << "a session was stored once";
}

// Goes through the states of one stored flag. Absent, or stored as something other than a boolean,
// means the terms were accepted before; a stored false means they were not.
TEST_F(Launch, TheLegalHistoryTest) {
    auto defaults = platform::UserDefaults::standard();
    defaults->removeObject("quorvosdk::hasInstalledAppBeforeFirstZNTLegalUpdate");
    EXPECT_TRUE(hasUserAcceptedLegalBeforeZNT()) << "predates the key";
    defaults->set(platform::PropertyList(false), "quorvosdk::hasInstalledAppBeforeFirstZNTLegalUpdate");
    EXPECT_FALSE(hasUserAcceptedLegalBeforeZNT());
    defaults->set(platform::PropertyList("no"), "quorvosdk::hasInstalledAppBeforeFirstZNTLegalUpdate");
    EXPECT_TRUE(hasUserAcceptedLegalBeforeZNT()) << "another type counts as absent";
    // Goes back to a proper false, which on its own answers no, so that the final true can only
    // come from the forced switch.
    defaults->set(platform::PropertyList(false), "quorvosdk::hasInstalledAppBeforeFirstZNTLegalUpdate");
    defaults->set(platform::PropertyList(true), SplashCoordinator::forceLegalAcceptedKey);
    EXPECT_TRUE(hasUserAcceptedLegalBeforeZNT()) << "the developer switch wins";
}

// The dots go round in a cycle of four: none, one, two, three, then none again. The first tick
// still shows none, so five ticks cover a full cycle and its return to the start.
TEST_F(Launch, SplashDotsCountEvery055SecondsAndDoNotSpeedUp) {
    platform::ui::test::Driver ui;
    auto window = std::make_shared<platform::ui::Window>();
    window->makeKeyAndVisible();
    auto splash = std::make_shared<SplashViewController>();
    window->setRootViewController(splash);
    ui.runUntilIdle();
    // Making the controller the root has already made it appear once. If this second call started
    // another timer beside the first, the label would move more than one step per tick and the
    // list would no longer match.
    splash->viewDidAppear(false);  // a second appearance
    std::vector<std::string> seen;
    for (int tick = 0; tick < 5; ++tick) {
        ui.advance(550ms);
        seen.push_back(splash->animatedDotsLabel->text());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"", ".", "..", "...", ""}));
}

// Uses the application's own resources instead of the fixture's bare bundle, since the colours are
// looked up by name in the main bundle.
TEST_F(Launch, TheLegalScreensColoursAreInTheShippedCatalogue) {
    // Without one of them the legal library's acceptance screen is never shown.
    platform::Bundle::setMainBundlePath(QUORVO_APP_RESOURCES);
    for (const char* name : {"ZNTLegal/background", "ZNTLegal/acceptButtonBackground", "ZNT/white", "ZNT/gray50",
                             "ZNTLegal/agreementTitle", "ZNTLegal/agreementText"}) {
        EXPECT_TRUE(platform::ui::Color::named(name)) << name << " (scripts/make-assets)";
    }
}

// Builds a bundle from the shipped strings and information, so the label has its real width, and
// then measures the laid-out frames. Text and dots are centred as one block, not each on its own.
TEST_F(Launch, TheSplashTextAndItsDotsSitTogetherInTheMiddleOfTheScreen) {
    // The app's own strings and Info.plist (its fixed dark appearance).
    const std::filesystem::path resources = QUORVO_APP_RESOURCES;
    const auto bundle = world.containerRoot().parent_path() / "splash-bundle";
    std::filesystem::create_directories(bundle);
    std::filesystem::copy(resources / "en.lproj", bundle / "en.lproj", std::filesystem::copy_options::recursive);
    std::filesystem::copy_file(resources / "Info.json", bundle / "Info.json");
    platform::Bundle::setMainBundlePath(bundle);
    platform::ui::test::Driver ui;
    auto window = std::make_shared<platform::ui::Window>();
    window->makeKeyAndVisible();
    auto splash = std::make_shared<SplashViewController>();
    window->setRootViewController(splash);
    ui.runUntilIdle();
    // The first tick shows no dots, so the three dots come with the fourth, after 2.2 seconds.
    ui.advance(4 * 550ms);  // three dots, the widest
    ASSERT_EQ(splash->animatedDotsLabel->text(), "...");
    const auto screen = window->bounds();
    const auto text = splash->loadingLabel->frame();
    const auto dots = splash->animatedDotsLabel->frame();
    EXPECT_GT(text.size.width, 0) << ui.screen();
    EXPECT_EQ(dots.origin.x, text.origin.x + text.size.width) << "the dots follow the text";
    // Takes the middle of the combined width, with half a point of tolerance. For example, a text
    // 100 wide at x 100 followed by dots 20 wide has its middle at 100 + 120 / 2 = 160, the centre
    // of a screen 320 wide.
    EXPECT_NEAR(text.origin.x + (text.size.width + dots.size.width) / 2, screen.size.width / 2, 0.5);
    EXPECT_NEAR(text.origin.y + text.size.height / 2, screen.size.height / 2, 0.5);
    // Each finding of the layout audit becomes a failure of its own, so one run reports them all.
    for (const auto& finding : ui.audit()) ADD_FAILURE() << finding.description();
}

// The receipt path decides which texts are used: an empty path or a plain receipt takes the
// released ones, and a sandbox or simulator receipt the pre-release ones. The second half follows
// an update from publication to the app's lookups.
TEST_F(Launch, TheLocalisationSDKTakesTheProjectAndPreReleaseTextsOnlyForASandboxReceipt) {
    namespace svc = platform::services;
    using Type = svc::Lokalise::LocalizationType;
    const struct {
        const char* receipt;
        Type type;
    } cases[] = {
        {"", Type::release},
        {"/var/app/StoreKit/receipt", Type::release},
        {"/var/app/StoreKit/sandboxReceipt", Type::prerelease},
        {"/Library/Developer/CoreSimulator/Devices/X/receipt", Type::prerelease},
    };
    for (const auto& c : cases) {
        world.updateProfile([&](platform::DeviceProfile& p) { p.appStoreReceiptPath = c.receipt; });
        // Starts each case from the opposite type, so the check passes only if the set-up really
        // sets it and not because the right value was left over.
        svc::Lokalise::shared().setLocalizationType(c.type == Type::release ? Type::prerelease : Type::release);
        AppDelegate::setupLokalise();
        EXPECT_EQ(svc::Lokalise::shared().localizationType(), c.type) << c.receipt;
    }
    EXPECT_EQ(svc::Lokalise::shared().projectID(), LokaliseSettings::defaults().projectID);
    EXPECT_TRUE(svc::Lokalise::shared().hasToken());
    EXPECT_TRUE(svc::Lokalise::shared().isMainBundleReplaced());
    // Searches the text of each logged call, arguments included, so the token would be found
    // wherever it had slipped in.
    for (const auto& call : svc::SDKCallLog::calls("Lokalise")) {
        EXPECT_EQ(call.text().find(LokaliseSettings::defaults().token), std::string::npos) << "the token is never logged";
    }

    // Another project from the settings; each activation asks for updated
    // texts, which then answer the app's lookups.
    LokaliseSettings::setCurrent({"0123456789abcdef012345.00000001", "feedfacefeedfacefeedfacefeedfacefeedface"});
    AppDelegate::setupLokalise();
    EXPECT_EQ(svc::Lokalise::shared().projectID(), "0123456789abcdef012345.00000001");
    // Published as pre-release because the simulator receipt of the last case above is still in
    // force, so the set-up just run has chosen that type.
    svc::Lokalise::shared().publish(Type::prerelease, {{"label.view_recordings", "Recordings (new)"}});
    // The fixture's bundle has no strings, so until the update is fetched the lookup falls back to
    // the key itself.
    EXPECT_EQ(quorvo::ui::localized("label.view_recordings"), "label.view_recordings") << "before a check";
    delegate->didBecomeActive();
    world.runUntilIdle();
    EXPECT_EQ(svc::Lokalise::shared().updateChecks(), 1);
    EXPECT_EQ(quorvo::ui::localized("label.view_recordings"), "Recordings (new)");
}

// The step depends on the system version: 14.4 and 13.7 set the flag to true, while from 14.5 on
// it is left without a value. The optional keeps "never set" apart from "set to false".
TEST_F(Launch, TheAdvertiserTrackingFlagIsSetOnlyBeforeOS145) {
    namespace svc = platform::services;
    const struct {
        const char* version;
        std::optional<bool> flag;
    } cases[] = {{"14.4", true}, {"13.7", true}, {"14.5", std::nullopt}, {"17.4", std::nullopt}};
    for (const auto& c : cases) {
        // The flag and the managers are shared by the process, so each case starts from a reset.
        // The bundle path is set again after it and before the launch needs it.
        platform::runResetHooks();
        platform::Bundle::setMainBundlePath(world.containerRoot().parent_path() / "bundle");
        world.updateProfile([&](platform::DeviceProfile& p) { p.systemVersion = c.version; });
        platform::ui::test::Driver ui;
        auto launched = AppDelegate::make();
        ASSERT_TRUE(launched->didFinishLaunching());
        EXPECT_EQ(svc::FacebookSettings::advertiserTrackingEnabled(), c.flag) << c.version;
        ui.settle();
    }
}

// Firebase and the sign-in read the same file but depend on different entries. A client id alone
// brings the sign-in without Firebase, and the app and sender ids bring Firebase without the
// sign-in. A missing or unreadable file brings neither, and the launch still reaches the root
// coordinator.
TEST_F(Launch, WithoutTheConfigurationFileTheLaunchGoesOnWithoutFirebaseAndSignIn) {
    namespace svc = platform::services;
    const auto dir = world.containerRoot().parent_path() / "bundle";
    const struct {
        const char* file;  // nullptr: none
        bool firebase;
        bool signIn;
    } cases[] = {
        {nullptr, false, false},
        {"not json", false, false},
        {R"({"CLIENT_ID":"client"})", false, true},
        {R"({"GOOGLE_APP_ID":"1:2:ios:3","GCM_SENDER_ID":"2","API_KEY":"key"})", true, false},
        {R"({"GOOGLE_APP_ID":"1:2:ios:3","GCM_SENDER_ID":"2","CLIENT_ID":"client"})", true, true},
    };
    for (const auto& c : cases) {
        platform::runResetHooks();
        // Removes what the previous case wrote. If there is no file, as in the first case, remove
        // simply returns false.
        std::filesystem::remove(dir / "GoogleService-Info.json");
        if (c.file) std::ofstream(dir / "GoogleService-Info.json") << c.file;
        platform::Bundle::setMainBundlePath(dir);
        // Cleared for each case, so a Firebase message found below comes from this launch and not
        // from an earlier one.
        world.console().clear();
        platform::ui::test::Driver ui;
        auto launched = AppDelegate::make();
        ASSERT_TRUE(launched->didFinishLaunching());
        EXPECT_TRUE(launched->rootCoordinator) << "the launch went on";
        EXPECT_EQ(svc::FirebaseApp::app().has_value(), c.firebase) << (c.file ? c.file : "no file");
        if (!c.firebase) {
            EXPECT_TRUE(world.console().contains("[FirebaseCore]"));
        }
        EXPECT_EQ(svc::GIDSignIn::sharedInstance().clientID == "client", c.signIn);
        // The log is empty exactly when there is no client id: restoring an earlier sign-in is
        // tried only once the SDK has been given one.
        EXPECT_EQ(svc::SDKCallLog::calls("GoogleSignIn").empty(), !c.signIn) << "no earlier sign-in restored";
        ui.settle();
    }
    // No reset follows the last case, so its Firebase app is still configured here and must carry
    // the id from that case's file.
    ASSERT_TRUE(svc::FirebaseApp::app());
    EXPECT_EQ(svc::FirebaseApp::app()->googleAppID, "1:2:ios:3");
}

}  // namespace
