/*
 * Checks what the event manager puts into storage for each kind of tracking call. The tests run it
 * against a real event storage and a test keychain, with fixed sources for ids and time, and read
 * the result back as pending events. They cover calls before start(), the values taken from a
 * payload, the kinds of event that carry the storefront, and user data that changes between two
 * events.
 */
#include <gtest/gtest.h>

#include "Nimbl/EventManager.hpp"
#include "Nimbl/UserInfo.hpp"
#include "NimblTestSupport.hpp"
#include "ZNTChronel/LiveQueue.hpp"
#include "ZNTChronel/TestScheduler.hpp"
#include "platform/concurrency/OperationQueue.hpp"
#include "platform/testing/World.hpp"

namespace nimbl {
namespace {

using brasko::JSONValue;

// Given in lower case on purpose of comparison: uuidString() and stored ids come out in capitals,
// as the expected values below show.
const platform::UUID idA = *platform::UUID::fromString("123e4567-e89b-12d3-a456-426614174000");
const platform::UUID idB = *platform::UUID::fromString("00000000-0000-0000-0000-00000000000B");

class EventManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto operations = std::make_shared<platform::OperationQueue>();
        // Running one operation at a time keeps events in the order they were tracked, which the
        // tests rely on when they pick events by index.
        operations->setMaxConcurrentOperationCount(1);
        storage->start(EventStorageDependencies{BackgroundChecker::foreground(), zntchronel::TestScheduler::make(),
                                                std::make_shared<zntchronel::LiveQueue>(operations),
                                                test::worldDefaults(), SessionListener::manual().witness});
    }
    // Kept out of SetUp() so that a test can track before the start, or fill the keychain first.
    // Ids and times made by the manager itself are fixed to idB and 42, which tells them apart
    // from payload values. The storefront is read through a callback, so it reflects the member's
    // value at the time of the call.
    void start() {
        manager.start(EventManagerDependencies{storage, porterly, keychain, "znt-app",
                                               [] { return platform::Date::withTimeIntervalSince1970(42); },
                                               [] { return idB; }, [this] { return storefront; }});
    }
    std::vector<StoredEvent> pending() {
        // Events are stored through a queue, so pending work has to run before the storage is
        // read.
        world.runUntilIdle();
        return storage->pendingEvents();
    }

    // Declared first, so it is built before the members below and destroyed after them; the
    // keychain comes from the test world.
    platform::test::World world;
    std::shared_ptr<EventStorageImpl> storage = std::make_shared<EventStorageImpl>();
    std::shared_ptr<test::FakePorterly> porterly = std::make_shared<test::FakePorterly>();
    std::shared_ptr<storages::SecretsStorage> keychain = test::worldKeychain();
    std::optional<Storefront> storefront;
    EventManagerImpl manager;
};

TEST_F(EventManagerTest, BeforeStartNothingIsBuiltOrStored) {
    // start() is left out here, so these calls must neither store an event nor raise the fatal
    // error that currentUser() does.
    manager.trackUserAction(UserActionPayload{"tap", {}, {}, {}, idA, {}, false, idA, 1});
    manager.trackExperimentSegmentsReceived();
    manager.trackSession(SessionStartPayload{idA, 1});
    EXPECT_TRUE(pending().empty());
    EXPECT_FALSE(manager.isEnabled());
    try {
        (void)manager.currentUser();
        // Reached only if currentUser() returns normally, which would otherwise let the test pass
        // unnoticed.
        ADD_FAILURE();
    } catch (const platform::FatalError& error) {
        // Under test the fatal error arrives as an exception, so its message can be compared.
        EXPECT_EQ(error.message(), "Call start before using the event manager");
    }
}

