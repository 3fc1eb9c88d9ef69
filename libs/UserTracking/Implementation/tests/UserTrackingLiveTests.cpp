// The live tracking client on a device: launches, the prompt, the persisted
// state and the search-ads token.
#include <gtest/gtest.h>

#include "Nimbl/NimblRecorder.hpp"
#include "Persistence/PersistenceSettings.hpp"
#include "Persistence/StorageEncryption.hpp"
#include "Tinglet/Tinglet.hpp"
#include "UserTrackingImplementation/ASAAttribution.hpp"
#include "UserTrackingImplementation/UserTrackingLive.hpp"
#include "UserTrackingImplementation/UserTrackingStorage.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/system/AdServicesAttribution.hpp"
#include "platform/system/OperatingSystemVersion.hpp"
#include "platform/system/TrackingManager.hpp"
#include "platform/testing/World.hpp"

namespace usertracking {
namespace {

using Status = AuthorizationStatus;
using Kind = nimbl::NimblRecorder::Kind;
using platform::system::AdServicesAttribution;
using platform::system::TrackingAuthorizationStatus;
using platform::system::TrackingManager;

// This has 32 characters, the length that live() demands. launch() and stored() share it, so the
// tests read the state back with the key the client wrote it with.
const std::string kKey = "0123456789abcdef0123456789ABCDEF";

// The persisted state outlives a single client, so calling launch() several times in one test
// imitates restarts of the same installation. The recorders belong to the fixture and not to a
// client, so their counts add up across launches until a test clears them.
class UserTrackingTest : public ::testing::Test {
protected:
    /// One launch of the app: the client is built and its start work runs.
    ZNTUserTracking launch() {
        // The world is drained before the client is handed back, so a test can check reports and
        // stored state directly after launch().
        auto client = live(kKey, nimbl, tinglet::Tinglet::recording(recorder));
        world.runUntilIdle();
        return client;
    }
    // Opens the storage anew under the same key and does not ask a client, so the answer is what a
    // later launch would find. An empty optional means that nothing is stored.
    std::optional<State> stored() { return userTrackingStorage(kKey).get(); }
    // Keeps the recorded order, so a comparison checks the sequence of changes as well as their
    // number. Other user actions, such as the token report, are left out.
    std::vector<nimbl::NimblRecorder::Call> permissionChanges() {
        std::vector<nimbl::NimblRecorder::Call> out;
        for (auto& call : nimbl->calls(Kind::userAction)) {
            if (call.name == "tracking_permission_changed") out.push_back(call);
        }
        return out;
    }
    static nimbl::NimblRecorder::Call changedTo(const char* text) {
        return {Kind::userAction, "tracking_permission_changed",
                {{"tracking_authorization_status", brasko::JSONValue(text)}}};
    }
    // Matches the category at any position: "asa_attribution" finds an event categorised
    // "user_tracking", "asa_attribution", "retrieve_token". An event that carried the same
    // category twice would be listed twice.
    std::vector<tinglet::TrackedCall> callsWith(const std::string& category) {
        std::vector<tinglet::TrackedCall> out;
        for (auto& call : recorder->calls()) {
            for (auto& c : call.event.categories) {
                if (c == category) out.push_back(call);
            }
        }
        return out;
    }

