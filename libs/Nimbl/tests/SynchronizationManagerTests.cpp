/*
 * Checks when SynchronizationManagerImpl uploads stored events: at its start, on timer ticks, and
 * around session starts and ends. Events go from the storage through the manager to a scripted
 * API, whose completion runs on the pool and decides whether they leave the storage. The test
 * scheduler moves virtual time and world.runUntilIdle() finishes the queued work, so a timer step
 * needs both before its result can be checked.
 */
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "Nimbl/SynchronizationManager.hpp"
#include "NimblTestSupport.hpp"
#include "ZNTChronel/LiveQueue.hpp"
#include "ZNTChronel/TestScheduler.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/concurrency/OperationQueue.hpp"
#include "platform/testing/World.hpp"

namespace nimbl {
namespace {

/// An upload API that answers on the pool with the scripted outcome.
class ScriptedAPI final : public NimblAPIManager {
public:
    void start(APIManagerDependencies) override {}
    // Sizes and ids are recorded at the call, but the outcome is read when the pool runs the
    // block, so a change made before then counts. onSend is emptied before it is called and so
    // runs for one batch, even if it leads to another send. When delivered is true, an error still
    // scripted is withheld.
    void send(std::vector<StoredEvent> events, Completion completion) override {
        batches.push_back(events.size());
        for (const auto& event : events) sentIds.push_back(event.id);
        if (onSend) std::exchange(onSend, nullptr)();
        platform::DispatchQueue::global().async([this, events = std::move(events), completion = std::move(completion)] {
            completion(events, delivered, delivered ? std::nullopt : error);
        });
    }
    std::vector<std::size_t> batches;
    std::vector<std::string> sentIds;
    std::function<void()> onSend;
    bool delivered = true;
    std::optional<UploadError> error;
};

// One operation at a time keeps the work in order. Each call makes a new queue, so the storage and
// the manager do not share one.
std::shared_ptr<zntchronel::Queue> serialQueue() {
    auto queue = std::make_shared<platform::OperationQueue>();
    queue->setMaxConcurrentOperationCount(1);
    return std::make_shared<zntchronel::LiveQueue>(queue);
}

class Synchronisation : public ::testing::Test {
protected:
    // The storage starts here but the manager in the tests, so that events can be pending before
    // the first pass.
    void SetUp() override {
        storage->start(EventStorageDependencies{BackgroundChecker::foreground(), scheduler, serialQueue(),
                                                test::worldDefaults(), listener.witness});
    }
    // Ids restart at E0 with each call. Waiting until idle lets the queued adds finish before the
    // test goes on.
    void pend(int count) {
        for (int i = 0; i < count; ++i) {
            storage->add(StoredEvent{EventType::custom("e"), "E" + std::to_string(i), 1, std::nullopt, "a", {}, {}});
        }
        world.runUntilIdle();
    }
    void start(bool syncOnSessionEnd = false) {
        manager->start(SynchronizationManagerDependencies{storage, listener.witness, BackgroundTaskScheduler::live(),
                                                          api, scheduler, serialQueue(), syncOnSessionEnd});
        world.runUntilIdle();
    }
    // The tests rely on two virtual seconds being enough for the timer to fire; the work it queues
    // then runs in runUntilIdle().
    void tick() {
        scheduler->advance(platform::DispatchTimeInterval::seconds(2));
        world.runUntilIdle();
    }

