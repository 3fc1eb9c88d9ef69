// The analytics manager over the SDK fakes: one start per process, the user
// attributes and what they leave out, events counted by the review rules
// before they are sent, the track id only when asked and known, the three
// Firebase events, the once-per-install phone-number event and the
// search-ads retries on virtual time.
#include <gtest/gtest.h>

#include <set>

#include "Arbolt_CorvaneConfig/ARBCorvaneConfig.hpp"
#include "ManagersTestSupport.hpp"
#include "QuorvoManagers/AnalyticsManager.hpp"
#include "QuorvoManagers/CorvaneManager.hpp"
#include "QuorvoManagers/SettingsManager.hpp"
#include "QuorvoSDK/AccountService.hpp"
#include "QuorvoSDK/Notifications.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/services/ADClient.hpp"
#include "platform/services/Adjust.hpp"
#include "platform/services/AppsFlyerLib.hpp"
#include "platform/services/FirebaseAnalytics.hpp"
#include "platform/services/Leanplum.hpp"
#include "platform/services/SDKCallLog.hpp"
#include "platform/system/TrackingManager.hpp"

namespace quorvo::managers {
namespace {

using namespace std::chrono_literals;
using platform::PropertyList;
using platform::services::FirebaseAnalytics;
using platform::services::Leanplum;
using platform::services::SDKCallLog;

// Bundle settings that SetUp installs before a test body runs. The four values come back in the
// first test as the Leanplum app id and key and the AppsFlyer key and app id. A test that needs a
// setting missing or of another type writes its own bundle over this one.
constexpr const char* kInfo =
    R"({"LeanplumAppID":"lp-app","LeanplumProductionKey":"lp-key","AppsFlyerDevKey":"af-key","App Store ID":"id123"})";
// Written in lower case on purpose: the expectations below spell the same identifier in upper
// case, so a test fails if it goes out with its letters unchanged.
constexpr const char* kAdId = "e1b2c3d4-0000-4000-8000-00000000abcd";

// Gives a test its own fake world with the settings in place. The shared Corvane manager outlives
// a single fixture, so SetUp replaces it with one that holds no values and no client. Otherwise
// the trigger events or track id set by one test could leak into the next.
class AnalyticsManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::writeMainBundle(world, kInfo);
        CorvaneManager::setShared(CorvaneManager::holding({}));
    }
    // Sets both the identifier and the authorization status. Call it before the manager is made
    // when the start itself should report the identifier. The attributes test calls it afterwards,
    // because attributes are read again when they are asked for.
    static void allowAdTracking() {
        platform::updateDeviceProfile([](platform::DeviceProfile& p) { p.advertisingIdentifier = kAdId; });
        platform::system::TrackingManager::setTrackingAuthorizationStatus(
            platform::system::TrackingAuthorizationStatus::authorized);
    }
    // Counts the logged calls of one method by adding the comparison result, 0 or 1. The log runs
    // from the last SDKCallLog::clear(), so compare against a known starting point.
    static int calls(const std::string& sdk, const std::string& method) {
        int n = 0;
        for (const auto& call : SDKCallLog::calls(sdk)) n += call.method == method;
        return n;
    }
    static std::vector<std::string> firebaseNames() {
        std::vector<std::string> names;
        for (const auto& event : FirebaseAnalytics::loggedEvents()) names.push_back(event.name);
        return names;
    }

    platform::test::World world;
};

