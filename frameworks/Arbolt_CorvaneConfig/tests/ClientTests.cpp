// The configuration client against the sandbox's configuration service:
// first-time assignment and the attribution wait, joined updates, list
// refreshes and their entry choice, fallbacks with their reports, cached
// answers, schema failures, redistribution and clearing.
#include <gtest/gtest.h>

#include <chrono>

#include "Arbolt_AdjustConfig/ARBAdjustConfig.hpp"
#include "Arbolt_CorvaneConfig/ARBCorvaneConfig.hpp"
#include "Arbolt_Log/ARBLogSettings.hpp"
#include "CorvaneTestSupport.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/services/Adjust.hpp"
#include "platform/testing/World.hpp"

namespace arbolt {
namespace {

using namespace std::chrono_literals;
using platform::JSONObject;
using test::CorvaneOutcome;

// Logging is switched on because several tests tell the client's paths apart by its console
// messages. The setting is shared, so the destructor switches it off again for the tests that
// follow.
class Client : public ::testing::Test {
protected:
    Client() { ARBLogSettings::setSharedIsEnabled(true); }
    ~Client() override { ARBLogSettings::setSharedIsEnabled(false); }

    // The callback edits the sandbox's parameters before the client is made. Clients made in the
    // same test share the stored values, so a second call acts like a relaunch of the same
    // installation.
    std::shared_ptr<ARBCorvaneConfig> makeClient(std::function<void(ARBCorvaneConfig::Parameters&)> adjust = nullptr) {
        auto p = service.parameters();
        if (adjust) adjust(p);
        return ARBCorvaneConfig::make(std::move(p));
    }
    /// Runs one update to its completion.
    CorvaneOutcome update(ARBCorvaneConfig& client, double timeout = 0) {
        // The outcome stays empty until the completion runs, which lets runUntil tell a finished
        // update from one that finished without a track id or configuration. The default time-out
        // of 0 skips the wait for attribution.
        std::optional<CorvaneOutcome> outcome;
        client.updateWithTimeout(timeout, [&](auto trackId, auto config) { outcome = CorvaneOutcome{trackId, config}; });
        EXPECT_TRUE(world.runUntil([&] { return outcome.has_value(); }));
        return outcome.value_or(CorvaneOutcome{});
    }
    /// Lets the reports in flight finish.
    void settleReports(ARBCorvaneConfig& client) {
        // Reports may still be in flight when an update completes, so tests call this before they
        // count reports or read the flags that an answer changes.
        world.runUntil([&] { return !client.loadingInformDefault && !client.loadingInformInvalidConfigSchema; });
    }
    // Counts requests for this exact path: "/corvane/" does not include those for
    // "/corvane/configs".
    std::size_t count(const std::string& path) { return service.received(path).size(); }
    static std::optional<std::string> formValue(const quorvo::sandbox::Request& request, const std::string& key) {
        return request.formValue(key);
    }
    // The stored note that the use of the defaults still has to be reported. It is set when they
    // are forced and cleared once the service accepts the report.
    bool informFlag() { return platform::UserDefaults::standard()->boolValue(ARBCorvaneConfig::kInformAboutDefaultKey); }

    // The world comes first because the sandbox is constructed with a reference to it.
    platform::test::World world;
    test::CorvaneSandbox service{world};
};

TEST_F(Client, AFirstUpdateIsAssignedATrackAndLaterUpdatesRefreshFromTheList) {
    auto client = makeClient([](auto& p) { p.adjustLDTrackToken = "abc123"; });
    // An attribution with no fields filled in is enough: its presence ends the wait, not its
    // content.
    platform::services::Adjust::setAttribution(std::make_shared<platform::services::ADJAttribution>());
    const auto first = update(*client, 6);  // attribution is there: no wait
    EXPECT_EQ(first.trackId, "T1");
    EXPECT_EQ(first.config, test::jsonObjectOf(R"({"paywall":"one","empty":null})"));  // null kept
    EXPECT_TRUE(world.console().contains("[CorvaneConfig] Start new config loading"));
    ASSERT_EQ(count("/corvane/"), 1u);
    // Nothing is saved yet, so the assignment request has no track id to send.
    EXPECT_FALSE(formValue(service.received("/corvane/")[0], "track_id"));
    EXPECT_EQ(client->cachedTrackId(), "T1");
    EXPECT_EQ(ARBAdjustConfig::currentTrackId(), "T1");
    EXPECT_EQ(platform::UserDefaults::standard()->string(ARBCorvaneConfig::kRegionKey), "US-CA");
    // In these tests the stored state is 1 after an answer supplied the configuration, 2 after a
    // failed load, and 0 when the list had no entry to use.
    EXPECT_EQ(platform::UserDefaults::standard()->integer(ARBCorvaneConfig::kStateKey), 1);
    const auto events = platform::services::Adjust::trackedEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].eventToken(), "abc123");
    EXPECT_EQ(events[0].callbackParameters(), (std::map<std::string, std::string>{{"ldtrackid", "T1"}}));