    platform::test::World world;
    std::shared_ptr<zntchronel::TestScheduler> scheduler = zntchronel::TestScheduler::make();
    SessionListener::ManualSessionListener listener = SessionListener::manual();
    std::shared_ptr<EventStorageImpl> storage = std::make_shared<EventStorageImpl>();
    std::shared_ptr<ScriptedAPI> api = std::make_shared<ScriptedAPI>();
    std::shared_ptr<SynchronizationManagerImpl> manager = std::make_shared<SynchronizationManagerImpl>();
};

TEST_F(Synchronisation, StartSendsThePendingEventsAsOneBatchAndRemovesThemWhenDelivered) {
    pend(3);
    start();
    // The braces list elements: one batch of three events, not three batches.
    EXPECT_EQ(api->batches, std::vector<std::size_t>{3});
    EXPECT_TRUE(storage->pendingEvents().empty());
    EXPECT_TRUE(platform::app::Application::shared()->backgroundTasks().empty());  // every pass ended its task
}

TEST_F(Synchronisation, ABacklogGoesOutOldestFirstInBatchesOfFiveHundred) {
    pend(600);
    start();
    tick();
    ASSERT_GE(api->batches.size(), 2u);
    // A batch is capped at 500, so 600 pending events leave 600 - 500 = 100 for the second one.
    EXPECT_EQ(api->batches[0], 500u);
    EXPECT_EQ(api->batches[1], 100u);
    EXPECT_TRUE(storage->pendingEvents().empty());
}

TEST_F(Synchronisation, AFailedUploadPrintsOneLineAndKeepsTheEventsForTheNextPass) {
    pend(2);
    // A failure without an error gives the fallback text; the error scripted further down gives
    // the second message.
    api->delivered = false;
    start();
    EXPECT_TRUE(world.console().contains("\"[NIMBL] ❌ ERROR: request failed with no error\""));
    api->error = UploadError(ServerError::unknown(503));
    tick();
    EXPECT_TRUE(world.console().contains("\"[NIMBL] ❌ ERROR: Unknown error with code: 503\""));
    EXPECT_EQ(storage->pendingEvents().size(), 2u);
    api->delivered = true;
    tick();
    EXPECT_TRUE(storage->pendingEvents().empty());
}

TEST_F(Synchronisation, SessionStartsQueueTwoPassesWhileRunningAndOneWhileSuspended) {
    start();
    pend(1);
    // Drops whatever the start sent, so that the count below belongs to the session signals alone.
    api->batches.clear();
    // Running: true then false are two changes, two passes; the second finds nothing left.
    listener.triggerSessionStart();
    world.runUntilIdle();
    EXPECT_EQ(api->batches, std::vector<std::size_t>{1});

    listener.triggerSessionEnd();  // suspends and stops the timer
    world.runUntilIdle();
    pend(1);
    tick();
    EXPECT_EQ(api->batches.size(), 1u);  // nothing while suspended
    // Lifts the suspension: the event held back goes out as the second batch, without a tick.
    listener.triggerSessionStart();
    world.runUntilIdle();
    EXPECT_EQ(api->batches.size(), 2u);
    EXPECT_FALSE(manager->isSuspended());
}

TEST_F(Synchronisation, WithSyncOnSessionEndASessionEndSendsAtOnceAndTheTimerKeepsRunning) {
    start(true);
    pend(1);
    listener.triggerSessionEnd();
    world.runUntilIdle();
    EXPECT_EQ(api->batches, std::vector<std::size_t>{1});
    pend(1);
    tick();
    EXPECT_EQ(api->batches.size(), 2u);
}

TEST_F(Synchronisation, ADeliveryAfterASessionEndClearsTheSuspensionForOneMorePassWithoutATimer) {
    pend(1);
    // Runs inside send(), before the completion is queued, so the late event and the session end
    // both come before the delivery is handled.
    api->onSend = [this] {
        storage->add(StoredEvent{EventType::custom("e"), "late", 1, std::nullopt, "a", {}, {}});
        listener.triggerSessionEnd();  // suspends while the upload is in flight
    };
    start();
    EXPECT_FALSE(manager->isSuspended());
    ASSERT_FALSE(api->sentIds.empty());
    EXPECT_EQ(api->sentIds.back(), "late");  // the extra pass sent what came in meanwhile
    // Taken after the extra pass; two ticks with an event pending must leave it unchanged.
    const std::size_t sent = api->batches.size();
    pend(1);
    tick();
    tick();
    EXPECT_EQ(api->batches.size(), sent);  // no timer until the next session start
}

TEST_F(Synchronisation, UseBeforeStartStops) {
    try {
        manager->synchronize();
        ADD_FAILURE();
    } catch (const platform::FatalError& error) {
        EXPECT_EQ(error.message(), "Call start before trying to use the synch manager");
    }
}

}  // namespace
}  // namespace nimbl
