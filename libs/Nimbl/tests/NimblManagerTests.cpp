/*
 * Drives the facade NimblManagerImpl inside a simulated world and compares the events it stores.
 * The fixture builds dependencies whose default address is a local port where no service is
 * expected, so events stay pending and can be read from eventStorage once the world is idle.
 * Replacements in the dependencies are made before start receives them; tracking calls made before
 * start are dropped. One test swaps in the sandbox service and follows an event through upload
 * into its database. The last test covers the unimplemented and no-op doubles and needs no world.
 */
#include <gtest/gtest.h>

#include "Nimbl/NimblDoubles.hpp"
#include "Nimbl/NimblManagerImpl.hpp"
#include "Nimbl/UserInfo.hpp"
#include "NimblTestSupport.hpp"
#include "SandboxTestSupport.hpp"
#include "ZNTChronel/TestScheduler.hpp"
#include "platform/app/Application.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/JSONDecoder.hpp"

namespace nimbl {
namespace {

using brasko::JSONValue;

/// A keychain whose writes are taken and forgotten.
class ForgetfulKeychain final : public storages::SecretsStorage {
public:
    ForgetfulKeychain() : SecretsStorage("com.quorvo.forgetful") {}
    // Returns 0, the success status, although nothing is kept. A caller cannot learn of the loss
    // from the result, only by reading the value back.
    OSStatus setData(const platform::Data&, const storages::SecretsStorageKey<platform::Data>&) override { return 0; }
};

class Facade : public ::testing::Test {
protected:
    // Each call builds a new object, but all of them share the fixture's identifiers and
    // scheduler, so a second start meets the same client. Both endpoints get the same address,
    // which makes the build environment irrelevant to where events go. The live session listener
    // on the default notification center is what lets Application calls end a session.
    std::shared_ptr<NimblDependencies> dependencies(std::string baseURL = "https://127.0.0.1:1/v4/events") {
        auto bundle = std::make_shared<xbundle::XBundle>(std::make_shared<platform::Bundle>(
            std::filesystem::path("/nonexistent/App.app"),
            platform::PropertyList::Dictionary{{"CFBundleIdentifier", "com.quorvo.tests"},
                                               {"CFBundleShortVersionString", "1.2"},
                                               {"CFBundleVersion", "34"}}));
        bundle->setEnvironment(xbundle::XBundle::Environment::debug);
        auto deps = std::make_shared<NimblDependencies>(
            bundle, false, porterly, NimblEndpoints{*platform::URL::make(baseURL), *platform::URL::make(baseURL)},
            SessionListener::live(platform::NotificationCenter::defaultCenter()),
            BackgroundChecker{[this] { return background; }}, BackgroundTaskScheduler::live(), "znt-app",
            "nimbl-sandbox-key", tinglet::Tinglet::noop(), [] { return std::optional<Storefront>(); }, false);
        // The constructor does not take a scheduler, so the field is replaced here, before any
        // test passes the object to start. From then on its time moves when a test advances it.
        deps->scheduler = scheduler;
        return deps;
    }
    // Tracking leaves work on queues, so the world must run until idle before the storage is read;
    // otherwise recent events could be missing. Callers start the facade first.
    std::vector<StoredEvent> pending() {
        world.runUntilIdle();
        return nimbl->eventStorage->pendingEvents();
    }
    // Keeps the storage order, so an index into the result follows the order in which events of
    // that type were stored.
    std::vector<StoredEvent> pendingOf(const EventType& type) {
        std::vector<StoredEvent> out;
        for (auto& e : pending()) {
            if (e.type == type) out.push_back(e);
        }
        return out;
    }