    service.setConfig("T1", "track", R"({"paywall":"one-updated"})", 1700000500);
    // T1 is now saved, so this update reads the list and asks for no second assignment.
    const auto second = update(*client);
    EXPECT_EQ(second.trackId, "T1");
    EXPECT_EQ(second.config, (JSONObject{{"paywall", "one-updated"}}));
    EXPECT_EQ(count("/corvane/"), 1u);
    EXPECT_EQ(count("/corvane/configs"), 1u);
    EXPECT_EQ(platform::services::Adjust::trackedEvents().size(), 1u);  // the track id did not change
}

TEST_F(Client, UpdatesWhileOneIsPendingJoinItAndALaterOneStartsAnew) {
    auto client = makeClient();
    std::vector<CorvaneOutcome> outcomes;
    client->updateWithTimeout(0, [&](auto t, auto c) { outcomes.push_back({t, c}); });
    client->updateWithTimeout(5, [&](auto t, auto c) { outcomes.push_back({t, c}); });
    // The first call's 0 stays in place, and the 5 passed by the joining call is dropped.
    EXPECT_EQ(client->adjustTimeout, 0);  // the joined update's time-out is not used
    ASSERT_TRUE(world.runUntil([&] { return outcomes.size() == 2; }));
    // One request serves both completions, which therefore receive the same track id and
    // configuration.
    EXPECT_EQ(count("/corvane/"), 1u);
    EXPECT_EQ(outcomes[0].trackId, outcomes[1].trackId);
    EXPECT_EQ(outcomes[0].config, outcomes[1].config);

    const auto later = update(*client);
    EXPECT_EQ(later.trackId, "T1");
    EXPECT_EQ(outcomes.size(), 2u);  // the earlier completions ran once
    EXPECT_EQ(count("/corvane/configs"), 1u);
}

TEST_F(Client, WithoutAPositiveTimeOutOrATokenTheFirstRequestLeavesAtOnce) {
    struct Case {
        const char* name;
        double timeout;
        std::optional<std::string> token;
    };
    // No attribution is set in any case. The first two have a token, so the time-out alone rules
    // out the wait; the third has a usable time-out and lacks the token.
    for (const auto& c : std::vector<Case>{{"zero", 0, "abc123"}, {"negative", -1, "abc123"}, {"no token", 6, std::nullopt}}) {
        auto client = makeClient([&](auto& p) { p.adjustLDTrackToken = c.token; });
        // The message checked below would otherwise still be there from the previous case.
        world.console().clear();
        client->updateWithTimeout(c.timeout, nullptr);
        EXPECT_FALSE(client->timeoutTimer) << c.name;
        EXPECT_TRUE(world.console().contains("[CorvaneConfig] Start new config loading")) << c.name;
        // Ends the pending update with the defaults and then clears what was stored, so the next
        // case again starts as a first-time installation.
        client->forceDefaultConfigIfNotReady();
        client->clearStorage();
    }
}

TEST_F(Client, ForcingTheDefaultsRecordsWhyOnlyOnce) {
    auto client = makeClient();
    client->forceDefaultConfigIfNotReady();
    auto reason = client->missedReasonStorage->savedConfig();
    ASSERT_TRUE(reason);
    EXPECT_EQ(reason->find("code")->integerValue(), 3);
    EXPECT_EQ(*reason->find("description")->stringValue(), "forceDefaultConfigIfNotReady called before update");
    EXPECT_EQ(reason->find("seconds")->doubleValue(), 0);
    EXPECT_EQ(client->cachedTrackId(), "XFC18164");
    // The report has not been answered yet at this point, so the flag is still set.
    EXPECT_TRUE(informFlag());
    // The second call comes with a different argument, but the reason already stored is kept: the
    // first cause is the one reported.
    client->forceDefaultConfigIfNotReadyNewUpdateStarted(true);
    EXPECT_EQ(client->missedReasonStorage->savedConfig(), reason);
    settleReports(*client);
}

