/*
 * Checks when timers fire, when they stop and what they hold on to. Each test creates a World,
 * then a timer, and moves time on with advance(), so expectations can name exact milliseconds.
 * Blocks record into locals captured by reference, which the test reads back after each advance.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/concurrency/MainExecutor.hpp"
#include "platform/concurrency/RunLoop.hpp"
#include "platform/concurrency/Timer.hpp"
#include "platform/testing/World.hpp"

using namespace platform;
using namespace std::chrono_literals;

TEST(Timer, OneShotFiresOnMainOnlyOnceTheClockPassesItsFireDate) {
    test::World world;
    std::vector<bool> onMain;
    auto timer = Timer::scheduledTimer(2.0, false, [&](Timer&) { onMain.push_back(MainExecutor::isMainThread()); });
    EXPECT_EQ(timer->fireDate() - Clock::now(), 2s);
    EXPECT_DOUBLE_EQ(timer->timeInterval(), 0.0);
    // 1999 ms stops one millisecond short of the 2 s fire date; the next 1 ms lands exactly on it,
    // and that must be enough to fire.
    world.advance(1999ms);
    EXPECT_TRUE(onMain.empty());
    world.advance(1ms);
    EXPECT_EQ(onMain, std::vector<bool>{true});
    EXPECT_FALSE(timer->isValid());
    world.advance(10s);
    EXPECT_EQ(onMain.size(), 1u);
}

TEST(Timer, RepeatingFiresEveryIntervalUntilInvalidatedFromItsBlock) {
    test::World world;
    auto start = Clock::now();
    std::vector<long> firedAtMs;
    Timer::scheduledTimer(0.5, true, [&](Timer& t) {
        firedAtMs.push_back((Clock::now() - start) / 1ms);
        if (firedAtMs.size() == 3) t.invalidate();
    });
    // One advance has to stop at each fire date, since the block reads the clock: a jump straight
    // to 10 s would record 10000. The third call invalidates, so the remaining 8.5 s add nothing.
    world.advance(10s);
    EXPECT_EQ(firedAtMs, (std::vector<long>{500, 1000, 1500}));
}

TEST(Timer, InvalidateReleasesTheTargetAndFireRunsNow) {
    test::World world;
    auto target = std::make_shared<int>(0);
    std::weak_ptr<int> weak = target;
    int fired = 0;
    auto timer = Timer::scheduledTimer(1.0, target, [&](Timer&) { ++fired; }, std::string("info"), true);
    target.reset();
    EXPECT_FALSE(weak.expired());  // the timer retains its target
    timer->fire();
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(timer->isValid());  // a repeating timer survives fire()
    EXPECT_EQ(std::any_cast<std::string>(timer->userInfo()), "info");
    timer->invalidate();
    EXPECT_TRUE(weak.expired());
    timer->fire();
    world.advance(5s);
    EXPECT_EQ(fired, 1);
}

TEST(Timer, UnscheduledTimerWaitsForTheRunLoop) {
    test::World world;
    int fired = 0;
    auto timer = Timer::make(1.0, false, [&](Timer&) { ++fired; });
    world.advance(5s);
    EXPECT_EQ(fired, 0);
    // Added through both main() and current(), the timer must still fire once, not twice.
    RunLoop::main().add(timer, RunLoop::Mode::common);
    RunLoop::current().add(timer);
    world.advance(1s);
    EXPECT_EQ(fired, 1);
}
