/*
 * Exercises a one-shot future and a bridge that blocks a thread until an asynchronous operation
 * ends. Tasks suspend in get or wait, complete stores the value and resumes them in order, and a
 * second complete throws while the first value stays. The future tests drive tasks by running the
 * test world until it is idle. The bridge tests need a threaded world, because the calling thread
 * is held while the operation runs elsewhere. There the test watches atomic flags and the clock to
 * know when to go on.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Brasko/Future.hpp"
#include "Brasko/SynchronouslyAwait.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/testing/World.hpp"

namespace brasko {
namespace {

using namespace std::chrono_literals;
using platform::Task;

TEST(Future, WaitersAreResumedInTheOrderTheySuspended) {
    platform::test::World world;
    auto future = std::make_shared<Future<std::string>>();
    std::vector<std::string> resumed;
    std::vector<Task<void>> waiters;
    for (std::string name : {"first", "second", "third"}) {
        // name is copied because the loop variable is gone by the time the task resumes; the
        // future and the result list outlive the loop and are captured by reference.
        waiters.push_back(platform::startTask([&, name]() -> Task<void> {
            auto value = co_await future->get();
            resumed.push_back(name + ":" + value);
        }));
        world.runUntilIdle();  // suspended, in this order
    }
    // Guards against a get that returns early: nothing may resume before complete.
    EXPECT_TRUE(resumed.empty());
    world.run(future->complete(std::string("ready")));
    world.runUntilIdle();
    EXPECT_EQ(resumed, (std::vector<std::string>{"first:ready", "second:ready", "third:ready"}));
    // A get that comes after completion returns the stored value, with no further complete needed.
    EXPECT_EQ(world.run(future->get()), "ready");
}

TEST(Future, ASecondCompletionIsRefusedAndTheFirstValueStays) {
    platform::test::World world;
    auto future = std::make_shared<Future<int>>();
    world.run(future->complete(1));  // no waiter: the value is stored
    world.run(future->wait());
    try {
        world.run(future->complete(2));
        FAIL() << "a future completes once";
    } catch (const Future<int>::Error& error) {
        EXPECT_EQ(error.kind(), Future<int>::Error::Case::multipleCompleteCalls);
        // result is the value that was kept and currentValue the one that was refused: complete(1)
        // and then complete(2) give 1 and 2.
        EXPECT_EQ(error.result(), 1);
        EXPECT_EQ(error.currentValue(), 2);
        EXPECT_EQ(error, Future<int>::Error::multipleCompleteCalls(1, 2));
        // Swapped values make a different error, so equality respects which value came first.
        EXPECT_FALSE(error == Future<int>::Error::multipleCompleteCalls(2, 1));
        EXPECT_FALSE(error.errorDescription().has_value());
        EXPECT_FALSE(error.failureReason().has_value());
    }
    EXPECT_EQ(world.run(future->get()), 1);
}

TEST(Future, ValueLessFutureCompletesOnce) {
    platform::test::World world;
    auto future = std::make_shared<Future<>>();
    bool waited = false;
    auto waiter = platform::startTask([&]() -> Task<void> {
        co_await future->wait();
        waited = true;
    });
    world.runUntilIdle();
    // The world is idle but the future is incomplete, so the waiter must still be suspended.
    EXPECT_FALSE(waited);
    world.run(future->complete());
    world.run(waiter);
    EXPECT_TRUE(waited);
    EXPECT_THROW(world.run(future->complete()), Future<>::Error);
    // The refused second completion leaves the future complete, so waiting still returns.
    world.run(future->wait());
}

TEST(Future, GetIgnoresCancellationOfTheWaiter) {
    platform::test::World world;
    auto future = std::make_shared<Future<int>>();
    auto waiter = platform::startTask([&]() -> Task<int> { co_return co_await future->get(); });
    world.runUntilIdle();
    waiter.cancel();
    world.runUntilIdle();
    // The cancelled task has had its chance to run and is still suspended in get. It ends only
    // after complete, and then with the real value 9.
    EXPECT_FALSE(waiter.isDone());
    world.run(future->complete(9));
    EXPECT_EQ(world.run(waiter), 9);
}

// Carries a code so that the test can recognise this very error after it has crossed threads.
struct OperationFailed : std::exception {
    explicit OperationFailed(int c) : code(c) {}
    const char* what() const noexcept override { return "operation failed"; }
    int code;
};

// Polls a condition that another thread makes true (bounded in real time
// only for the failing case).
template <class P>
bool eventually(P condition) {
    // Uses the real steady clock, since the manual clock of the world does not move by itself
    // while the condition is awaited.
    const auto limit = std::chrono::steady_clock::now() + 10s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::yield();
    }
    return true;
}

// The blocking bridge holds its thread: it runs on a pool thread of the
// threaded world. A thread blocked in a wait keeps the world from settling,
// so the test moves the manual clock itself once the operation sleeps.
TEST(SynchronouslyAwait, ReturnsTheValueAfterTheOperationHasFinished) {
    platform::test::World world(platform::test::World::Mode::threaded);
    // Atomic because the pool thread writes it while the test thread polls it.
    std::atomic<bool> finished{false};
    int value = 0;
    std::chrono::nanoseconds blockedFor{};
    platform::DispatchQueue::global().async([&] {
        const auto before = platform::Clock::now();
        value = synchronouslyAwait([]() -> Task<int> {
            co_await platform::TaskBase::sleep(2s);
            co_return 42;
        });
        blockedFor = platform::Clock::now() - before;
        // Stored last. value and blockedFor are plain variables written before this atomic store,
        // so the test may read them once it has seen true.
        finished = true;
    });
    // One pending entry means that the sleep is registered. Advancing the clock earlier would
    // leave the operation asleep, as its two seconds would start from the later time.
    ASSERT_TRUE(eventually([&] { return world.clock().pendingCount() == 1; }));
    EXPECT_FALSE(finished.load());
    world.clock().advance(2s);
    EXPECT_TRUE(world.runUntil([&] { return finished.load(); }));
    EXPECT_EQ(value, 42);
    // Exact equality is possible because only the manual advance moves this clock.
    EXPECT_EQ(blockedFor, 2s);
}

TEST(SynchronouslyAwait, RethrowsTheOperationsErrorOnTheCallingThread) {
    platform::test::World world(platform::test::World::Mode::threaded);
    auto future = std::make_shared<Future<int>>();
    std::atomic<bool> entered{false};
    std::atomic<bool> finished{false};
    int code = 0;
    std::thread::id thrownOn;
    std::thread::id caller;
    platform::DispatchQueue::global().async([&] {
        caller = std::this_thread::get_id();
        try {
            synchronouslyAwait([&]() -> Task<void> {
                entered = true;
                // The operation first suspends in get and throws after resuming, so the error
                // arises after a suspension and not during the first call. The completed value 7
                // becomes its code.
                throw OperationFailed(co_await future->get());
            });
        } catch (const OperationFailed& error) {
            code = error.code;
            thrownOn = std::this_thread::get_id();
        }
        finished = true;
    });
    // entered says only that the operation has begun. Completing before it reaches get does no
    // harm, as get also answers for a finished future.
    ASSERT_TRUE(eventually([&] { return entered.load(); }));
    world.run(future->complete(7));
    EXPECT_TRUE(world.runUntil([&] { return finished.load(); }));
    EXPECT_EQ(code, 7);
    // The operation may resume on another thread, but its error must surface where
    // synchronouslyAwait was called.
    EXPECT_EQ(thrownOn, caller);
}

}  // namespace
}  // namespace brasko