    // Declared first so that it is built before the other members and destroyed after them; they
    // may use the world during their whole life.
    platform::test::World world;
    std::shared_ptr<test::FakePorterly> porterly = std::make_shared<test::FakePorterly>();
    std::shared_ptr<zntchronel::TestScheduler> scheduler = zntchronel::TestScheduler::make();
    // Read through the checker's captured this at the moment of asking, so a test can flip it
    // after start.
    bool background = false;
    std::shared_ptr<NimblManagerImpl> nimbl = std::make_shared<NimblManagerImpl>();
};

TEST_F(Facade, StartWritesTheStandardPropertiesAndTheInstallEventPrecedesTheFirstSession) {
    // The profile, the seeded user info and the locale must all be in place before start, which
    // writes the standard properties from them.
    world.updateProfile([](platform::DeviceProfile& p) {
        p.modelIdentifier = "iPhone14,2";
        p.preferredLanguages = {"de-DE", "en-US"};
    });
    // Both seeded keys are treated differently by start: is_frozen_app stays present with a null
    // value, device_name disappears altogether.
    mergeUserInfo(*test::worldKeychain(), {{"is_frozen_app", true}, {"device_name", "Ann"}});
    auto deps = dependencies();
    deps->locale = platform::Locale("de_DE");
    nimbl->start(deps);
    const auto events = pending();
    // More events may follow; only the order of the first three is fixed. The user info update
    // leads so that the install event can carry the new properties.
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events[0].type, EventType::userInfoUpdated());
    EXPECT_EQ(events[1].type, EventType::install());
    EXPECT_EQ(events[2].type, EventType::session());
    const auto& info = events[1].user.info;  // the install event already carries them
    EXPECT_EQ(info.at("app_version"), JSONValue("1.2"));
    EXPECT_EQ(info.at("bundle_version"), JSONValue("34"));
    EXPECT_EQ(info.at("country"), JSONValue("DE"));
    EXPECT_EQ(info.at("app_language"), JSONValue("de"));
    EXPECT_EQ(info.at("locale"), JSONValue("de_DE"));
    // at() would throw for an absent key, so this proves the key exists and holds null, unlike
    // device_name below.
    EXPECT_TRUE(info.at("is_frozen_app").isNull());
    EXPECT_FALSE(info.contains("device_name"));
    const auto& device = *info.at("device").objectValue();
    EXPECT_EQ(device.at("platform"), JSONValue("iPhone14,2"));
    EXPECT_EQ(device.at("language"), JSONValue("de-DE"));
    EXPECT_EQ(device.at("all_languages"), JSONValue::array({"de-DE", "en-US"}));
    EXPECT_EQ(info.at("timezone").objectValue()->at("name"), JSONValue("UTC"));
    EXPECT_NE(nimbl->currentProcessId(), platform::UUID::zero());
}

TEST_F(Facade, UserInfoChangesFollowTheKeysOfTheUpdate) {
    const auto object = [](JSONValue::Object o) { return JSONValue::object(std::move(o)); };
    // The function compares before with after, but looks only at keys named in update. A changed
    // value is an updated key; a key of the update that after does not hold is a lost key.
    struct Case {
        const char* name;
        JSONDictionary before, after, update;
        std::vector<std::string> updated, lost;
    };
    // In the nested case language goes from en to de while type stays T, so the result is the path
    // device.language and not device. When a text turns into an object there are no common inner
    // keys to compare, so the whole key device is reported. In the lost case update names c but
    // after is empty, which gives lost c and no updated key. An unchanged value yields two empty
    // lists.
    const Case cases[] = {
        {"unchanged", {{"a", 1}}, {{"a", 1}}, {{"a", 1}}, {}, {}},
        {"changed", {{"a", 1}}, {{"a", 2}}, {{"a", 2}}, {"a"}, {}},
        {"added", {}, {{"b", 1}}, {{"b", 1}}, {"b"}, {}},
        {"nested: only the changed path",
         {{"device", object({{"language", "en"}, {"type", "T"}})}},
         {{"device", object({{"language", "de"}, {"type", "T"}})}},
         {{"device", object({{"language", "de"}, {"type", "T"}})}},
         {"device.language"},
         {}},
        {"string to object", {{"device", "x"}}, {{"device", object({{"type", "T"}})}}, {{"device", object({{"type", "T"}})}},
         {"device"}, {}},
        {"lost", {}, {}, {{"c", 1}}, {}, {"c"}},
    };
    for (const auto& c : cases) {
        const auto changes = NimblManagerImpl::userInfoChanges(c.before, c.after, c.update);
        EXPECT_EQ(changes.updatedKeys, c.updated) << c.name;
        EXPECT_EQ(changes.lostKeys, c.lost) << c.name;
    }
}

TEST_F(Facade, AnUpdateTheKeychainLosesIsReportedAfterItsChangeEvent) {
    auto deps = dependencies();
    // Must replace the storage before start. Writes then report success, yet the value is absent
    // when it is read back.
    deps->secretsStorage = std::make_shared<ForgetfulKeychain>();
    nimbl->start(deps);
    // The events that start produces are counted first, and the count serves as the index of the
    // next event.
    const std::size_t before = pending().size();
    nimbl->addUserInfo("c", 1);
    const auto events = pending();
    // One lost key costs two events: the change event first, then the debug event that reports the
    // loss.
    ASSERT_EQ(events.size(), before + 2);
    EXPECT_EQ(events[before].type, EventType::userInfoUpdated());
    EXPECT_EQ(events[before].data.at("lost_keys"), JSONValue::array({"c"}));
    // Key c is absent both before and after the write, so it counts as lost and not as updated.
    EXPECT_EQ(events[before].data.at("updated_keys"), JSONValue::array({}));
    EXPECT_EQ(events[before + 1].type, EventType::debugEvent());
    EXPECT_EQ(events[before + 1].data.at("message"), JSONValue("UserInfoUpdated_LostKeys"));
    EXPECT_EQ(events[before + 1].data.at("category"), JSONValue("nimbl_automatic"));
    EXPECT_EQ(events[before + 1].data.at("info"), JSONValue::object({{"lost_keys", JSONValue::array({"c"})}}));
    EXPECT_EQ(events[before + 1].data.at("line"), JSONValue(846));
}

TEST_F(Facade, ActionsFollowConsentAndTheForegroundWhileCustomEventsNeedTheForeground) {
    nimbl->start(dependencies());
    nimbl->setAnalyticsTrackingConsent(false);
    nimbl->setProfilingTrackingConsent(false);
    // Without consent the tap is dropped, while first_party_analytics_disabled passes. The custom
    // event is stored too, since consent does not hold it back.
    nimbl->trackUserAction("tap", {});
    nimbl->trackUserAction("first_party_analytics_disabled", {});
    nimbl->trackCustomEvent("tap", {{"n", 1}});
    auto actions = pendingOf(EventType::userAction());
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].data.at("action_kind"), JSONValue("first_party_analytics_disabled"));
    EXPECT_EQ(actions[0].data.at("session_id"), JSONValue(nimbl->currentSessionId().uuidString()));
    EXPECT_EQ(pendingOf(EventType::custom("tap")).size(), 1u);

    nimbl->setAnalyticsTrackingConsent(true);
    // Has to be read before the application goes to the background, because the session ends there
    // and its id is needed for the comparison below.
    const auto foreground = nimbl->currentSessionId();
    // Two separate inputs: the flag answers the background checker, and enterBackground ends the
    // session through the listener. Setting just one would leave the facade with a contradictory
    // state.
    background = true;
    platform::app::Application::shared()->enterBackground();  // the session ends
    nimbl->trackUserAction("tap", {});
    nimbl->trackCustomEvent("tap", {});
    actions = pendingOf(EventType::userAction());
    // The action stored earlier plus the new tap. The tap dropped without consent is not made up
    // for when consent returns.
    ASSERT_EQ(actions.size(), 2u);
    // Outside a session the session fields are present but null, and the link to the ended session
    // is kept in last_foreground_session_id.
    EXPECT_TRUE(actions[1].data.at("session_id").isNull());
    EXPECT_TRUE(actions[1].data.at("seconds_from_session_start").isNull());
    EXPECT_EQ(actions[1].data.at("last_foreground_session_id"), JSONValue(foreground.uuidString()));
    EXPECT_EQ(actions[1].data.at("is_background_event"), JSONValue(true));
    EXPECT_EQ(pendingOf(EventType::custom("tap")).size(), 1u);  // dropped in the background
}