    // Declared first, so it is built before the recorders and destroyed after them.
    platform::test::World world;
    std::shared_ptr<nimbl::NimblRecorder> nimbl = std::make_shared<nimbl::NimblRecorder>();
    std::shared_ptr<tinglet::TingletRecorder> recorder = std::make_shared<tinglet::TingletRecorder>();
};

TEST_F(UserTrackingTest, AnUndeterminedFirstLaunchReportsAndWritesNoStatus) {
    // A successful fetch would store the token flag and so create an entry. Making it fail leaves
    // the status as the one thing that could write state here.
    AdServicesAttribution::setAttributionError(AdServicesAttribution::networkError);
    auto client = launch();
    EXPECT_EQ(client.authorizationStatus(), Status::notDetermined);
    world.runUntilIdle();
    EXPECT_TRUE(permissionChanges().empty());
    // Looks for the raw entry without decoding it, so an entry that could not be read would be
    // noticed too.
    EXPECT_FALSE(platform::UserDefaults::standard()->object("ZNTUserTracking"));
}

TEST_F(UserTrackingTest, ADeviceWideSettingIsReportedOnceAndAChangeBetweenLaunchesOnce) {
    TrackingManager::setTrackingAuthorizationStatus(TrackingAuthorizationStatus::restricted);
    auto client = launch();
    EXPECT_EQ(permissionChanges(), std::vector{changedTo("restricted")});
    EXPECT_EQ(stored()->authorizationStatus, Status::restricted);
    // Repeated reads of an unchanged status must add no report. The launch that follows finds
    // restricted both stored and current, so the count stays at one.
    for (int i = 0; i < 3; ++i) client.authorizationStatus();
    world.runUntilIdle();
    launch();
    EXPECT_EQ(permissionChanges().size(), 1u);

    // Restricted is stored at this point. The first launch therefore sees a change and stores
    // denied, and the second compares denied with denied and stays quiet: two reports over four
    // launches.
    TrackingManager::setTrackingAuthorizationStatus(TrackingAuthorizationStatus::denied);
    launch();
    launch();
    EXPECT_EQ(permissionChanges(), (std::vector{changedTo("restricted"), changedTo("denied")}));
    EXPECT_EQ(stored()->authorizationStatus, Status::denied);

    // A status the platform adds later counts as denied: no change.
    TrackingManager::setTrackingAuthorizationStatus(static_cast<TrackingAuthorizationStatus>(4));
    EXPECT_EQ(launch().authorizationStatus(), Status::denied);
    // The status was read after launch() had drained the world, so anything that read queued has
    // to run before the count is checked.
    world.runUntilIdle();
    EXPECT_EQ(permissionChanges().size(), 2u);
}

// The start-up report must have succeeded first. Only then does the later "asa_attribution" action
// show that an authorisation sends the token although the flag is already set.
TEST_F(UserTrackingTest, AllowingTrackingInThePromptReportsAndDeliversTheTokenAgain) {
    auto client = launch();
    ASSERT_TRUE(stored()->hasReceivedASAAttributionToken);  // the start-up report
    // Drops the start-up calls, so the lists below hold just what the prompt caused.
    nimbl->clear();
    TrackingManager::scriptPromptAnswer(TrackingAuthorizationStatus::authorized);
    EXPECT_EQ(world.run(client.requestTrackingAuthorization()), Status::authorized);
    // run() waits for the answer itself; draining afterwards lets follow-up work such as the token
    // delivery finish.
    world.runUntilIdle();
    // The order is part of the check: the prompt is reported before its outcome, and the token
    // comes last.
    EXPECT_EQ(nimbl->names(Kind::userAction),
              (std::vector<std::string>{"tracking_popup_shown", "tracking_permission_changed", "asa_attribution"}));
    EXPECT_EQ(nimbl->calls(Kind::userAction)[0].parameters, nimbl::NimblDictionary{});
    // The trigger tells this delivery from the start-up one, which carries "app_start_up".
    EXPECT_EQ(nimbl->calls(Kind::userAction)[2].parameters.at("asa_attribution_trigger"),
              brasko::JSONValue("after_tracking_authorized"));
    EXPECT_EQ(stored()->authorizationStatus, Status::authorized);
}

TEST_F(UserTrackingTest, DecliningReportsWithoutATokenAndADeterminedStatusShowsNoPrompt) {
    AdServicesAttribution::setAttributionError(AdServicesAttribution::networkError);
    auto client = launch();
    // Start-up may already have asked for a token, so the count is taken after the launch. An
    // equal count later proves that declining asked for none.
    const int requestsAtStart = AdServicesAttribution::tokenRequests();
    TrackingManager::scriptPromptAnswer(TrackingAuthorizationStatus::denied);
    EXPECT_EQ(world.run(client.requestTrackingAuthorization()), Status::denied);
    world.runUntilIdle();
    EXPECT_EQ(nimbl->names(Kind::userAction),
              (std::vector<std::string>{"tracking_popup_shown", "tracking_permission_changed"}));
    EXPECT_EQ(AdServicesAttribution::tokenRequests(), requestsAtStart);

    // The status is now determined, so a second request returns the earlier answer. The prompt
    // count of 1 comes from the first request, and the cleared recorder stays empty for every kind
    // of call.
    nimbl->clear();
    EXPECT_EQ(world.run(client.requestTrackingAuthorization()), Status::denied);
    EXPECT_EQ(TrackingManager::promptsShown(), 1);
    EXPECT_TRUE(nimbl->calls().empty());
}

// Three launches of one installation: a failed fetch, a first success, and a later launch with a
// different token.
TEST_F(UserTrackingTest, TheSearchAdsTokenIsReportedAtStartOncePerInstallation) {
    AdServicesAttribution::setAttributionError(AdServicesAttribution::networkError);
    launch();
    EXPECT_TRUE(nimbl->calls().empty());  // only the failed operation
    const auto failed = callsWith("asa_attribution");
    // Stops the test here if the count differs, because the next lines index both entries.
    ASSERT_EQ(failed.size(), 2u);
    EXPECT_EQ(failed[0].kind, tinglet::TrackedCall::Kind::started);
    EXPECT_EQ(failed[1].kind, tinglet::TrackedCall::Kind::failed);
    EXPECT_EQ(failed[1].event.categories,
              (std::vector<std::string>{"user_tracking", "asa_attribution", "retrieve_token"}));
    // A failed fetch leaves the flag unset and unstored, which is why the next launch still makes
    // the full report.
    EXPECT_FALSE(stored());

    AdServicesAttribution::setAttributionError(0);
    AdServicesAttribution::setAttributionToken("TOKEN-1");
    launch();
    // Compares the whole record, so kinds, order and parameters all count. No clearing is needed
    // before it, since the failed launch recorded nothing here.
    EXPECT_EQ(nimbl->calls(), (std::vector<nimbl::NimblRecorder::Call>{
                                  {Kind::technicalEvents, "asa_attribution", {}},
                                  {Kind::userInfo, "", {{"asa_attribution_token", brasko::JSONValue("TOKEN-1")}}},
                                  {Kind::userAction, "asa_attribution",
                                   {{"asa_attribution_token", brasko::JSONValue("TOKEN-1")},
                                    {"asa_attribution_trigger", brasko::JSONValue("app_start_up")}}},
                              }));
    EXPECT_TRUE(stored()->hasReceivedASAAttributionToken);

    // Once per installation holds for the user action only. The token is still fetched at each
    // start, and the user info receives the new value, TOKEN-2.
    nimbl->clear();
    AdServicesAttribution::setAttributionToken("TOKEN-2");
    launch();
    EXPECT_EQ(nimbl->names(Kind::userAction), std::vector<std::string>{});
    EXPECT_EQ(nimbl->calls(Kind::userInfo).at(0).parameters.at("asa_attribution_token"), brasko::JSONValue("TOKEN-2"));
}

TEST_F(UserTrackingTest, OlderSystemsAnswerAuthorisedOrFetchNoToken) {
    platform::system::setOperatingSystemVersion("13.7");
    auto old = launch();
    EXPECT_EQ(old.authorizationStatus(), Status::authorized);
    EXPECT_EQ(world.run(old.requestTrackingAuthorization()), Status::authorized);
    world.runUntilIdle();
    EXPECT_EQ(TrackingManager::promptsShown(), 0);
    EXPECT_TRUE(nimbl->calls().empty());
    // The authorised answer of the older system is not persisted, so the 14.2 launch below starts
    // from the default state and reports denied as a change.
    EXPECT_FALSE(stored());

    platform::system::setOperatingSystemVersion("14.2");
    TrackingManager::setTrackingAuthorizationStatus(TrackingAuthorizationStatus::denied);
    launch();
    EXPECT_EQ(permissionChanges(), std::vector{changedTo("denied")});
    // The request count covers both launches of this test, so neither version asked for a token.
    EXPECT_EQ(AdServicesAttribution::tokenRequests(), 0);
    EXPECT_FALSE(stored()->hasReceivedASAAttributionToken);
}

TEST_F(UserTrackingTest, TheStateIsEncryptedAndUnreadableStateGivesTheDefaultWithOneReport) {
    TrackingManager::setTrackingAuthorizationStatus(TrackingAuthorizationStatus::denied);
    launch();
    const auto bytes = platform::UserDefaults::standard()->data("ZNTUserTracking");
    ASSERT_TRUE(bytes);
    const std::string text(bytes->bytes().begin(), bytes->bytes().end());
    // A member name of the coded state would show up in plain JSON, so its absence shows that the
    // stored bytes are not readable text.
    EXPECT_EQ(text.find("authorizationStatus"), std::string::npos);
    EXPECT_EQ(stored(), (State{Status::denied, true}));

    // Bytes that decrypt but are no state.
    const auto garbage = persistence::StorageEncryption::encrypt(
        platform::Data::fromString(R"({"authorizationStatus":7})"), platform::Data::fromString(kKey),
        persistence::PersistenceSettings::current().initializationVector, cryptalis::Encryption::Algorithm::AES256);
    // Encrypted with the key that launch() uses, so decryption succeeds and decoding is what
    // fails: the status must be an object with one case member, and here it is the number 7.
    platform::UserDefaults::standard()->set(platform::PropertyList(*garbage), "ZNTUserTracking");
    std::vector<std::string> lines;
    setUserTrackingLogger(brasko::Logger(
        [&](std::string_view message, const std::optional<std::string>&, brasko::OSLogType, std::string_view,
            std::string_view, std::int64_t) { lines.emplace_back(message); },
        [](brasko::LogLevel) {}));
    // Both recorders still hold the first launch; clearing them ties the counts below to the
    // launch that meets the unreadable state.
    recorder->clear();
    nimbl->clear();
    launch();
    const auto reads = callsWith("read_state");
    // The token fetch records a started and a failed event, but a failed read leaves a single one.
    // The assertion also guards the indexing below.
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].event.categories, (std::vector<std::string>{"user_tracking", "persistence", "read_state"}));
    EXPECT_EQ(reads[0].event.severity, tinglet::DebugEvent::Severity::error);
    EXPECT_EQ(reads[0].event.description, "Failed to read the persisted state");
    EXPECT_EQ(reads[0].event.errorCode, "4864");
    EXPECT_TRUE(reads[0].event.info.contains("error"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("Failed to read the persisted state: ")) << lines[0];
    // The default state: the denied status is a change again, and the token is reported again.
    EXPECT_EQ(permissionChanges(), std::vector{changedTo("denied")});
    // The launch has replaced the unreadable bytes with a state that decodes again.
    EXPECT_EQ(stored(), (State{Status::denied, true}));
}

TEST_F(UserTrackingTest, StateThatDoesNotDecryptReadsAsNothingStored) {
    TrackingManager::setTrackingAuthorizationStatus(TrackingAuthorizationStatus::restricted);
    launch();
    recorder->clear();
    // Built directly because launch() always uses kKey. This key is also 32 characters long, so
    // construction succeeds and only the decryption differs.
    auto other = live("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", nimbl, tinglet::Tinglet::recording(recorder));
    world.runUntilIdle();
    EXPECT_TRUE(callsWith("read_state").empty());  // silently the default state
    // The nimbl recorder was not cleared, so the two changes are one from each client.
    EXPECT_EQ(permissionChanges().size(), 2u);      // so the status is a change again
}

TEST_F(UserTrackingTest, APersistenceKeyOfAnotherLengthStopsAtConstruction) {
    // Caught by hand and not with EXPECT_THROW, because the message is checked as well as the
    // type.
    try {
        live("short key", nimbl, tinglet::Tinglet::noop());
        FAIL() << "no stop";
    } catch (const platform::FatalError& error) {
        EXPECT_NE(std::string(error.what()).find("32 bytes"), std::string::npos) << error.what();
    }
    // The same call with a full-length key passes, which pins the stop on the key's length.
    EXPECT_NO_THROW(live(kKey, nimbl, tinglet::Tinglet::noop()));
}

TEST_F(UserTrackingTest, OverlappingTokenRunsMayBothReportButMarkTheFlagOnce) {
    auto storage = userTrackingStorage(kKey);
    // Wired by hand and not through live(), so that the test itself decides when the two token
    // runs start.
    auto manager = std::make_shared<StateManager>(nimbl, tinglet::Tinglet::noop(), storage, State{});
    auto attribution = ASAAttribution::live([]() -> platform::Task<ASAAttribution::Token> { co_return ASAAttribution::Token{"T"}; },
                                            nimbl, tinglet::Tinglet::noop(), manager);
    // Both runs are started before the world is drained, so the first need not have set the flag
    // when the second begins. The lambdas refer to attribution by reference, so the draining must
    // happen while it is in scope.
    auto first = platform::startTask([&] { return attribution.updateAndTrackToken(ASAAttribution::Trigger::appStartUp); });
    auto second = platform::startTask(
        [&] { return attribution.updateAndTrackToken(ASAAttribution::Trigger::afterTrackingAuthorized); });
    world.runUntilIdle();
    // One action for each trigger: overlapping runs are not merged into one report.
    EXPECT_EQ(nimbl->names(Kind::userAction).size(), 2u);
    EXPECT_TRUE(world.run(manager->state()).hasReceivedASAAttributionToken);
}

}  // namespace
}  // namespace usertracking