TEST_F(EventManagerTest, AUserActionBecomesOneStoredEventWithTheCurrentUser) {
    // Written to the keychain before the manager starts, to show that the event's user comes from
    // the stored record.
    mergeUserInfo(*keychain, {{"plan", "pro"}});
    start();
    manager.trackUserAction(UserActionPayload{"tap", {}, 1.5, idB, idA, std::nullopt, false, idA, 77.25});
    const auto events = pending();
    ASSERT_EQ(events.size(), 1u);
    const auto& e = events[0];
    EXPECT_EQ(e.type.wireName(), "UserAction");
    // Id and time must come from the payload: idA and 77.25, not the manager's own idB and 42.
    EXPECT_EQ(e.id, "123E4567-E89B-12D3-A456-426614174000");
    EXPECT_EQ(e.timestamp, 77.25);
    EXPECT_EQ(e.app, "znt-app");
    EXPECT_EQ(e.requestTimestamp, std::nullopt);
    EXPECT_EQ(e.user.info, (JSONDictionary{{"plan", "pro"}}));
    EXPECT_EQ(e.user.ids, (std::map<std::string, std::string>{{"keychain_id", "KC-1"},
                                                             {"keychain_userdefaults_id", "KU-1"},
                                                             {"not_backuppable_keychain_file_id", "NB-1"},
                                                             {"userdefaults_id", "UD-1"}}));
    // idB is passed in the payload as the session id, distinct from the event's idA, so a mix-up
    // of the two would show.
    EXPECT_EQ(e.data.at("session_id"), JSONValue("00000000-0000-0000-0000-00000000000B"));
}

TEST_F(EventManagerTest, TheStorefrontGoesOnlyIntoInstallAndSessionEvents) {
    storefront = Storefront{"143441", "USA"};
    start();
    manager.trackInstall(InstallPayload{false, {}, {}, {}, {}, "1.0", {}, idA, 1});
    manager.trackSession(SessionStartPayload{idA, 2});
    manager.trackSession(SessionEndPayload{idA, false, 3, {}, idB, 4});
    manager.trackCustomEvent("buy", CustomEventPayload{{}, idA, 5, {}, {}});
    manager.trackDebugEvent(DebugEventPayload{});
    manager.trackUserInfoUpdated(UserInfoUpdatedPayload{});
    const auto events = pending();
    ASSERT_EQ(events.size(), 6u);
    for (std::size_t i = 0; i < events.size(); ++i) {
        // The first three events, in the order tracked above, are the install, the session start
        // and the session end. The custom, debug and user info events after them must lack both
        // storefront keys. The index is printed on failure to show which event is wrong.
        const bool carries = i < 3;
        EXPECT_EQ(events[i].data.contains("storefront_id"), carries) << i;
        EXPECT_EQ(events[i].data.contains("storefront_country_code"), carries) << i;
    }
    EXPECT_EQ(events[0].data.at("storefront_country_code"), JSONValue("USA"));
    // A session start takes the session's id and start time, an end its own id and end time.
    EXPECT_EQ(events[1].id, idA.uuidString());
    EXPECT_EQ(events[1].timestamp, 2);
    EXPECT_EQ(events[2].id, idB.uuidString());
    EXPECT_EQ(events[2].timestamp, 4);
    // A custom event goes out under the name its caller gave it.
    EXPECT_EQ(events[3].type.wireName(), "buy");
}

TEST_F(EventManagerTest, ExperimentSegmentEventsTakeTheirIdAndTimeFromTheManagerAndUserChangesShowNext) {
    start();
    manager.trackExperimentSegmentsReceived();
    // Changes the user between two events without telling the manager. The first event must keep
    // the empty user it was built with, and the second must show the experiment, so the user has
    // to be read anew per event.
    mergeUserInfo(*keychain, {{"experiment", JSONValue::object({{"E", 1}})}});
    manager.trackExperimentSegmentsReceived();
    const auto events = pending();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, EventType::experimentSegmentsReceived());
    // This call takes no payload, so id and time can come only from the sources passed in start():
    // idB and 42.
    EXPECT_EQ(events[0].id, idB.uuidString());
    EXPECT_EQ(events[0].timestamp, 42);
    EXPECT_TRUE(events[0].data.empty());
    EXPECT_TRUE(events[0].user.info.empty());
    EXPECT_TRUE(events[1].user.info.contains("experiment"));
}

}  // namespace
}  // namespace nimbl
