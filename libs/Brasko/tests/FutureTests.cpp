#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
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
        waiters.push_back(platform::startTask([&, name]() -> Task<void> {
            auto value = co_await future->get();
            resumed.push_back(name + ":" + value);
        }));
        world.settle();  // suspended, in this order
    }
    EXPECT_TRUE(resumed.empty());
    world.run(future->complete(std::string("ready")));
    world.settle();
    EXPECT_EQ(resumed, (std::vector<std::string>{"first:ready", "second:ready", "third:ready"}));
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
        EXPECT_EQ(error.result(), 1);
        EXPECT_EQ(error.currentValue(), 2);
        EXPECT_EQ(error, Future<int>::Error::multipleCompleteCalls(1, 2));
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
    world.settle();
    EXPECT_FALSE(waited);
    world.run(future->complete());
    world.run(waiter);
    EXPECT_TRUE(waited);
    EXPECT_THROW(world.run(future->complete()), Future<>::Error);
    world.run(future->wait());
}

TEST(Future, GetIgnoresCancellationOfTheWaiter) {
    platform::test::World world;
    auto future = std::make_shared<Future<int>>();
    auto waiter = platform::startTask([&]() -> Task<int> { co_return co_await future->get(); });
    world.settle();
    waiter.cancel();
    world.settle();
    EXPECT_FALSE(waiter.isDone());
    world.run(future->complete(9));
    EXPECT_EQ(world.run(waiter), 9);
}

struct OperationFailed : std::exception {
    explicit OperationFailed(int c) : code(c) {}
    const char* what() const noexcept override { return "operation failed"; }
    int code;
};

// The blocking bridge holds its thread: it runs on a pool thread of the
// threaded world while the test's thread moves the manual clock.
TEST(SynchronouslyAwait, ReturnsTheValueOrRethrowsTheErrorOnTheCallingThread) {
    platform::test::World world(platform::test::World::Mode::threaded);
    std::atomic<bool> finished{false};
    int value = 0;
    int code = 0;
    std::chrono::nanoseconds blockedFor{};
    platform::DispatchQueue::global().async([&] {
        const auto before = platform::Clock::now();
        value = synchronouslyAwait([]() -> Task<int> {
            co_await platform::TaskBase::sleep(2s);
            co_return 42;
        });
        blockedFor = platform::Clock::now() - before;
        try {
            synchronouslyAwait([]() -> Task<void> {
                co_await platform::TaskBase::sleep(1s);
                throw OperationFailed(7);
            });
        } catch (const OperationFailed& error) {
            code = error.code;
        }
        finished = true;
    });
    EXPECT_TRUE(world.runUntil([&] { return finished.load(); }));
    EXPECT_EQ(value, 42);
    EXPECT_GE(blockedFor, 2s);
    EXPECT_EQ(code, 7);
}

TEST(SynchronouslyAwait, WaitsForAFutureCompletedElsewhere) {
    platform::test::World world(platform::test::World::Mode::threaded);
    auto future = std::make_shared<Future<std::string>>();
    std::atomic<bool> finished{false};
    std::string seen;
    platform::DispatchQueue::global().async([&] {
        seen = synchronouslyAwait([future]() -> Task<std::string> { co_return co_await future->get(); });
        finished = true;
    });
    platform::DispatchQueue::global().asyncAfter(platform::DispatchTime::now() + 1.0, [future] {
        static_cast<void>(platform::startTask([future]() -> Task<void> { co_await future->complete("done"); }));
    });
    EXPECT_TRUE(world.runUntil([&] { return finished.load(); }));
    EXPECT_EQ(seen, "done");
}

}  // namespace
}  // namespace brasko
