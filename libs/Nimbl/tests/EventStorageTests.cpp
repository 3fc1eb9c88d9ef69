/*
 * Drives EventStorageImpl through its public calls and compares two views of its list: the one in
 * memory, from pendingEvents, and the one in user defaults, read by persisted. Queued work is
 * drained with world.runUntilIdle, while the storage's timer moves only when a test advances the
 * scheduler, so the usual order is act, drain, then check. Saves are expected on a ten-second
 * tick, on an add in the background and on a session end.
 */
#include <gtest/gtest.h>

#include "Nimbl/EventStorage.hpp"
#include "NimblTestSupport.hpp"
#include "ZNTChronel/LiveQueue.hpp"
#include "ZNTChronel/TestScheduler.hpp"
#include "platform/concurrency/OperationQueue.hpp"
#include "platform/testing/World.hpp"

namespace nimbl {
namespace {

StoredEvent event(std::string id) {
    return StoredEvent{EventType::custom("tap"), std::move(id), 1, std::nullopt, "znt", {}, {}};
}

std::vector<std::string> ids(const std::vector<StoredEvent>& events) {
    std::vector<std::string> out;
    for (const auto& e : events) out.push_back(e.id);
    return out;
}

class PendingEvents : public ::testing::Test {
protected:
    void start() {
        auto operations = std::make_shared<platform::OperationQueue>();
        // One operation at a time, so adds, removals and saves queued by a test run one after
        // another.
        operations->setMaxConcurrentOperationCount(1);
        // The checker reads the member when asked, so a test can switch to the background after
        // start.
        storage->start(EventStorageDependencies{BackgroundChecker{[this] { return background; }}, scheduler,
                                                std::make_shared<zntchronel::LiveQueue>(operations), defaults,
                                                listener.witness});
    }
    /// What user defaults hold now, read as a new storage would.
    std::optional<std::vector<StoredEvent>> persisted() const {
        return defaults->get(EventStorageImpl::storageKey(), platform::JSONDecoder{});
    }

    // Constructed first and destroyed last, as members go in declaration order and the ones below
    // are built while the world exists.
    platform::test::World world;
    std::shared_ptr<storages::KVStorage> defaults = test::worldDefaults();
    std::shared_ptr<zntchronel::TestScheduler> scheduler = zntchronel::TestScheduler::make();
    SessionListener::ManualSessionListener listener = SessionListener::manual();
    bool background = false;
    std::shared_ptr<EventStorageImpl> storage = std::make_shared<EventStorageImpl>();
};

TEST_F(PendingEvents, AForegroundAddIsVisibleAtOnceAndPersistedOnTheTenSecondTick) {
    start();
    storage->add(event("a"));
    world.runUntilIdle();
    EXPECT_EQ(ids(storage->pendingEvents()), std::vector<std::string>{"a"});
    EXPECT_TRUE(storage->isDirty());
    EXPECT_EQ(persisted(), std::nullopt);

    // One millisecond short of ten seconds nothing is written; the next millisecond completes
    // 10000 and triggers the save.
    scheduler->advance(platform::DispatchTimeInterval::milliseconds(9999));
    world.runUntilIdle();
    EXPECT_EQ(persisted(), std::nullopt);
    scheduler->advance(platform::DispatchTimeInterval::milliseconds(1));
    world.runUntilIdle();
    ASSERT_TRUE(persisted());
    EXPECT_EQ(ids(*persisted()), std::vector<std::string>{"a"});
    EXPECT_FALSE(storage->isDirty());
}

TEST_F(PendingEvents, ABackgroundAddIsPersistedByTheAddItself) {
    start();
    background = true;
    storage->add(event("a"));
    // The scheduler is not advanced in this test, so the save cannot come from the tick.
    world.runUntilIdle();
    ASSERT_TRUE(persisted());
    EXPECT_EQ(ids(*persisted()), std::vector<std::string>{"a"});
    EXPECT_FALSE(storage->isDirty());
}

TEST_F(PendingEvents, ASessionEndSavesEvenACleanListAndACleanTickQueuesNothing) {
    start();
    listener.triggerSessionEnd();
    world.runUntilIdle();
    ASSERT_TRUE(persisted());  // an empty array was written
    EXPECT_TRUE(persisted()->empty());

    // With the stored value gone, a tick that wrote anything would bring the key back; the list is
    // clean, so it stays absent.
    defaults->remove(EventStorageImpl::storageKey());
    scheduler->advance(platform::DispatchTimeInterval::seconds(10));
    world.runUntilIdle();
    EXPECT_EQ(persisted(), std::nullopt);

    storage->add(event("b"));
    world.runUntilIdle();
    listener.triggerSessionEnd();
    world.runUntilIdle();
    EXPECT_EQ(ids(*persisted()), std::vector<std::string>{"b"});
}

TEST_F(PendingEvents, AStartReadsTheStoredListBackAndAnUndecodableValueGivesAnEmptyList) {
    defaults->setEncoded(std::vector<StoredEvent>{event("x"), event("y")}, EventStorageImpl::storageKey(),
                         platform::JSONEncoder{});
    start();
    // Read without draining the queue, so start itself must have loaded the list.
    EXPECT_EQ(ids(storage->pendingEvents()), (std::vector<std::string>{"x", "y"}));
    EXPECT_FALSE(storage->isDirty());

    // An array whose element has an id but lacks the other keys, so decoding the list fails as a
    // whole.
    defaults->set(platform::PropertyList(platform::Data::fromString(R"([{"id":"no type"}])")),
                  EventStorageImpl::storageKey());
    auto fresh = std::make_shared<EventStorageImpl>();
    fresh->start(EventStorageDependencies{BackgroundChecker::foreground(), scheduler,
                                          std::make_shared<zntchronel::LiveQueue>(platform::OperationQueue::main()),
                                          defaults, listener.witness});
    EXPECT_TRUE(fresh->pendingEvents().empty());
}

TEST_F(PendingEvents, RemovalKeepsTheOrderOfTheRestAndUnknownIdsStillMarkTheListDirty) {
    start();
    for (const char* id : {"a", "b", "c"}) storage->add(event(id));
    world.runUntilIdle();
    scheduler->advance(platform::DispatchTimeInterval::seconds(10));
    world.runUntilIdle();
    ASSERT_FALSE(storage->isDirty());

    // No event has this id, so the list stays the same, yet the call alone sets the flag.
    storage->removeEvents({"zzz"});
    world.runUntilIdle();
    EXPECT_TRUE(storage->isDirty());
    storage->removeEvents({"b"});
    world.runUntilIdle();
    EXPECT_EQ(ids(storage->pendingEvents()), (std::vector<std::string>{"a", "c"}));
}

TEST_F(PendingEvents, ASessionStartWhileTheTimerRunsStartsNoSecondTimer) {
    start();
    // Counted after start, when the timer is already running; the session start must leave the
    // number unchanged.
    const std::size_t timers = scheduler->scheduled().size();
    listener.triggerSessionStart();
    EXPECT_EQ(scheduler->scheduled().size(), timers);
}

TEST_F(PendingEvents, UseBeforeStartStopsWithTheFixedMessage) {
    try {
        storage->add(event("a"));
        ADD_FAILURE();
    } catch (const platform::FatalError& error) {
        EXPECT_EQ(error.message(), "Call start before using the EventStorage");
    }
    // Unlike add, reading before start does not stop: it gives an empty list, and the refused
    // event is not in it.
    EXPECT_TRUE(storage->pendingEvents().empty());
}

}  // namespace
}  // namespace nimbl
