/*
 * Tests of bridging callbacks into coroutine tasks through checked continuations. Each test
 * creates a World, starts a task that suspends on a continuation, and then has that continuation
 * resumed with a value, resumed with an error, resumed twice or dropped. The World runs queued
 * jobs when the test settles it, so runUntilIdle() is what brings a task to its suspension point
 * before the test acts on it from outside.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/concurrency/CheckedContinuation.hpp"
#include "platform/concurrency/GlobalExecutor.hpp"
#include "platform/testing/World.hpp"

using namespace platform;

namespace {

// A callback-style service, completed later on the pool.
struct Service {
    std::function<void(int)> pending;
    void fetch(std::function<void(int)> completion) { pending = std::move(completion); }
    void complete(int v) {
        // The callback is moved out and then copied into the job, so the job does not depend on
        // the Service when it runs later.
        auto c = std::move(pending);
        globalExecutor().enqueue([c, v] { c(v); });
    }
};

}  // namespace

TEST(CheckedContinuation, ResumesTheTaskWithTheValueLater) {
    test::World world;
    Service service;
    auto t = startTask([&]() -> Task<int> {
        int v = co_await withCheckedContinuation<int>(
            "fetch", [&](CheckedContinuation<int> c) { service.fetch([c](int x) { c.resume(x); }); });
        co_return v + 1;
    });
    // Runs the body up to its suspension, which is what stores the callback. Without it complete()
    // would enqueue an empty function.
    world.runUntilIdle();
    EXPECT_FALSE(t.isDone());
    service.complete(41);
    EXPECT_EQ(world.run(t), 42);
    EXPECT_TRUE(world.console().lines().empty());
}

TEST(CheckedContinuation, ThrowingFormDeliversTheError) {
    test::World world;
    auto t = startTask([&]() -> Task<void> {
        co_await withCheckedThrowingContinuation<void>(
            [&](CheckedThrowingContinuation<void> c) { c.resumeThrowing(std::runtime_error("refused")); });
    });
    try {
        world.run(t);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "refused");
    }
}

TEST(CheckedContinuation, SecondResumeIsFatalAndTheFirstValueStands) {
    test::World world;
    // The continuation exists only inside the closure, so a copy is kept here to let the test
    // resume it from outside the task.
    std::optional<CheckedContinuation<int>> kept;
    auto t = startTask([&]() -> Task<int> {
        co_return co_await withCheckedContinuation<int>("get()", [&](CheckedContinuation<int> c) { kept = c; });
    });
    world.runUntilIdle();
    kept->resume(1);
    try {
        kept->resume(2);
        FAIL() << "second resume accepted";
    } catch (const FatalError& e) {
        EXPECT_EQ(e.message(), "Continuation misuse: get() tried to resume its continuation more than once");
    }
    // The task has not run since the first resume. Getting 1 shows that the rejected second call
    // did not overwrite the value already delivered.
    EXPECT_EQ(world.run(t), 1);
}

TEST(CheckedContinuation, DroppedWithoutResumeIsReportedAndTheTaskStaysSuspended) {
    test::World world;
    auto t = startTask([&]() -> Task<void> {
        // The closure's parameter is the sole handle and dies when the closure returns, so nothing
        // can resume the task any more. The loss is expected as a console line, not as an
        // exception.
        co_await withCheckedContinuation<void>("lost", [](CheckedContinuation<void>) {});
    });
    world.runUntilIdle();
    EXPECT_FALSE(t.isDone());
    EXPECT_TRUE(world.console().contains("lost leaked its continuation"));
}