TEST_F(Facade, ExperimentSegmentsReplaceTheWholeEntryAndLogsKeepTheirFixedFields) {
    nimbl->start(dependencies());
    // The second call replaces the entry, so E0 is gone and only E1 remains, yet both calls leave
    // an event of their own.
    nimbl->trackExperimentSegmentsReceived({{"E0", 1}});
    nimbl->trackExperimentSegmentsReceived({{"E1", 2}});
    EXPECT_EQ(userInfo(*test::worldKeychain()).data.at("experiment"), JSONValue::object({{"E1", 2}}));
    EXPECT_EQ(pendingOf(EventType::experimentSegmentsReceived()).size(), 2u);
    const NimblDictionary info = nimbl->userInfoNimblValue();
    // Points into info, which therefore has to stay alive while the pointer is used.
    const auto* experiment = info.at("experiment").get_if<NimblDictionary>();
    ASSERT_NE(experiment, nullptr);
    EXPECT_EQ(experiment->size(), 1u);

    nimbl->trackLog("N", Severity::error, {{"k", "v"}});
    const auto logs = pendingOf(EventType::debugEvent());
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].data.at("message"), JSONValue("N"));
    EXPECT_EQ(logs[0].data.at("category"), JSONValue("track_log_legacy"));
    EXPECT_EQ(logs[0].data.at("function"), JSONValue("trackLog(name:severity:data:)"));
    EXPECT_EQ(logs[0].data.at("line"), JSONValue(594));
    EXPECT_EQ(logs[0].data.at("severity"), JSONValue("Error"));

    // Session data merges by key, unlike the experiment entry: a becomes 1, b is added as 2, then
    // a is overwritten with 3 and b survives.
    nimbl->updateSessionData({{"a", 1}});
    nimbl->addSessionData("b", 2);
    nimbl->updateSessionData({{"a", 3}});
    EXPECT_EQ(jsonValues(nimbl->sessionDataNimblValue()), (JSONDictionary{{"a", 3}, {"b", 2}}));
}

