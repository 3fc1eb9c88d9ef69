/*
 * Checks that blocks given to one AtomicExecutor run one at a time, in order of arrival, and that
 * the turn is passed on after a normal end, an exception or a cancellation. Tasks are started one
 * by one with runUntilIdle between them, which fixes who holds the turn and who waits. Blocks are
 * held open by a sleep on the manual clock or by a Future used as a gate, and the order is read
 * from the events log or from the tasks' results.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Brasko/AtomicExecutor.hpp"
#include "Brasko/Future.hpp"
#include "platform/testing/World.hpp"

namespace brasko {
namespace {

using namespace std::chrono_literals;
using platform::Task;

// Members are initialized in the order declared, so world must stay above start, whose initializer
// reads its clock.
struct AtomicExecutorTest : ::testing::Test {
    platform::test::World world;
    std::shared_ptr<AtomicExecutor> executor = std::make_shared<AtomicExecutor>();
    std::vector<std::string> events;
    platform::Clock::time_point start = world.now();

    long ms() const { return std::chrono::duration_cast<std::chrono::milliseconds>(world.now() - start).count(); }
    // A caller whose block logs its start and end around a one-second sleep.
    Task<void> caller(std::string name) {
        // name is copied into the lambda because the parameter is gone once caller returns, while
        // the block logs its end a second later.
        return platform::startTask([this, name]() -> Task<void> {
            co_await executor->atomically([&]() -> Task<void> {
                events.push_back(name + " start " + std::to_string(ms()));
                co_await platform::TaskBase::sleep(1s);
                events.push_back(name + " end " + std::to_string(ms()));
            });
        });
    }
};

TEST_F(AtomicExecutorTest, ASingleCallRunsAtOnceAndLeavesTheExecutorIdle) {
    EXPECT_EQ(world.run(executor->atomically([]() -> Task<int> { co_return 5; })), 5);
    EXPECT_FALSE(world.run(executor->isBusy()));
    EXPECT_EQ(world.run(executor->waiterCount()), 0u);
}

TEST_F(AtomicExecutorTest, BlocksNeverOverlapAndRunInArrivalOrder) {
    auto a = caller("A");
    // Without this step, A, B and C would be started together and their arrival order would not be
    // pinned down.
    world.runUntilIdle();  // A is inside its block, asleep
    auto b = caller("B");
    world.runUntilIdle();
    auto c = caller("C");
    world.runUntilIdle();
    // B and C are counted; A, which holds the turn, is not a waiter.
    EXPECT_EQ(world.run(executor->waiterCount()), 2u);
    // Three one-second blocks back to back need exactly 3 s: A ends at 1000, B at 2000 and C at
    // 3000. Overlapping blocks would show equal start times in the log.
    world.advance(3s);
    world.run(a);
    world.run(b);
    world.run(c);
    EXPECT_EQ(events, (std::vector<std::string>{"A start 0", "A end 1000", "B start 1000", "B end 2000",
                                                "C start 2000", "C end 3000"}));
    EXPECT_FALSE(world.run(executor->isBusy()));
}

TEST_F(AtomicExecutorTest, ACallArrivingAsTheTurnPassesQueuesBehindTheWaiters) {
    // The gate keeps A inside its block until B and C are queued.
    auto gate = std::make_shared<Future<>>();
    auto a = platform::startTask([&]() -> Task<void> {
        co_await executor->atomically([&]() -> Task<void> {
            events.push_back("A");
            co_await gate->wait();
            // D arrives while A hands the turn to B.
            static_cast<void>(platform::startTask([&]() -> Task<void> {
                co_await executor->atomically([&] { events.push_back("D"); });
            }));
        });
    });
    world.runUntilIdle();
    auto b = platform::startTask([&]() -> Task<void> { co_await executor->atomically([&] { events.push_back("B"); }); });
    auto c = platform::startTask([&]() -> Task<void> { co_await executor->atomically([&] { events.push_back("C"); }); });
    world.runUntilIdle();
    // A wakes and starts D's task as its last act, so D asks for the turn just as it passes to B.
    // Expecting D last shows that a newcomer cannot slip in ahead of B or C.
    world.run(gate->complete());
    world.runUntilIdle();
    EXPECT_EQ(events, (std::vector<std::string>{"A", "B", "C", "D"}));
}

TEST_F(AtomicExecutorTest, AThrowingBlockReleasesTheNextWaiter) {
    auto gate = std::make_shared<Future<>>();
    auto failing = platform::startTask([&]() -> Task<void> {
        co_await executor->atomically([&]() -> Task<void> {
            co_await gate->wait();
            throw std::runtime_error("block failed");
        });
    });
    world.runUntilIdle();
    // The waiter queues while the failing block is still held at the gate, so its result of 3
    // proves that the exception passed the turn on.
    auto next = platform::startTask([&]() -> Task<std::optional<int>> {
        co_return co_await executor->atomically([]() -> Task<std::optional<int>> { co_return 3; });
    });
    world.runUntilIdle();
    world.run(gate->complete());
    // The block's exception comes out of atomically to its own caller; the waiter still gets its
    // value.
    EXPECT_THROW(world.run(failing), std::runtime_error);
    EXPECT_EQ(world.run(next), std::optional<int>(3));
    EXPECT_FALSE(world.run(executor->isBusy()));
    EXPECT_EQ(world.run(executor->waiterCount()), 0u);
}

TEST_F(AtomicExecutorTest, ACancelledWaiterStaysQueuedAndRunsItsBlock) {
    auto first = caller("A");
    world.runUntilIdle();
    bool sawCancellation = false;
    auto waiter = platform::startTask([&]() -> Task<void> {
        co_await executor->atomically([&] { sawCancellation = platform::TaskBase::isCancelled(); });
    });
    world.runUntilIdle();
    waiter.cancel();
    world.runUntilIdle();
    // Cancelling does not take the waiter out of the queue: A is still asleep, so the waiter's
    // block has not run and the task is not done.
    EXPECT_FALSE(waiter.isDone());
    // Ends A's sleep and frees the turn. The block then runs and sees the cancelled flag of its
    // task.
    world.advance(1s);
    world.run(waiter);
    EXPECT_TRUE(sawCancellation);
}

TEST_F(AtomicExecutorTest, ABlockCallingInAgainStops) {
    auto nested = platform::startTask([&]() -> Task<void> {
        co_await executor->atomically([&]() -> Task<void> { co_await executor->atomically([] {}); });
    });
    // The nested call could not finish, since the outer block holds the turn it asks for. The
    // executor stops with this exact message instead of hanging.
    try {
        world.run(nested);
        FAIL() << "the inner call would wait for its own block";
    } catch (const platform::FatalError& error) {
        EXPECT_EQ(error.message(),
                  "AtomicExecutor.atomically(_:) called from inside a block of the same executor: it would wait for "
                  "itself");
    }
}

}  // namespace
}  // namespace brasko
