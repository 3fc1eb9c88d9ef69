/*
 * Exercises LiveScheduler and LiveQueue on the platform's own dispatch and operation queues. Each
 * test creates a World first, then submits work, which stays pending until runUntilIdle or advance
 * drives it. The submitted closures write to locals of the test, and the assertions compare the
 * order, times and number of runs.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "ZNTChronel/LiveQueue.hpp"
#include "ZNTChronel/LiveScheduler.hpp"
#include "platform/concurrency/BlockOperation.hpp"
#include "platform/concurrency/Clock.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/testing/World.hpp"

namespace zntchronel {
namespace {

using namespace std::chrono_literals;
using platform::DispatchTimeInterval;

TEST(LiveScheduler, RunsActionsOnItsQueueInSubmissionOrder) {
    platform::test::World world;
    auto queue = platform::DispatchQueue::make("com.quorvo.tests.scheduler");
    LiveScheduler scheduler(*queue);
    // The exact comparison relies on the clock standing still between the two reads.
    EXPECT_EQ(scheduler.now(), platform::DispatchTime::now());
    std::vector<std::string> runs;
    // Starts true and stays false after one run off the queue; with no runs it would still be
    // true, so the check of the recorded names is needed too.
    bool onQueue = true;
    for (std::string name : {"a", "b", "c"}) {
        // The name is captured by copy because the loop variable is gone by the time the action
        // runs.
        scheduler.schedule([&, name] {
            onQueue = onQueue && queue->isCurrent();
            runs.push_back(name);
        });
    }
    EXPECT_TRUE(runs.empty());
    world.runUntilIdle();
    EXPECT_EQ(runs, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(onQueue);
}

TEST(LiveScheduler, DelayedActionWaitsForTheClockAndNonPositiveDelaysRunAtOnce) {
    platform::test::World world;
    LiveScheduler scheduler(platform::DispatchQueue::main());
    std::vector<std::string> runs;
    scheduler.schedule(DispatchTimeInterval::seconds(2), [&] { runs.push_back("2s"); });
    scheduler.schedule(DispatchTimeInterval::seconds(0), [&] { runs.push_back("zero"); });
    // Submitted after "zero" but with an earlier deadline, so it comes first in the expected
    // order.
    scheduler.schedule(DispatchTimeInterval::seconds(-1), [&] { runs.push_back("negative"); });
    world.runUntilIdle();  // both deadlines have passed: they run in deadline order
    EXPECT_EQ(runs, (std::vector<std::string>{"negative", "zero"}));
    // Stops 1 ms short of the 2 s deadline; the next advance of 1 ms reaches it exactly.
    world.advance(1999ms);
    EXPECT_EQ(runs.size(), 2u);
    world.advance(1ms);
    EXPECT_EQ(runs.back(), "2s");
}

TEST(LiveScheduler, RepeatingTimerRunsEveryIntervalUntilCancelled) {
    platform::test::World world;
    LiveScheduler scheduler(platform::DispatchQueue::main());
    const auto start = world.now();
    std::vector<std::chrono::milliseconds> ticks;
    auto cancel = scheduler.schedule(DispatchTimeInterval::seconds(1), DispatchTimeInterval::milliseconds(500),
                                     [&](const Scheduler::Cancel&) {
                                         ticks.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(
                                             world.now() - start));
                                     });
    // Ticks fall at 1000, 1500 and 2000 ms; the next, at 2500 ms, lies beyond 2200 ms and is still
    // pending when cancel is called.
    world.advance(2200ms);
    EXPECT_EQ(ticks, (std::vector<std::chrono::milliseconds>{1000ms, 1500ms, 2000ms}));
    cancel();
    cancel();  // twice: no further effect
    world.advance(5s);
    EXPECT_EQ(ticks.size(), 3u);
}

TEST(LiveScheduler, RepeatingActionThatCancelsItselfIsNotRunAgain) {
    platform::test::World world;
    LiveScheduler scheduler(platform::DispatchQueue::global());
    int runs = 0;
    // The returned cancel function is dropped: the timer keeps itself alive.
    static_cast<void>(scheduler.schedule(DispatchTimeInterval::seconds(1), DispatchTimeInterval::seconds(1),
                                         [&](const Scheduler::Cancel& cancel) {
                                             if (++runs == 2) cancel();
                                         }));
    // Ten seconds leave room for ten ticks, so a count of 2 shows that the cancel from inside the
    // second run took effect.
    world.advance(10s);
    EXPECT_EQ(runs, 2);
}

TEST(LiveQueue, AddsToTheOperationQueueAndCancelsThroughIt) {
    platform::test::World world;
    auto operationQueue = std::make_shared<platform::OperationQueue>();
    // With one operation at a time, the block and the operation run in the order they were added,
    // which the assertion on runs depends on.
    operationQueue->setMaxConcurrentOperationCount(1);
    LiveQueue queue(operationQueue);
    std::vector<std::string> runs;
    queue.add([&] { runs.push_back("block"); });
    queue.add(platform::BlockOperation::make([&] { runs.push_back("operation"); }));
    world.runUntilIdle();
    EXPECT_EQ(runs, (std::vector<std::string>{"block", "operation"}));

    auto pending = platform::BlockOperation::make([&] { runs.push_back("cancelled one"); });
    queue.add(pending);
    // Cancelled before the world runs, so the operation has not started. It must still reach the
    // finished state without running its block, or the operation queue would go on counting it.
    queue.cancelAll();
    world.runUntilIdle();
    EXPECT_TRUE(pending->isCancelled());
    EXPECT_TRUE(pending->isFinished());
    EXPECT_EQ(runs.size(), 2u);
    EXPECT_EQ(operationQueue->operationCount(), 0u);
}

}  // namespace
}  // namespace zntchronel