// Starts the shared manager several times, then follows one session created and one deleted. The
// exact call counts are what prove that a repeated start adds neither a second service start nor a
// second observer.
TEST_F(AnalyticsManagerTest, RepeatedStartsStartTheServicesAndObserveSessionsOnce) {
    allowAdTracking();
    test::holdAccount("+15555550123", "ada@example.com");
    auto manager = AnalyticsManager::shared();
    AnalyticsManager::shared()->start();
    manager->start();
    // The start response arrives through the queues, so the user id and attributes it sends can be
    // counted only after they have run.
    world.runUntilIdle();
    EXPECT_EQ(Leanplum::startCount(), 1);
    EXPECT_EQ(Leanplum::deviceId(), "E1B2C3D4-0000-4000-8000-00000000ABCD");
    EXPECT_EQ(Leanplum::appId(), "lp-app");
    EXPECT_EQ(Leanplum::productionKey(), "lp-key");
    EXPECT_EQ(Leanplum::userId(), "+15555550123");  // started with the user id
    EXPECT_EQ(platform::services::AppsFlyerLib::shared().appsFlyerDevKey(), "af-key");
    EXPECT_EQ(platform::services::AppsFlyerLib::shared().appleAppID(), "id123");
    ASSERT_EQ(FirebaseAnalytics::loggedEvents().size(), 1u);
    EXPECT_EQ(FirebaseAnalytics::loggedEvents()[0],
              (FirebaseAnalytics::Event{"device.advertising_id",
                                        PropertyList::Dictionary{{"device.advertising_id",
                                                                  PropertyList("E1B2C3D4-0000-4000-8000-00000000ABCD")}}}));
    // The start response identifies the user once.
    EXPECT_EQ(calls("Leanplum", "setUserId"), 1);

    // One observer: a created session sets the user id once, 0.3 s later.
    platform::NotificationCenter::defaultCenter()->post(std::string(sdk::NotificationSessionCreated));
    // Stops one millisecond short of the 0.3 s delay, so the count must still be 1. The next
    // millisecond completes 300 ms and brings it to 2. A second observer would have added another
    // call and made it 3.
    world.advance(299ms);
    EXPECT_EQ(calls("Leanplum", "setUserId"), 1);
    world.advance(1ms);
    EXPECT_EQ(calls("Leanplum", "setUserId"), 2);
    EXPECT_EQ(calls("Leanplum", "setUserAttributes"), 1);  // attributes only from the start response
    // Consent is stored before the session is deleted, so the false read at the end shows that the
    // deletion cleared it and not that it was never given.
    platform::UserDefaults::standard()->set(PropertyList(true), SettingsManager::keySMSOptIn);
    platform::NotificationCenter::defaultCenter()->post(std::string(sdk::NotificationSessionDeleted));
    // One second is well past the 0.3 s delay, so an unchanged count means that a deleted session
    // schedules no user id call.
    world.advance(1s);
    EXPECT_EQ(calls("Leanplum", "setUserId"), 2);
    // The account that consented to promotions has gone: the next one
    // reports no consent until it is asked.
    EXPECT_EQ(manager->userAttributes().at("promotional_notifications"), PropertyList(false));
}

TEST_F(AnalyticsManagerTest, WithoutAdTrackingTheDeviceIdIsFreshEachLaunchAndNoAdvertisingIdGoesOut) {
    // make() gives a new manager, unlike shared(), which is how these tests imitate another launch
    // of the app. The device id can be read straight away, before the queues have run.
    AnalyticsManager::make();
    const auto first = Leanplum::deviceId();
    platform::services::Leanplum::setStartSucceeds(false);  // not started: the next launch starts again
    world.runUntilIdle();
    AnalyticsManager::make();
    // Both ids must be present before the next line dereferences them. An assertion ends the test
    // here, where an expectation would go on to read an empty optional.
    ASSERT_TRUE(first && Leanplum::deviceId());
    EXPECT_NE(*first, *Leanplum::deviceId());
    EXPECT_TRUE(FirebaseAnalytics::loggedEvents().empty());
    EXPECT_FALSE(AnalyticsManager::make()->userAttributes().contains("apple_advertising_id"));
}

