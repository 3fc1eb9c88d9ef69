/*
 * Checks that a closure handed to performOnMainThreadSync runs on the main thread and has finished
 * when the call returns. From the main thread it runs in place; from a pool task the caller waits
 * while the test drives the world with runUntil. Results cross threads in atomics, with finished
 * stored last so that the others are ready once it reads true.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "Brasko/PerformOnMainThreadSync.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/concurrency/MainExecutor.hpp"
#include "platform/concurrency/Runtime.hpp"
#include "platform/testing/World.hpp"

namespace brasko {
namespace {

TEST(PerformOnMainThreadSync, OnTheMainThreadRunsAtOnce) {
    platform::test::World world;
    // A plain bool is enough, because the closure runs on this same thread before the call
    // returns.
    bool ran = false;
    performOnMainThreadSync([&] {
        ran = true;
        EXPECT_TRUE(platform::MainExecutor::isMainThread());
    });
    EXPECT_TRUE(ran);  // no settle needed
}

TEST(PerformOnMainThreadSync, FromThePoolWaitsForTheMainThread) {
    platform::test::World world(platform::test::World::Mode::threaded);
    std::atomic<bool> ranOnMain{false};
    std::atomic<bool> returnedAfterRun{false};
    std::atomic<bool> finished{false};
    platform::DispatchQueue::global().async([&] {
        EXPECT_FALSE(platform::MainExecutor::isMainThread());
        performOnMainThreadSync([&] { ranOnMain = platform::MainExecutor::isMainThread(); });
        // Copied straight after the call: had it returned before the closure ran, this would pick
        // up false.
        returnedAfterRun = ranOnMain.load();
        finished = true;
    });
    EXPECT_TRUE(world.runUntil([&] { return finished.load(); }));
    EXPECT_TRUE(ranOnMain);
    EXPECT_TRUE(returnedAfterRun);
}

TEST(PerformOnMainThreadSync, AnExceptionOfTheClosureReachesTheCaller) {
    platform::test::World world(platform::test::World::Mode::threaded);
    std::atomic<bool> caught{false};
    std::atomic<bool> finished{false};
    platform::DispatchQueue::global().async([&] {
        try {
            // Thrown on the main thread but caught in the pool task, so the exception has to be
            // carried back to the waiting caller.
            performOnMainThreadSync([] { throw std::runtime_error("failed on main"); });
        } catch (const std::runtime_error& error) {
            caught = std::string(error.what()) == "failed on main";
        }
        // Outside the try, so if nothing is thrown the wait still ends and the test fails on
        // caught.
        finished = true;
    });
    EXPECT_TRUE(world.runUntil([&] { return finished.load(); }));
    EXPECT_TRUE(caught);
}

}  // namespace
}  // namespace brasko
