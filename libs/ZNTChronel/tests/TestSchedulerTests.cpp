/*
 * Pins down how TestScheduler orders work and moves its virtual clock. Work is scheduled relative
 * to the current virtual time and runs only when advance, advanceToNext or run is called, all on
 * the calling thread. Most tests go through Log, which pairs each run with the virtual time at
 * which it happened, so both order and timing can be compared exactly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZNTChronel/TestScheduler.hpp"
#include "platform/core/Fatal.hpp"

namespace zntchronel {
namespace {

using platform::DispatchTime;
using platform::DispatchTimeInterval;

constexpr std::uint64_t kSecond = 1'000'000'000;

DispatchTimeInterval seconds(std::int64_t n) { return DispatchTimeInterval::seconds(n); }
DispatchTimeInterval ms(std::int64_t n) { return DispatchTimeInterval::milliseconds(n); }
DispatchTimeInterval ns(std::int64_t n) { return DispatchTimeInterval::nanoseconds(n); }

// Records what ran and the virtual time at which it ran (ns since the start).
struct Log {
    // Held by shared pointer, as make returns it; the recorded actions read its clock when they
    // run.
    std::shared_ptr<TestScheduler> scheduler = TestScheduler::make();
    std::vector<std::pair<std::string, std::uint64_t>> runs;

    // The returned action keeps a pointer to this Log, so the Log must stay in place until the
    // action has run or been dropped.
    Scheduler::Action record(std::string name) {
        // The clock starts at 1 ns, so 1 is subtracted: a run at 1'000'000'001 is recorded as
        // exactly kSecond.
        return [this, name] { runs.emplace_back(name, scheduler->now().uptimeNanoseconds - 1); };
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& [name, at] : runs) out.push_back(name);
        return out;
    }
};

TEST(TestScheduler, ClockStartsAtOneNanosecondAndMovesOnlyWhenAdvanced) {
    auto scheduler = TestScheduler::make();
    EXPECT_EQ(scheduler->now(), DispatchTime{1});
    bool ran = false;
    scheduler->schedule([&] { ran = true; });
    EXPECT_FALSE(ran);  // nothing runs when scheduled
    // From 1 ns, 5 ns more gives 6; the undelayed action was due at 1 and runs on the way.
    scheduler->advance(ns(5));
    EXPECT_EQ(scheduler->now(), DispatchTime{6});
    EXPECT_TRUE(ran);
}

TEST(TestScheduler, RunsByTimeThenBySchedulingOrder) {
    Log log;
    log.scheduler->schedule(seconds(3), log.record("3s"));
    log.scheduler->schedule(seconds(1), log.record("1s-a"));
    log.scheduler->schedule(seconds(2), log.record("2s"));
    log.scheduler->schedule(seconds(1), log.record("1s-b"));
    // Four schedule calls have given sequence numbers up to 4; these break ties between equal
    // times, so "1s-a" comes before "1s-b".
    EXPECT_EQ(log.scheduler->lastSequence(), 4u);

    log.scheduler->advance(seconds(3));
    EXPECT_EQ(log.names(), (std::vector<std::string>{"1s-a", "1s-b", "2s", "3s"}));
    EXPECT_EQ(log.runs[0].second, kSecond);
    EXPECT_EQ(log.runs[3].second, 3 * kSecond);
    EXPECT_TRUE(log.scheduler->scheduled().empty());
}

TEST(TestScheduler, AnItemExactlyAtTheEndRunsOneJustAfterDoesNot) {
    Log log;
    log.scheduler->schedule(seconds(1), log.record("at"));
    // Due 1 ns beyond the end of the first advance: the end itself is included, anything later
    // waits.
    log.scheduler->schedule(DispatchTimeInterval::nanoseconds(kSecond + 1), log.record("after"));
    log.scheduler->advance(seconds(1));
    EXPECT_EQ(log.names(), std::vector<std::string>{"at"});
    EXPECT_EQ(log.scheduler->now(), DispatchTime{1 + kSecond});
    log.scheduler->advance(ns(1));
    EXPECT_EQ(log.names(), (std::vector<std::string>{"at", "after"}));
}

TEST(TestScheduler, AnActionSchedulingForTheCurrentTimeSeesItRunInTheSameAdvance) {
    Log log;
    // Runs at 1 s and schedules two more: "now" is due at once and still falls within this
    // advance, while "later" is due at 1.5 s and remains as the one scheduled item.
    log.scheduler->schedule(seconds(1), [&] {
        log.runs.emplace_back("outer", 0);
        log.scheduler->schedule(log.record("now"));
        log.scheduler->schedule(ms(500), log.record("later"));
    });
    log.scheduler->schedule(seconds(1), log.record("sibling"));
    log.scheduler->advance(seconds(1));
    // The added item goes to the end of the list, behind its sibling at the same time.
    EXPECT_EQ(log.names(), (std::vector<std::string>{"outer", "sibling", "now"}));
    // The third run is "now", and it still happened at 1 s.
    EXPECT_EQ(log.runs[2].second, kSecond);
    ASSERT_EQ(log.scheduler->scheduled().size(), 1u);
}

TEST(TestScheduler, RepeatingActionRunsOncePerIntervalAndStopsWhenCancelled) {
    Log log;
    auto cancel = log.scheduler->schedule(seconds(1), seconds(1), [&](const Scheduler::Cancel&) {
        // Builds a recording action and calls it on the spot, so the time noted is that of the
        // tick.
        log.record("tick")();
    });
    // Ticks at 1, 2 and 3 s fit into 3.5 s; the clock then goes on to the full 3.5 s rather than
    // stopping at the last tick.
    log.scheduler->advance(DispatchTimeInterval::milliseconds(3500));
    ASSERT_EQ(log.runs.size(), 3u);
    EXPECT_EQ(log.runs[0].second, 1 * kSecond);
    EXPECT_EQ(log.runs[1].second, 2 * kSecond);
    EXPECT_EQ(log.runs[2].second, 3 * kSecond);
    EXPECT_EQ(log.scheduler->now(), DispatchTime{1 + 3500'000'000});
    ASSERT_EQ(log.scheduler->scheduled().size(), 1u);  // the occurrence at 4 s

    // Takes the waiting occurrence at 4 s out of the list, so the run below finds nothing to do.
    cancel();
    EXPECT_TRUE(log.scheduler->scheduled().empty());
    cancel();  // again: no further effect
    log.scheduler->run();
    EXPECT_EQ(log.runs.size(), 3u);
}

TEST(TestScheduler, RepeatingActionThatCancelsItselfRunsNoMore) {
    auto scheduler = TestScheduler::make();
    int runs = 0;
    scheduler->schedule(seconds(1), seconds(1), [&](const Scheduler::Cancel& cancel) {
        if (++runs == 2) cancel();
    });
    // Ten ticks would fit; the second one cancels, and no further occurrence may stay in the list.
    scheduler->advance(seconds(10));
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(scheduler->scheduled().empty());
}

TEST(TestScheduler, RepeatingActionKeepsThePriorityOfTheCallThatCreatedIt) {
    Log log;
    log.scheduler->schedule(seconds(1), seconds(1), [&](const Scheduler::Cancel&) { log.record("repeat")(); });
    // Scheduled before the second occurrence of "repeat" is due, yet it runs after it: an
    // occurrence is ordered by the original schedule call, not by when it was queued.
    log.scheduler->schedule(seconds(2), log.record("once"));
    log.scheduler->advance(seconds(2));
    // At 2 s both are due; the repeating action was scheduled first.
    EXPECT_EQ(log.names(), (std::vector<std::string>{"repeat", "repeat", "once"}));
}

TEST(TestScheduler, NegativeAdvanceChangesNothing) {
    Log log;
    log.scheduler->schedule(log.record("pending"));
    log.scheduler->advance(seconds(2));
    log.scheduler->schedule(log.record("later"));
    // "later" is already due at the current time, but a negative advance runs nothing and does not
    // move the clock back from 2 s.
    log.scheduler->advance(seconds(-1));
    EXPECT_EQ(log.scheduler->now(), DispatchTime{1 + 2 * kSecond});
    EXPECT_EQ(log.names(), std::vector<std::string>{"pending"});
}

TEST(TestScheduler, AdvanceToNextAndRunOnAnEmptySchedulerDoNothing) {
    auto scheduler = TestScheduler::make();
    EXPECT_FALSE(scheduler->advanceToNext());
    scheduler->run();
    EXPECT_EQ(scheduler->now(), DispatchTime{1});
}

TEST(TestScheduler, AdvanceToNextUsesTheFirstItemInListOrder) {
    Log log;
    log.scheduler->schedule(seconds(3), log.record("3s"));
    log.scheduler->schedule(seconds(1), log.record("1s"));
    log.scheduler->schedule(seconds(5), log.record("5s"));
    // The list is not re-sorted before looking: the first item is the one at 3 s.
    EXPECT_TRUE(log.scheduler->advanceToNext());
    // Moving to the 3 s item passes 1 s, so the earlier item runs first although it stands second
    // in the list.
    EXPECT_EQ(log.names(), (std::vector<std::string>{"1s", "3s"}));
    EXPECT_EQ(log.scheduler->now(), DispatchTime{1 + 3 * kSecond});
    log.scheduler->run();
    EXPECT_EQ(log.names(), (std::vector<std::string>{"1s", "3s", "5s"}));
    EXPECT_EQ(log.scheduler->now(), DispatchTime{1 + 5 * kSecond});
}

TEST(TestScheduler, AnActionThatAdvancesPastTheTargetEndsTheOuterAdvanceThere) {
    Log log;
    log.scheduler->schedule(seconds(1), [&] {
        log.runs.emplace_back("nested", 0);
        // Called at 1 s, this moves the clock to 11 s and runs the 5 s item on the way. The outer
        // advance was aiming for 2 s, which is now in the past, so it must leave the clock at 11
        // s.
        log.scheduler->advance(seconds(10));
    });
    log.scheduler->schedule(seconds(5), log.record("5s"));
    log.scheduler->advance(seconds(2));
    EXPECT_EQ(log.names(), (std::vector<std::string>{"nested", "5s"}));
    EXPECT_EQ(log.runs[1].second, 5 * kSecond);
    EXPECT_EQ(log.scheduler->now(), DispatchTime{1 + 11 * kSecond});
}

TEST(TestScheduler, NegativeDelayIsDueAtOnceAndRunTerminates) {
    Log log;
    log.scheduler->advance(seconds(5));
    // Nominally due at 2 s while the clock is at 5 s; it runs at 5 s, since the clock never goes
    // back.
    log.scheduler->schedule(seconds(-3), log.record("late"));
    log.scheduler->run();
    ASSERT_EQ(log.names(), std::vector<std::string>{"late"});
    EXPECT_EQ(log.runs[0].second, 5 * kSecond);
}

TEST(TestScheduler, RepeatingWithoutAPositiveInterval) {
    auto scheduler = TestScheduler::make();
    try {
        scheduler->schedule(seconds(1), seconds(0), [](const Scheduler::Cancel&) {});
        // Reached only if schedule accepted the zero interval.
        FAIL() << "a zero interval would repeat for ever at one instant";
    } catch (const platform::FatalError& error) {
        EXPECT_EQ(error.message(), "TestScheduler: a repeating action needs a positive interval");
    }
    int runs = 0;
    // An interval of never is accepted: the action runs once at 1 s and has no next occurrence, so
    // run comes to an end.
    scheduler->schedule(seconds(1), DispatchTimeInterval::never(), [&](const Scheduler::Cancel&) { ++runs; });
    scheduler->run();
    EXPECT_EQ(runs, 1);
}

TEST(TestScheduler, CancelFunctionsOutliveTheScheduler) {
    auto scheduler = TestScheduler::make();
    auto cancel = scheduler->schedule(seconds(1), seconds(1), [](const Scheduler::Cancel&) {});
    // Drops the test's only reference to the scheduler, while the cancel function is still held.
    scheduler.reset();
    cancel();  // does nothing, does not crash
}

}  // namespace
}  // namespace zntchronel