TEST_F(Client, AFirstUpdateWaitsForAttributionUpToItsTimeOut) {
    auto client = makeClient([](auto& p) { p.adjustLDTrackToken = "abc123"; });
    std::optional<CorvaneOutcome> outcome;
    client->updateWithTimeout(6, [&](auto t, auto c) { outcome = CorvaneOutcome{t, c}; });
    // 5.9 s is just inside the 6 s wait: the timer runs and nothing has been sent. Another 0.2 s
    // makes 6.1 s, and the timer is gone.
    world.advance(5900ms);
    EXPECT_EQ(count("/corvane/"), 0u);
    EXPECT_TRUE(client->timeoutTimer);
    world.advance(200ms);
    EXPECT_FALSE(client->timeoutTimer);
    ASSERT_TRUE(world.runUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(count("/corvane/"), 1u);
    // A request that leaves after a wait does not log this message. That is why the other tests
    // can take it as a sign that the request left at once.
    EXPECT_FALSE(world.console().contains("Start new config loading"));
}

TEST_F(Client, AttributionArrivingDuringTheWaitSendsTheRequestAtTheNextTick) {
    auto client = makeClient([](auto& p) { p.adjustLDTrackToken = "abc123"; });
    std::optional<CorvaneOutcome> outcome;
    client->updateWithTimeout(6, [&](auto t, auto c) { outcome = CorvaneOutcome{t, c}; });
    // The attribution arrives after 1 s, far from the end of the 6 s wait.
    world.advance(1s);
    auto attribution = std::make_shared<platform::services::ADJAttribution>();
    attribution->network = "Organic";
    platform::services::Adjust::setAttribution(attribution);
    world.advance(100ms);
    ASSERT_TRUE(world.runUntil([&] { return outcome.has_value(); }));
    ASSERT_EQ(count("/corvane/"), 1u);
    // The attribution found while waiting travels with the assignment request, its network as a
    // form field.
    EXPECT_EQ(formValue(service.received("/corvane/")[0], "network"), "Organic");
}

TEST_F(Client, AFailedFirstLoadForcesTheDefaultsAndReportsThemUntilTheServiceAnswers200) {
    // A script gives the status and then the body, so this is a successful answer whose body
    // cannot be parsed. The 503 below refuses the report, which keeps it pending for the next
    // launch.
    service.script("/corvane/", "200 not json");
    service.script("/corvane/missed", "503");
    auto client = makeClient([](auto& p) { p.adjustLDTrackToken = "abc123"; });
    const auto first = update(*client);
    EXPECT_EQ(first.trackId, "XFC18164");
    EXPECT_EQ(first.config, (JSONObject{{"paywall", "default"}}));
    EXPECT_EQ(platform::UserDefaults::standard()->integer(ARBCorvaneConfig::kStateKey), 2);
    // A forced track id is announced to Adjust in the same way as an assigned one.
    EXPECT_EQ(platform::services::Adjust::trackedEvents().at(0).callbackParameters().at("ldtrackid"), "XFC18164");
    settleReports(*client);
    ASSERT_EQ(count("/corvane/missed"), 1u);
    const auto reason = test::jsonObjectOf(*formValue(service.received("/corvane/missed")[0], "reason"));
    // The reason codes seen in these tests are 2 for defaults forced during an update, 3 for
    // defaults forced before one, 4 for a failed transport and 5 for a body that is not JSON.
    EXPECT_EQ(reason.find("code")->integerValue(), 5);
    EXPECT_EQ(*reason.find("description")->stringValue(), "Wrong JSON");
    EXPECT_EQ(*reason.find("customInfo")->objectValue()->find("receivedData")->stringValue(), "not json");
    EXPECT_TRUE(informFlag());  // the report was refused
    // The assignment answer is cached under the base URL with a slash added, the address the
    // request went to.
    EXPECT_EQ(client->cache->resourceDataForURL(*platform::URL::make(service.baseURL().absoluteString() + "/")),
              platform::Data::fromString("not json"));  // cached, though unusable

    // Next launch: a list refresh for the default track id, with the report again.
    service.script("/corvane/", "");
    service.script("/corvane/missed", "");
    auto relaunched = makeClient();
    const auto second = update(*relaunched);
    EXPECT_EQ(second.trackId, "XFC18164");
    EXPECT_EQ(second.config, (JSONObject{{"paywall", "list-default"}}));  // the list's "DEFAULT"
    settleReports(*relaunched);
    ASSERT_EQ(count("/corvane/missed"), 2u);
    EXPECT_EQ(test::jsonObjectOf(*formValue(service.received("/corvane/missed")[1], "reason")), reason);  // the first reason
    EXPECT_FALSE(informFlag());
    // The flag was cleared by the accepted report, so this third update sends none and the count
    // stays at 2.
    update(*relaunched);
    settleReports(*relaunched);
    EXPECT_EQ(count("/corvane/missed"), 2u);
    // The forced track id counts as saved, so neither later update asked for an assignment again.
    EXPECT_EQ(count("/corvane/"), 1u);
}

TEST_F(Client, ATransportErrorIsRecordedAsALoadError) {
    auto p = service.parameters();
    // The connection itself fails, so there is no status or body. The stored reason holds the
    // error's description where an unusable answer would give its received data.
    p.baseUrl = *platform::URL::make("https://127.0.0.1:1/corvane");  // nothing listens there
    auto client = ARBCorvaneConfig::make(std::move(p));
    const auto outcome = update(*client);
    EXPECT_EQ(outcome.trackId, "XFC18164");
    const auto stored = client->missedReasonStorage->savedConfig();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->find("code")->integerValue(), 4);
    EXPECT_EQ(*stored->find("description")->stringValue(), "Load error");
    EXPECT_TRUE(stored->find("customInfo")->objectValue()->contains("localizedDescription"));
}