TEST_F(AnalyticsManagerTest, UserAttributesLeaveOutWhatTheirSourcesDoNotGive) {
    auto manager = AnalyticsManager::make();
    // The whole dictionary is compared, so a source without a value must leave its key out. An
    // empty string under that key would fail too. Promotional consent is the exception: it is
    // reported as false when nothing is stored.
    EXPECT_EQ(manager->userAttributes(),
              (PropertyList::Dictionary{{"apple_id_for_vendor", PropertyList("6A0F8D55-3B61-4C1D-9E2A-2C1B5F0E7A11")},
                                        {"promotional_notifications", PropertyList(false)}}));

    // The sources change after the manager was made and the same manager is asked again, so this
    // also shows that the attributes are not kept from the start.
    allowAdTracking();
    platform::updateDeviceProfile([](platform::DeviceProfile& p) {
        p.carriers = {platform::Carrier{"Verizon", "us", "311", "480"}};
        // Taking the vendor identifier away must remove apple_id_for_vendor, which the first
        // comparison still contained.
        p.identifierForVendor = std::nullopt;
    });
    test::holdAccount(std::nullopt, "ada@example.com");  // the e-mail counts without a phone number
    // Three fields of the attribution are filled in, and exactly three attribution_ keys are
    // expected. The fields left unset must not show up as empty attributes.
    auto attribution = std::make_shared<platform::services::ADJAttribution>();
    attribution->trackerToken = "tt";
    attribution->network = "Organic";
    attribution->adid = "adid-1";
    sdk::AccountService::setAttribution(attribution);
    platform::UserDefaults::standard()->set(PropertyList(true), SettingsManager::keySMSOptIn);
    EXPECT_EQ(manager->userAttributes(),
              (PropertyList::Dictionary{{"apple_advertising_id", PropertyList("E1B2C3D4-0000-4000-8000-00000000ABCD")},
                                        {"account_carrier", PropertyList("Verizon")},
                                        {"email", PropertyList("ada@example.com")},
                                        {"attribution_trackerToken", PropertyList("tt")},
                                        {"attribution_network", PropertyList("Organic")},
                                        {"attribution_adid", PropertyList("adid-1")},
                                        {"promotional_notifications", PropertyList(true)}}));
    manager->updateUserAttributes();
    EXPECT_EQ(Leanplum::userAttributes(), manager->userAttributes());
}

TEST_F(AnalyticsManagerTest, EventsAreCountedForReviewsBeforeTheyAreSentAndCarryTheTrackIdOnlyWhenAsked) {
    auto manager = AnalyticsManager::make();
    // With a threshold of 1 the first tap on the call recording button is enough to ask for a
    // review, so one trackEvent call shows both effects and their order.
    CorvaneManager::setShared(CorvaneManager::holding(
        {{"trigger_events", PropertyList(PropertyList::Dictionary{{"call_recording_button", PropertyList(1)}})}}));
    // Drops the calls made while the manager started. The size check below can then demand exactly
    // two entries, the review request and the tracked event.
    SDKCallLog::clear();
    manager->trackEvent(AnalyticsEvent::callRecordingButton);
    const auto sent = SDKCallLog::calls();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].text(), "StoreReview.requestReview()");
    EXPECT_EQ(sent[1].text(), R"(Leanplum.track("call_recording_button", {}))");
    EXPECT_EQ(platform::UserDefaults::standard()->dictionary("ReviewManager.ReviewkitTriggeredEvents"),
              (PropertyList::Dictionary{{"call_recording_button", PropertyList(1)}}));

    // No client, or a client without a track id: nothing is added.
    manager->trackEvent(AnalyticsEvent::mainSettings, {}, true);
    arbolt::ARBCorvaneConfig::Parameters parameters;
    parameters.apiKey = "k";
    parameters.apiSecret = "s";
    auto client = arbolt::ARBCorvaneConfig::make(parameters);
    // This client has no track id saved yet. Asking for the id must then leave the parameters
    // empty, the same result as with no client at all.
    CorvaneManager::setShared(CorvaneManager::holding({}, client));
    manager->trackEvent(AnalyticsEvent::mainSettings, {}, true);
    // Saved after the client was handed over, so the manager has to look the id up when it sends
    // and cannot keep an earlier answer.
    client->trackIdStorage->saveTrackId("T9");
    // The caller passes its own LDTrackID. The stored id wins, so "mine" goes out as "T9" while
    // the unrelated parameter n stays as given.
    manager->trackEvent(AnalyticsEvent::mainSettings, {{"LDTrackID", PropertyList("mine")}, {"n", PropertyList(1)}}, true);
    // The id is known by now, but the last argument is left at its default, so no id may be added.
    manager->trackEvent(AnalyticsEvent::mainSettings, {{"n", PropertyList(2)}});
    manager->trackScreen(AnalyticsScreen::screenAllowTracking, true);
    manager->trackScreenName("custom_screen");

    const auto events = Leanplum::trackedEvents();
    // One recording button event and four mainSettings events. Screens are kept apart as advanced
    // states, so the two screen calls do not add to this count.
    ASSERT_EQ(events.size(), 5u);
    EXPECT_TRUE(events[1].parameters.empty());
    EXPECT_TRUE(events[2].parameters.empty());
    EXPECT_EQ(events[3].parameters,
              (PropertyList::Dictionary{{"LDTrackID", PropertyList("T9")}, {"n", PropertyList(1)}}));
    EXPECT_EQ(events[4].parameters, (PropertyList::Dictionary{{"n", PropertyList(2)}}));
    const auto states = Leanplum::advancedStates();
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[0], (Leanplum::Event{"screen_allow_tracking", {{"LDTrackID", PropertyList("T9")}}}));
    EXPECT_EQ(states[1], (Leanplum::Event{"custom_screen", {}}));
    // Firebase gets the screen views, never the track id.
    const auto firebase = FirebaseAnalytics::loggedEvents();
    // Ad tracking was not allowed in this test, so no advertising id event comes before the two
    // screen views.
    ASSERT_EQ(firebase.size(), 2u);
    EXPECT_EQ(firebase[0], (FirebaseAnalytics::Event{"screen_view", PropertyList::Dictionary{{"screen_name", PropertyList("screen_allow_tracking")}}}));
}