TEST_F(Facade, BeforeStartTrackingDoesNothingAndReadersStop) {
    // None of these calls may throw without dependencies; they return with nothing recorded. The
    // readers below have no value to return and raise FatalError instead.
    nimbl->trackUserAction("tap", {});
    nimbl->addSessionData("a", 1);
    nimbl->trackCustomEvent("x", {});
    // Written out with try and catch because the message is compared too; ADD_FAILURE is reached
    // only when nothing was thrown.
    try {
        (void)nimbl->userInfoNimblValue();
        ADD_FAILURE();
    } catch (const platform::FatalError& error) {
        EXPECT_EQ(error.message(), "Call start before using Nimbl");
    }
    try {
        (void)nimbl->currentProcessId();
        ADD_FAILURE();
    } catch (const platform::FatalError& error) {
        EXPECT_EQ(error.message(), "Trying to access UUID before setting it.");
    }
    nimbl->start(dependencies());
    world.runUntilIdle();
    const auto first = nimbl->currentProcessId();
    // Starting again on the same facade is allowed and replaces the process id.
    nimbl->start(dependencies());
    world.runUntilIdle();
    EXPECT_NE(nimbl->currentProcessId(), first);
}

TEST_F(Facade, TrackedEventsReachTheSandboxEndToEnd) {
    test::TrustedEventsSandbox service(world);
    auto deps = dependencies(service.url());
    // The upload needs a working URL session, set before start like the other replacements.
    deps->urlSession = platform::net::URLSession::shared();
    nimbl->start(deps);
    nimbl->trackUserAction("record_tapped", {{"source", "main"}});
    // Order matters: the events must be stored first, then the scheduler's clock moves two seconds
    // so that delayed work runs, and then the world runs until the storage has been emptied by the
    // upload.
    world.runUntilIdle();
    scheduler->advance(platform::DispatchTimeInterval::seconds(2));
    world.runUntil([&] { return nimbl->eventStorage->pendingEvents().empty(); });
    EXPECT_TRUE(nimbl->eventStorage->pendingEvents().empty());
    const auto row = service.sandbox->database().queryOne(
        "SELECT event, client_id FROM nimbl_events WHERE type = 'UserAction'");
    ASSERT_TRUE(row);
    // UD-1 is the user defaults identifier of FakePorterly, so the service files events under that
    // id and not under the keychain one.
    EXPECT_EQ(quorvo::sandbox::Database::text((*row)[1]), "UD-1");
    // The column holds the event as JSON text; decoding it into StoredEvent shows that what was
    // sent can be read back with its fields intact.
    const auto stored = platform::JSONDecoder{}.decode<StoredEvent>(quorvo::sandbox::Database::text((*row)[0]));
    EXPECT_EQ(stored.data.at("action_kind"), JSONValue("record_tapped"));
    EXPECT_EQ(stored.data.at("action_info"), JSONValue::object({{"source", "main"}}));
    EXPECT_TRUE(stored.requestTimestamp.has_value());
    EXPECT_GE(service.storedEvents(), 4);  // user info, install, session start and the action
}