TEST_F(Client, ALateAssignmentAfterTheDefaultWasForcedIsIgnored) {
    auto client = makeClient();
    std::optional<CorvaneOutcome> outcome;
    client->updateWithTimeout(0, [&](auto t, auto c) { outcome = CorvaneOutcome{t, c}; });
    // Called before the world runs again, so the assignment request is still unanswered. The
    // pending update's completion runs inside this call.
    client->forceDefaultConfigIfNotReady();
    ASSERT_TRUE(outcome);  // completed at once with the defaults
    EXPECT_EQ(outcome->trackId, "XFC18164");
    EXPECT_EQ(*client->missedReasonStorage->savedConfig()->find("code"), platform::JSONNode(2));
    // Lets the late answer arrive. Without this wait the checks below would pass before there was
    // anything to ignore.
    world.runUntil([&] { return world.console().contains("Skip new config, default used already"); });
    EXPECT_TRUE(world.console().contains("[CorvaneConfig] Skip new config, default used already"));
    // The service's answer has come in by now, yet the forced track id and the default
    // configuration are still the stored ones.
    EXPECT_EQ(client->cachedTrackId(), "XFC18164");
    EXPECT_EQ(client->cachedConfig(), (JSONObject{{"paywall", "default"}}));
}

TEST_F(Client, TheListEntryIsTheSubTracksElseTheTracksElseTheDefault) {
    auto client = makeClient();
    client->trackIdStorage->saveTrackId("T1");
    // With both ids saved, the sub track's entry wins over the track's. Each later step takes away
    // the preferred choice to reach the next one.
    client->subTrackIdStorage->saveTrackId("S1");
    EXPECT_EQ(update(*client).config, (JSONObject{{"paywall", "sub"}}));
    client->subTrackIdStorage->saveTrackId(std::nullopt);
    // Compares the one field, since T1's entry also holds a null under "empty" and would not equal
    // an object with just "paywall".
    EXPECT_EQ(update(*client).config->find("paywall")->stringValue()->c_str(), std::string("one"));
    service.removeConfig("T1");
    service.setConfig("DEFAULT", "default", R"({"paywall":"list-default-2"})", 1700000900);
    const auto fallback = update(*client);
    EXPECT_EQ(fallback.trackId, "T1");  // the installation keeps its own track id
    EXPECT_EQ(fallback.config, (JSONObject{{"paywall", "list-default-2"}}));
    service.removeConfig("DEFAULT");
    // The list is not empty, but its S1 entry is no use here: the sub track id was cleared above,
    // and neither T1 nor "DEFAULT" is listed any more.
    service.setConfig("S1", "sub", R"({"paywall":"sub-2"})", 1700001000);
    const auto none = update(*client);
    EXPECT_EQ(none.config, (JSONObject{{"paywall", "list-default-2"}}));  // no entry: the saved one stays
    EXPECT_EQ(platform::UserDefaults::standard()->integer(ARBCorvaneConfig::kStateKey), 0);
}

