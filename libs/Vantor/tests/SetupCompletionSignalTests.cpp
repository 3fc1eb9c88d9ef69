// The "first setup has succeeded" signal: every waiter is released by the
// first completion, a wait ends after its time-out or on cancellation, and an
// ended wait leaves nothing registered behind.
#include <gtest/gtest.h>

#include "LiveTestSupport.hpp"
#include "Vantor/SetupCompletionSignal.hpp"
#include "platform/net/URLError.hpp"

namespace vantor::test {
namespace {

using VantorImplementation::SetupCompletionSignal;
using namespace std::chrono_literals;

TEST(SetupCompletionSignal, TheFirstCompletionReleasesEveryWaiterAndLaterWaitsPassAtOnce) {
    platform::test::World world;
    const auto signal = std::make_shared<SetupCompletionSignal>();
    auto first = SetupCompletionSignal::wait(signal, 5s).start();
    auto second = SetupCompletionSignal::wait(signal, 5s).start();
    world.runUntilIdle();
    EXPECT_EQ(signal->waiterCount(), 2u);
    EXPECT_FALSE(first.isDone());
    EXPECT_FALSE(second.isDone());

    EXPECT_TRUE(signal->complete());
    EXPECT_FALSE(signal->complete());  // a later setup's completion is refused
    world.runUntilIdle();
    ASSERT_TRUE(first.isDone());
    ASSERT_TRUE(second.isDone());
    EXPECT_NO_THROW(world.run(first));
    EXPECT_NO_THROW(world.run(second));
    EXPECT_EQ(signal->waiterCount(), 0u);

    // Completed for the rest of the run: a new wait does not even register.
    auto later = SetupCompletionSignal::wait(signal, 5s).start();
    world.runUntilIdle();
    ASSERT_TRUE(later.isDone());
    EXPECT_NO_THROW(world.run(later));
    // The released waits' timers firing later change nothing.
    world.advance(10s);
    EXPECT_EQ(signal->waiterCount(), 0u);
}

TEST(SetupCompletionSignal, AnEndedWaitIsUnregisteredAndTheOthersKeepWaiting) {
    platform::test::World world;
    const auto signal = std::make_shared<SetupCompletionSignal>();
    auto shortWait = SetupCompletionSignal::wait(signal, 1s).start();
    auto cancelled = SetupCompletionSignal::wait(signal, 60s).start();
    auto patient = SetupCompletionSignal::wait(signal, 60s).start();
    world.runUntilIdle();
    ASSERT_EQ(signal->waiterCount(), 3u);

    world.advance(1s);
    ASSERT_TRUE(shortWait.isDone());
    EXPECT_EQ(carriedURLErrorCode(failureOf(world, shortWait)), platform::net::URLErrorCode::timedOut);
    cancelled.cancel();
    world.runUntilIdle();
    ASSERT_TRUE(cancelled.isDone());
    EXPECT_EQ(carriedURLErrorCode(failureOf(world, cancelled)), platform::net::URLErrorCode::cancelled);
    EXPECT_EQ(signal->waiterCount(), 1u);
    EXPECT_FALSE(patient.isDone());

    EXPECT_TRUE(signal->complete());
    world.runUntilIdle();
    ASSERT_TRUE(patient.isDone());
    EXPECT_NO_THROW(world.run(patient));
    EXPECT_EQ(signal->waiterCount(), 0u);
}

}  // namespace
}  // namespace vantor::test