TEST(NimblDoubles, UnimplementedMembersReportAndAnswersGivenByTheTestDoNot) {
    std::vector<std::string> reports;
    // The reporter is shared by all unimplemented doubles and holds a reference to the local
    // reports. It collects messages in place of failing the test, and must be reset before this
    // function returns.
    setTestFailureReporter([&](const std::string& message) { reports.push_back(message); });
    NimblUnimplemented nimbl;
    // The call reports itself but still has to return something, so it gives the fixed placeholder
    // id.
    EXPECT_EQ(nimbl.currentSessionId(), placeholderIdentifier());
    EXPECT_EQ(placeholderIdentifier().uuidString(), "123E4567-E89B-12D3-A456-426614174000");
    nimbl.trackUserAction("tap", {});
    nimbl.trackDebugEvent(Severity::debug, "m", "c", std::nullopt, std::nullopt, {}, "f", "fn", 1);
    EXPECT_EQ(reports, (std::vector<std::string>{"NimblUnimplemented.currentSessionId is not implemented",
                                                 "NimblUnimplemented.trackUserAction is not implemented",
                                                 "NimblUnimplemented.trackDebugEvent is not implemented"}));
    reports.clear();
    // Giving an answer, as a value here or as a closure below, silences the report for that
    // member; reports therefore stays empty.
    nimbl.setKeychainId("KC");
    std::optional<std::string> typeSeen;
    nimbl._trackDebugEvent = [&](Severity, const std::string&, const std::string&, const std::optional<std::string>&,
                                 const std::optional<std::string>&, const std::optional<std::string>& type,
                                 const std::optional<std::string>&, const NimblDictionary&, const std::string&,
                                 const std::string&, std::uint64_t) { typeSeen = type; };
    EXPECT_EQ(nimbl.keychainId(), "KC");
    nimbl.trackDebugEvent(Severity::debug, "m", "c", std::nullopt, std::nullopt, {}, "f", "fn", 1);
    EXPECT_EQ(typeSeen, "");  // the short form forwards an empty type
    EXPECT_TRUE(reports.empty());
    setTestFailureReporter(nullptr);

    NimblNoop noop;
    noop.trackUserAction("tap", {});
    EXPECT_FALSE(noop.installedBeforeNimbl());
    EXPECT_EQ(noop.currentProcessId(), placeholderIdentifier());
    EXPECT_NE(dynamic_cast<NimblNoop*>(NimblKey::previewValue().get()), nullptr);
    EXPECT_NE(dynamic_cast<NimblUnimplemented*>(NimblKey::testValue().get()), nullptr);
}

}  // namespace
}  // namespace nimbl