TEST_F(Client, AnUnchangedListIsServedFromTheCacheAnd304WithoutACopyKeepsTheSavedValues) {
    auto client = makeClient();
    client->trackIdStorage->saveTrackId("T1");
    update(*client);
    const auto second = update(*client);
    const auto requests = service.received("/corvane/configs");
    ASSERT_EQ(requests.size(), 2u);
    // The first request has no cached copy to check. The second sends that copy's date and is then
    // served from the cache, with the null value intact and the state still 1.
    EXPECT_FALSE(requests[0].header("If-Modified-Since"));
    EXPECT_EQ(requests[1].header("If-Modified-Since"), "Tue, 14 Nov 2023 22:13:20 GMT");
    EXPECT_EQ(second.config, test::jsonObjectOf(R"({"paywall":"one","empty":null})"));
    EXPECT_EQ(platform::UserDefaults::standard()->integer(ARBCorvaneConfig::kStateKey), 1);

    // Without the cached copy a 304 has no body to fall back on, so the load counts as failed
    // (state 2) and the saved configuration is returned.
    client->cache->removeResourceDataForURL(service.listURL());
    service.script("/corvane/configs", "304");
    const auto third = update(*client);
    EXPECT_EQ(third.config, test::jsonObjectOf(R"({"paywall":"one","empty":null})"));
    EXPECT_EQ(platform::UserDefaults::standard()->integer(ARBCorvaneConfig::kStateKey), 2);
    EXPECT_FALSE(client->missedReasonStorage->savedConfig());  // a list failure records nothing
}

TEST_F(Client, AListThatIsNotJSONIsCachedButNotUsed) {
    auto client = makeClient();
    client->trackIdStorage->saveTrackId("T1");
    service.script("/corvane/configs", "200 <html>maintenance</html>");
    const auto outcome = update(*client);
    // A track id was saved but no configuration, so the failed list leaves just the defaults to
    // return.
    EXPECT_EQ(outcome.config, (JSONObject{{"paywall", "default"}}));
    EXPECT_EQ(client->cache->resourceDataForURL(service.listURL()),
              platform::Data::fromString("<html>maintenance</html>"));
}

TEST_F(Client, ASavedConfigurationFailingTheSchemaGivesTheDefaultsAndOneAcknowledgedReport) {
    auto client = makeClient([](auto& p) {
        p.configValidationSchema = test::jsonObjectOf(R"({"type":"object","required":["paywall","steps"]})");
    });
    client->trackIdStorage->saveTrackId("T1");
    // This object lacks the required "steps". The 500 below keeps the list from replacing it, so
    // the update has to judge the saved value.
    client->configStorage->saveConfig(JSONObject{{"paywall", 7}});
    service.script("/corvane/configs", "500");
    // The defaults lack "steps" as well and are still returned, so they are not held to the schema
    // themselves.
    EXPECT_EQ(update(*client).config, (JSONObject{{"paywall", "default"}}));
    settleReports(*client);
    ASSERT_EQ(count("/corvane/invalid"), 1u);
    const auto report = service.received("/corvane/invalid")[0];
    // The reasons are sent as indexed form fields, not as one JSON text like the reason for using
    // the defaults.
    EXPECT_TRUE(formValue(report, "reason[0]"));
    EXPECT_TRUE(formValue(report, "reason[1]"));
    EXPECT_TRUE(client->isServerInformedAboutInvalidConfigSchema);
    // The failed list saved the default configuration in its place.
    EXPECT_EQ(client->configStorage->savedConfig(), (JSONObject{{"paywall", "default"}}));
    // The invalid configuration is put back to show that a read still replaces it with the
    // defaults, but sends no second report once the first was acknowledged.
    client->configStorage->saveConfig(JSONObject{{"paywall", 7}});
    EXPECT_EQ(client->cachedConfig(), (JSONObject{{"paywall", "default"}}));
    settleReports(*client);
    EXPECT_EQ(count("/corvane/invalid"), 1u);
}

