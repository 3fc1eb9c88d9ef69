/*
 * Checks that an actor runs its isolated code one piece at a time and may interleave calls where
 * they suspend. Counter brackets each update with enter and leave, which record the greatest
 * number of callers ever inside together; a maximum of 1 proves the isolation. The tests start
 * tasks that hop onto the actor, run the world until idle and then compare the results with that
 * maximum.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "platform/concurrency/Actor.hpp"
#include "platform/concurrency/GlobalExecutor.hpp"
#include "platform/concurrency/MainActor.hpp"
#include "platform/concurrency/Task.hpp"
#include "platform/testing/World.hpp"

using namespace platform;
using namespace std::chrono_literals;

namespace {

class Counter : public Actor {
public:
    Counter() : Actor("test.counter") {}

    // A read-modify-write split by a yield: the two halves are each isolated,
    // but other calls may run in between (actor re-entrancy).
    Task<int> incrementAcrossSuspension() {
        co_await hop();
        enter();
        // The value is carried over the yield in a local, so an update made by another call
        // meanwhile is overwritten below.
        int v = value_;
        leave();
        co_await Task<>::yield();
        enter();
        value_ = v + 1;
        leave();
        co_return value_;
    }

    Task<int> increment() {
        co_await hop();
        enter();
        int v = ++value_;
        leave();
        co_return v;
    }

    Task<int> value() {
        co_await hop();
        co_return value_;
    }

    int maxInside() const { return maxInside_.load(); }

private:
    void enter() {
        int now = ++inside_;
        int seen = maxInside_.load();
        // Raises the maximum without a lock. A failed exchange reloads seen, so the loop ends once
        // the stored maximum is at least now.
        while (now > seen && !maxInside_.compare_exchange_weak(seen, now)) {
        }
    }
    void leave() { --inside_; }

    int value_ = 0;
    std::atomic<int> inside_{0};
    std::atomic<int> maxInside_{0};
};

}  // namespace

TEST(Actor, IsolatedWorkRunsOnePieceAtATimeUnderLoadFromThePool) {
    // Pool threads are needed here: on a single-threaded loop two callers could not overlap even
    // without isolation.
    test::World world(test::World::Mode::threaded);
    auto counter = std::make_shared<Counter>();
    constexpr int kTasks = 400;
    std::vector<Task<int>> tasks;
    for (int i = 0; i < kTasks; ++i) {
        tasks.push_back(startTask([counter]() -> Task<int> { co_return co_await counter->increment(); }));
    }
    world.runUntilIdle();
    // Results run from 1 to 400, so slot 0 stays unused. A duplicate would mean that two
    // increments read the same old value.
    std::vector<bool> seen(kTasks + 1, false);
    for (auto& t : tasks) {
        int v = world.run(t);
        ASSERT_GE(v, 1);
        ASSERT_LE(v, kTasks);
        EXPECT_FALSE(seen[v]) << "two increments saw " << v;
        seen[v] = true;
    }
    EXPECT_EQ(world.run(counter->value()), kTasks);
    EXPECT_EQ(counter->maxInside(), 1);
}

TEST(Actor, CallsInterleaveOnlyAtSuspensionPoints) {
    test::World world;
    auto counter = std::make_shared<Counter>();
    auto a = startTask([counter] { return counter->incrementAcrossSuspension(); });
    auto b = startTask([counter] { return counter->incrementAcrossSuspension(); });
    world.runUntilIdle();
    // Both read 0 before either wrote: the lost update actors allow across an await.
    EXPECT_EQ(world.run(a), 1);
    EXPECT_EQ(world.run(b), 1);
    EXPECT_EQ(counter->maxInside(), 1);
}

TEST(Actor, AssertIsolatedStopsOutsideTheActor) {
    test::World world;
    auto counter = std::make_shared<Counter>();
    try {
        counter->assertIsolated("Counter.value");
        FAIL();
    } catch (const FatalError& e) {
        EXPECT_EQ(e.message(), "Counter.value must run isolated to actor test.counter");
    }
    bool ok = false;
    // Enqueued on the actor itself, so the same assertion passes; ok proves that the job really
    // ran.
    counter->enqueue([&] {
        counter->assertIsolated("inside");
        ok = true;
    });
    world.runUntilIdle();
    EXPECT_TRUE(ok);
    // The failure happens inside a job, not in this call, and comes out of the runUntilIdle that
    // runs it.
    globalExecutor().enqueue([] { MainActor::assertIsolated("View.layout"); });
    EXPECT_THROW(world.runUntilIdle(), FatalError);
}