TEST_F(AnalyticsManagerTest, FirebaseAndTheAttributionServiceGetOnlyTheirFixedEvents) {
    allowAdTracking();
    auto manager = AnalyticsManager::make();
    manager->trackEvent(AnalyticsEvent::screenMain);
    manager->trackEngagementEvent("onboarding_step", {{"step", PropertyList(2)}});
    manager->trackScreen(AnalyticsScreen::settingsScreen);
    manager->trackLaunch();
    manager->trackLaunch();
    manager->trackEnterNumber();
    manager->trackEnterNumber();
    // The new manager logs the advertising id again, but the phone number event stays at one. That
    // memory must therefore outlive the manager that sent it.
    AnalyticsManager::make()->trackEnterNumber();  // a later launch
    EXPECT_EQ(firebaseNames(), (std::vector<std::string>{"device.advertising_id", "screen_view", "enter_phone_number",
                                                         "device.advertising_id"}));
    std::vector<std::string> tokens;
    for (const auto& event : platform::services::Adjust::trackedEvents()) {
        tokens.push_back(event.eventToken());
        EXPECT_TRUE(event.callbackParameters().empty());
    }
    // Two launches give the first token twice, while three trackEnterNumber calls across two
    // managers give the second token once. Launches repeat and the phone number event does not.
    EXPECT_EQ(tokens, (std::vector<std::string>{"q7vzt2", "q7vzt2", "m4xhr8"}));
    // The free-named event reaches the engagement service without being counted.
    EXPECT_EQ(Leanplum::trackedEvents().back(), (Leanplum::Event{"onboarding_step", {{"step", PropertyList(2)}}}));
    EXPECT_FALSE(platform::UserDefaults::standard()
                     ->dictionary("ReviewManager.ReviewkitTriggeredEvents")
                     ->contains("onboarding_step"));
}