TEST_F(Client, ARefusedSchemaReportIsSentAgainAtTheNextRead) {
    auto client = makeClient([](auto& p) { p.configValidationSchema = test::jsonObjectOf(R"({"required":["steps"]})"); });
    client->configStorage->saveConfig(JSONObject{{"paywall", "x"}});
    service.script("/corvane/invalid", "500");
    // Called for its side effect: reading the saved configuration checks it against the schema and
    // sends the report.
    client->cachedConfig();
    client->cachedConfig();  // one report in flight at a time
    settleReports(*client);
    EXPECT_EQ(count("/corvane/invalid"), 1u);
    // The 500 does not count as an acknowledgement, so the next read is free to report again.
    EXPECT_FALSE(client->isServerInformedAboutInvalidConfigSchema);
    service.script("/corvane/invalid", "");
    client->cachedConfig();
    settleReports(*client);
    EXPECT_EQ(count("/corvane/invalid"), 2u);
    EXPECT_TRUE(client->isServerInformedAboutInvalidConfigSchema);
}

TEST_F(Client, ARedistributionAskedDuringAnUpdateWaitsAndAssignsASubTrack) {
    auto client = makeClient([](auto& p) { p.adjustSubLDTrackToken = "sub456"; });
    std::optional<CorvaneOutcome> updated;
    std::optional<CorvaneOutcome> redistributed;
    client->updateWithTimeout(0, [&](auto t, auto c) { updated = CorvaneOutcome{t, c}; });
    // Asked while the first assignment is pending. Its request carries T1, an id known only after
    // that assignment, so it must have waited for the update to finish.
    client->redistributeWith({{"campaign", "spring & summer"}}, [&](auto t, auto c) { redistributed = CorvaneOutcome{t, c}; });
    ASSERT_TRUE(world.runUntil([&] { return redistributed.has_value(); }));
    ASSERT_TRUE(updated);
    ASSERT_EQ(count("/corvane/redistribute"), 1u);
    const auto request = service.received("/corvane/redistribute")[0];
    // The value holds spaces and an ampersand, which would split the form field if it were sent
    // without escaping.
    EXPECT_EQ(formValue(request, "campaign"), "spring & summer");
    EXPECT_EQ(formValue(request, "track_id"), "T1");
    EXPECT_EQ(redistributed->trackId, "S1");
    EXPECT_EQ(redistributed->config, (JSONObject{{"paywall", "sub"}}));
    EXPECT_EQ(client->savedSubLDTrackID(), "S1");
    const auto events = platform::services::Adjust::trackedEvents();
    // Just the sub track token is configured, so the assignment of T1 tracks no event and S1
    // tracks one.
    ASSERT_EQ(events.size(), 1u);  // no token for the track id
    EXPECT_EQ(events[0].callbackParameters(), (std::map<std::string, std::string>{{"subldtrackid", "S1"}}));

    // A refused redistribution still completes, and does so with what the successful one had
    // saved.
    service.script("/corvane/redistribute", "502");
    std::optional<CorvaneOutcome> failed;
    client->redistributeWith({}, [&](auto t, auto c) { failed = CorvaneOutcome{t, c}; });
    ASSERT_TRUE(world.runUntil([&] { return failed.has_value(); }));
    EXPECT_EQ(failed->trackId, "S1");  // the saved values
}

TEST_F(Client, AnOldUserGetsTheDefaultTrackAtOnceAndClearingMakesAFirstTimeInstallation) {
    auto client = makeClient([](auto& p) {
        p.oldUser = true;
        p.adjustLDTrackToken = "abc123";
    });
    // No update has run yet: making the client with oldUser set already stores the track id, sets
    // the session parameter and tracks the event.
    EXPECT_EQ(client->cachedTrackId(), "XFC18164");
    EXPECT_EQ(platform::services::Adjust::sessionCallbackParameters().at("ldtrackid"), "XFC18164");
    EXPECT_EQ(platform::services::Adjust::trackedEvents().size(), 1u);
    update(*client);
    // The stored id makes even the first update a list refresh, with no assignment request.
    EXPECT_EQ(count("/corvane/configs"), 1u);
    EXPECT_EQ(count("/corvane/"), 0u);

    // Clearing removes the track id, the configuration and the pending report together. The same
    // client does not apply oldUser again, so its next update asks for an assignment and gets T1.
    client->clearStorage();
    EXPECT_FALSE(client->cachedTrackId());
    EXPECT_FALSE(client->cachedConfig());
    EXPECT_FALSE(informFlag());
    const auto fresh = update(*client);
    EXPECT_EQ(count("/corvane/"), 1u);
    EXPECT_EQ(fresh.trackId, "T1");
}

}  // namespace
}  // namespace arbolt
