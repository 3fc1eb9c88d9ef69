/*
 * Checks the manual clock, the static Clock interface and the live clock's handling of cancelled
 * timers. The manual tests schedule callbacks relative to now, move time by hand and compare what
 * fired, so no real waiting is involved. The World test shows that Clock's static calls follow the
 * manual clock while a world exists and return to the live one afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/concurrency/Clock.hpp"
#include "platform/concurrency/ManualClock.hpp"
#include "platform/concurrency/TimerHandle.hpp"
#include "platform/testing/World.hpp"

#include "LiveClock.hpp"

using namespace platform;
using namespace std::chrono_literals;

TEST(ManualClock, CallbacksRunInDeadlineOrderTiesFirstInFirstOut) {
    ManualClock clock;
    auto start = clock.now();
    std::vector<std::string> seen;
    auto record = [&](std::string name) {
        // The returned callback outlives this call, so name and start are captured by value; seen
        // and clock belong to the test and are captured by reference.
        return [&seen, &clock, start, name] {
            seen.push_back(name + "@" + std::to_string((clock.now() - start) / 1ms));
        };
    };
    clock.schedule(start + 3s, record("c"));
    clock.schedule(start + 1s, record("a1"));
    clock.schedule(start + 2s, record("b"));
    clock.schedule(start + 1s, record("a2"));
    clock.advance(2500ms);
    // The names carry the time seen inside each callback: it is the callback's own deadline, 1000
    // or 2000 ms, not the 2500 ms the advance ends at.
    EXPECT_EQ(seen, (std::vector<std::string>{"a1@1000", "a2@1000", "b@2000"}));
    EXPECT_EQ(clock.now() - start, 2500ms);
    EXPECT_EQ(clock.pendingCount(), 1u);
}

TEST(ManualClock, DeadlineExactlyReachedFiresOneNanosecondLaterDoesNot) {
    ManualClock clock;
    int fired = 0;
    clock.schedule(clock.now() + 1s, [&] { ++fired; });
    // Adds 10 instead of 1, so the total tells which callback ran: 1 for the first alone, 11 for
    // both.
    clock.schedule(clock.now() + 1s + 1ns, [&] { fired += 10; });
    clock.advance(1s);
    EXPECT_EQ(fired, 1);
    clock.advance(1ns);
    EXPECT_EQ(fired, 11);
}

TEST(ManualClock, CancelledCallbackNeverRunsAndIsReleased) {
    ManualClock clock;
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> weak = token;
    // The callback holds the last strong reference, so the weak pointer shows when the callback
    // itself is destroyed.
    auto handle = clock.schedule(clock.now() + 1s, [token = std::move(token)] { ++*token; });
    EXPECT_TRUE(handle.isPending());
    EXPECT_TRUE(handle.cancel());
    EXPECT_FALSE(handle.cancel());
    // Tested before time moves: the captures must go at the cancellation, not at the deadline.
    EXPECT_TRUE(weak.expired());
    clock.advance(2s);
    EXPECT_EQ(clock.pendingCount(), 0u);
}

TEST(ManualClock, PendingDeadlinesSinceAMarkLeaveOutEarlierFiredAndCancelledOnes) {
    ManualClock clock;
    clock.schedule(clock.now() + 5s, [] {});
    // The count serves as a mark: the 5 s callback was scheduled before it and must be left out
    // below.
    const auto mark = clock.scheduledCount();
    auto cancelled = clock.schedule(clock.now() + 1s, [] {});
    clock.schedule(clock.now() + 3s, [] {});
    clock.schedule(clock.now() + 2s, [] {});
    clock.schedule(clock.now() + 500ms, [] {});
    cancelled.cancel();
    clock.advance(1s);  // fires the 500 ms one
    // Of the four scheduled after the mark, the 1 s one was cancelled and the 500 ms one has
    // fired. The deadlines at 3 s and 2 s remain, which are 2 s and 1 s from now, and come back
    // sorted by time.
    EXPECT_EQ(clock.pendingDeadlinesSince(mark), (std::vector<Clock::time_point>{clock.now() + 1s, clock.now() + 2s}));
    // Fired and cancelled callbacks still count, so the number does not go down.
    EXPECT_EQ(clock.scheduledCount(), mark + 4);
    EXPECT_TRUE(clock.pendingDeadlinesSince(clock.scheduledCount()).empty());
}

TEST(ManualClock, WallTimeMovesWithManualTime) {
    ManualClock clock;
    auto wall = clock.wallNow();
    EXPECT_EQ(wall, ManualClock::defaultWallStart());
    clock.advance(90s);
    EXPECT_EQ(clock.wallNow() - wall, 90s);
    // Sets the wall time to the epoch; the next advance of 1 s must continue from there.
    clock.setWallTime(std::chrono::system_clock::time_point(std::chrono::seconds(0)));
    clock.advance(1s);
    EXPECT_EQ(clock.wallNow().time_since_epoch(), 1s);
}

TEST(Clock, WorldInstallsManualClockAndRestoresLive) {
    {
        test::World world;
        EXPECT_TRUE(Clock::isManual());
        auto before = Clock::now();
        bool fired = false;
        Clock::scheduleAfter(5s, [&] { fired = true; });
        world.advance(4999ms);
        EXPECT_FALSE(fired);
        world.advance(1ms);
        EXPECT_TRUE(fired);
        EXPECT_EQ(Clock::now() - before, 5s);
    }
    EXPECT_FALSE(Clock::isManual());
}

TEST(Clock, SecondsConversions) {
    EXPECT_EQ(Clock::fromSeconds(0.3), 300ms);
    EXPECT_EQ(Clock::fromSeconds(-1.5), -1500ms);
    EXPECT_DOUBLE_EQ(Clock::toSeconds(2500ms), 2.5);
}

TEST(LiveClock, TimersCancelledLongBeforeTheirDeadlineDoNotPileUp) {
    // A request's time-out is armed for a minute and cancelled a few
    // milliseconds later: thousands of requests must not leave thousands
    // of dead timers behind until the minute is over.
    auto& clock = *detail::LiveClock::shared();
    // The live clock is shared by the whole process, so timers held by others are taken as the
    // starting level.
    const std::size_t before = clock.heldTimers();
    for (int i = 0; i < 20'000; ++i) {
        auto handle = clock.schedule(clock.now() + std::chrono::hours(1), [] { FAIL() << "a cancelled timer fired"; });
        ASSERT_TRUE(handle.cancel());
    }
    // One timer stays pending, to show that clearing out the cancelled ones does not take a live
    // one with them.
    auto kept = clock.schedule(clock.now() + std::chrono::hours(1), [] {});
    // The bound depends on the live timers, not on the 20,000 cancelled ones: with before at 0 it
    // is 2 * 64 + 1 = 129.
    EXPECT_LE(clock.heldTimers(), 2 * std::max<std::size_t>(before + 1, 64) + 1);
    EXPECT_TRUE(kept.isPending());
    // Cancelled so that the shared clock is not left with a timer due in an hour.
    kept.cancel();
}