TEST_F(AnalyticsManagerTest, SearchAdsRetriesEveryFifteenSecondsUnlessAdTrackingIsLimited) {
    using platform::services::ADClient;
    ADClient::scriptAnswers({ADClient::Answer::failure(ADClient::errorUnknown)});
    auto manager = AnalyticsManager::make();
    world.runUntilIdle();
    EXPECT_EQ(ADClient::requests(), 1);
    // Stops one millisecond before the 15 s retry, so the count stays at 1. The next millisecond
    // makes the second request.
    world.advance(14999ms);
    EXPECT_EQ(ADClient::requests(), 1);
    world.advance(1ms);
    EXPECT_EQ(ADClient::requests(), 2);
    // A retry that fails schedules another one, so a third request follows after the same
    // interval.
    world.advance(15s);
    EXPECT_EQ(ADClient::requests(), 3);
    // The fourth request receives the ad tracking limit. The 60 s after it would hold four more
    // retries, and the count must still be 4.
    ADClient::scriptAnswers({ADClient::Answer::failure(ADClient::errorLimitAdTracking)});
    world.advance(15s);
    world.advance(60s);
    EXPECT_EQ(ADClient::requests(), 4);
    manager.reset();  // a retry pending when the manager goes does nothing

    ADClient::scriptAnswers({ADClient::Answer::details(ADClient::organicDetails())});
    AnalyticsManager::make();
    world.advance(60s);
    EXPECT_EQ(ADClient::requests(), 5);
    // Once this flag is stored, a new manager makes no request and the count stays at 5.
    platform::UserDefaults::standard()->set(PropertyList(true), AnalyticsManager::downloadedAppleSearchAdsAttributionKey);
    AnalyticsManager::make();
    EXPECT_EQ(ADClient::requests(), 5);
}

TEST_F(AnalyticsManagerTest, UITestsAndMissingSettingsLeaveTheirServiceUnconfigured) {
    // The UI test argument holds back the engagement service alone. AppsFlyer still gets its key
    // and the search-ads request still goes out.
    test::setLaunchArguments({"--uitesting"});
    AnalyticsManager::make();
    world.runUntilIdle();
    EXPECT_EQ(Leanplum::startCount(), 0);
    EXPECT_EQ(Leanplum::appId(), std::nullopt);
    EXPECT_EQ(platform::services::AppsFlyerLib::shared().appsFlyerDevKey(), "af-key");
    EXPECT_EQ(platform::services::ADClient::requests(), 1);

    test::setLaunchArguments({});
    // The first bundle lacks the production key and gives the App Store ID as a number. The second
    // lacks the Leanplum app id and the App Store ID. In both the AppsFlyer key is present, so a
    // key on its own must not be enough to configure the service.
    for (const char* info : {R"({"LeanplumAppID":"lp-app","App Store ID":7,"AppsFlyerDevKey":"af"})",
                             R"({"LeanplumProductionKey":"k","AppsFlyerDevKey":"af"})"}) {
        // The UI test run above already set an AppsFlyer key. Without this clear, that call would
        // be counted against the first bundle.
        SDKCallLog::clear();
        test::writeMainBundle(world, info);
        auto manager = AnalyticsManager::make();
        world.runUntilIdle();
        EXPECT_EQ(calls("Leanplum", "start"), 0) << info;
        EXPECT_EQ(calls("AppsFlyer", "setAppsFlyerDevKey"), 0) << info;
        // Events still reach the (unstarted) engagement service and the counters.
        manager->trackEvent(AnalyticsEvent::mainSettings);
        EXPECT_EQ(calls("Leanplum", "track"), 1) << info;
    }
}

TEST_F(AnalyticsManagerTest, ContentUpdatesAreAskedWithoutAttributionAndClearedWhenTheyComplete) {
    auto manager = AnalyticsManager::make();
    EXPECT_TRUE(manager->needsContentUpdate());
    bool completed = false;
    manager->forceContentUpdate([&] { completed = true; });
    world.runUntilIdle();
    EXPECT_TRUE(completed);
    EXPECT_FALSE(manager->needsContentUpdate());

    // A new attribution without a session changes nothing.
    world.runUntilIdle();
    ASSERT_TRUE(manager->engagementServiceHasStarted());
    test::holdAccount("+15555550123");
    // Later checks compare against this count, so the user id calls made earlier do not matter.
    const int before = calls("Leanplum", "setUserId");
    manager->attributionDidChange();
    EXPECT_EQ(calls("Leanplum", "setUserId"), before);
    EXPECT_FALSE(manager->needsContentUpdate());
}

}  // namespace
}  // namespace quorvo::managers
