/*
 * Checks how BackoffManager spaces attempts after failures and how retryWithBackoff repeats an
 * operation through it. The fixture's operation logs the manual-clock time of each attempt and
 * fails while failuresLeft is above zero, so a list such as {0, 300, 900} shows the waits
 * directly. The manager keeps the failure count and the time of the last attempt between calls, so
 * tests build a fresh one for each scenario. runAdvancing moves the clock as far as a task needs,
 * while runUntilIdle leaves it still, to catch a task in the middle of a wait.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Brasko/BackoffManager.hpp"
#include "platform/concurrency/TaskLocal.hpp"
#include "platform/foundation/Date.hpp"
#include "platform/testing/World.hpp"

namespace brasko {
namespace {

using namespace std::chrono_literals;
using platform::Task;

// Carries the number of the attempt that threw, so a test can tell which failure reached the
// caller.
struct AttemptFailed : std::exception {
    explicit AttemptFailed(int n) : attempt(n) {}
    const char* what() const noexcept override { return "attempt failed"; }
    int attempt;
};

// An operation that records when each attempt starts (milliseconds of the
// manual clock since the fixture began) and fails until told otherwise.
struct BackoffFixture : ::testing::Test {
    platform::test::World world;
    platform::Clock::time_point start = world.now();
    std::vector<long> attemptTimes;
    // Practically endless failure by default; a test that wants success sets a small number first.
    int failuresLeft = std::numeric_limits<int>::max();

    long elapsedMs() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(world.now() - start).count();
    }
    // The lambda captures the fixture, so copies of it share one log and one failure budget. The
    // attempt number is the log size after the push, so it starts at 1 and is also the value
    // returned on success.
    auto operation() {
        return [this]() -> Task<int> {
            attemptTimes.push_back(elapsedMs());
            const int attempt = static_cast<int>(attemptTimes.size());
            if (failuresLeft > 0) {
                --failuresLeft;
                throw AttemptFailed(attempt);
            }
            co_return attempt;
        };
    }
    // One attempt through the manager; the clock moves only as far as the
    // attempt's own wait needs.
    int attempt(const std::shared_ptr<BackoffManager>& manager) {
        // op and the manager are captured by reference, which holds because runAdvancing finishes
        // the task before this function returns.
        auto op = operation();
        auto task = platform::startTask([&]() -> Task<int> { co_return co_await manager->run(op); });
        return world.runAdvancing(task);
    }
    // Expects AttemptFailed, so it needs failuresLeft above zero. Any wait the manager owes from
    // earlier failures is spent here, before the attempt.
    void failOnce(const std::shared_ptr<BackoffManager>& manager) {
        EXPECT_THROW(attempt(manager), AttemptFailed);
    }
};

using BackoffManagerTest = BackoffFixture;

TEST_F(BackoffManagerTest, RetriesWaitTheGrowingCappedDelayAfterEachFailure) {
    // The arguments are the first delay, the cap and the growth factor, in seconds: 0.3, then 0.6,
    // then 1.2 cut to 1.0.
    auto manager = std::make_shared<BackoffManager>(0.3, 1.0, 2.0);
    auto task = retryWithBackoff(manager, 4, std::nullopt, [](const std::exception_ptr&) { return true; }, operation());
    try {
        world.runAdvancing(task);
        FAIL() << "every attempt fails";
    } catch (const AttemptFailed& error) {
        EXPECT_EQ(error.attempt, 5);  // the last attempt's error, unchanged
    }
    // 0.3 s after one failure, 0.6 s after two, then capped at 1 s.
    EXPECT_EQ(attemptTimes, (std::vector<long>{0, 300, 900, 1900, 2900}));
    // The count includes the last failure, which was not followed by a retry.
    EXPECT_EQ(world.run(manager->failedOperationsCount()), 5);
}

TEST_F(BackoffManagerTest, FirstAttemptAndAttemptsAfterSuccessDoNotWait) {
    auto manager = std::make_shared<BackoffManager>(0.3, 1.0, 2.0);
    failuresLeft = 1;
    failOnce(manager);
    EXPECT_EQ(attempt(manager), 2);  // waits 0.3 s, succeeds
    // A success sets the count back to zero, which is why the next attempt has no wait.
    EXPECT_EQ(world.run(manager->failedOperationsCount()), 0);
    attempt(manager);  // at once, however soon
    EXPECT_EQ(attemptTimes, (std::vector<long>{0, 300, 300}));
}

TEST_F(BackoffManagerTest, NoWaitOnceTheDelayHasAlreadyPassed) {
    auto manager = std::make_shared<BackoffManager>(0.3, 1.0, 2.0);
    failOnce(manager);
    // 500 ms is more than the 300 ms owed after one failure, so the second attempt starts at 500
    // with no further wait.
    world.advance(500ms);
    failOnce(manager);
    EXPECT_EQ(attemptTimes, (std::vector<long>{0, 500}));
}

TEST_F(BackoffManagerTest, WaitsOnlyTheRestOfTheDelay) {
    auto manager = std::make_shared<BackoffManager>(0.3, 1.0, 2.0);
    // The time is optional and empty on a new manager; -1 stands in for that empty case.
    const double now = world.run(manager->lastOperationTimeInterval()).value_or(-1);
    EXPECT_EQ(now, -1);  // none before the first attempt ended
    failOnce(manager);
    failOnce(manager);
    failOnce(manager);  // three failures in a row: 1 s required
    world.advance(200ms);
    const long before = elapsedMs();
    failOnce(manager);
    // The delay is measured from the end of the last attempt: 1000 ms required less the 200 ms
    // already passed leaves 800.
    EXPECT_EQ(attemptTimes.back() - before, 800);
}

TEST_F(BackoffManagerTest, ClockGoingBackLengthensTheWait) {
    auto manager = std::make_shared<BackoffManager>(0.3, 1.0, 2.0);
    failOnce(manager);
    // Moves the wall time alone. The manager now sees the last attempt 500 ms in the future, so it
    // waits 300 + 500 = 800 ms, and the elapsed clock behind attemptTimes shows it.
    world.setWallTime(platform::Clock::wallNow() - 500ms);
    failOnce(manager);
    EXPECT_EQ(attemptTimes, (std::vector<long>{0, 800}));
}

TEST_F(BackoffManagerTest, FactorBelowOneShrinksTheDelay) {
    // Halving after each failure gives waits of 1000, 500 and 250 ms, hence starts at 0, 1000,
    // 1500 and 1750. The cap of 10 s is not reached.
    auto manager = std::make_shared<BackoffManager>(1.0, 10.0, 0.5);
    for (int i = 0; i < 4; ++i) failOnce(manager);
    EXPECT_EQ(attemptTimes, (std::vector<long>{0, 1000, 1500, 1750}));
}

TEST_F(BackoffManagerTest, StateIsReadableAndWritableOnTheActor) {
    auto manager = std::make_shared<BackoffManager>(0.3, 1.0, 2.0);
    // Count and time are set together: the count gives the length of the wait and the time gives
    // the moment it runs from.
    world.run(manager->setFailedOperationsCount(2));
    const double now = platform::Date::now().timeIntervalSinceReferenceDate();
    world.run(manager->setLastOperationTimeInterval(now));
    failOnce(manager);  // two failures recorded: 0.6 s
    EXPECT_EQ(attemptTimes, (std::vector<long>{600}));
    EXPECT_EQ(world.run(manager->failedOperationsCount()), 3);
    // The time is written again when the attempt ends, 0.6 s later. The tolerance allows for
    // rounding in the double arithmetic.
    EXPECT_NEAR(*world.run(manager->lastOperationTimeInterval()), now + 0.6, 1e-6);
}

TEST_F(BackoffManagerTest, RetryCountsAndThePredicate) {
    // Expected results for one mix of retry limit and predicate answers. The predicate is asked
    // after a failure only while retries remain, so it is not called after the last permitted
    // attempt.
    struct Case {
        std::int64_t maxRetries;
        int allowedRetries;  // how many times the predicate says yes
        int expectedAttempts;
        int expectedPredicateCalls;
    };
    const Case cases[] = {
        {0, 100, 1, 0},  // one attempt, predicate never asked
        {2, 100, 3, 2},  // maxRetries + 1 attempts
        {3, 0, 1, 1},    // predicate says no at once
        {5, 2, 3, 3},
    };
    for (const auto& c : cases) {
        // The attempt number comes from the log size, so a log left over from the previous case
        // would shift each expected number.
        attemptTimes.clear();
        auto manager = std::make_shared<BackoffManager>(0.3, 1.0, 2.0);
        int predicateCalls = 0;
        auto task = retryWithBackoff(manager, c.maxRetries, std::nullopt,
                                     [&, c](const std::exception_ptr& error) {
                                         EXPECT_NE(error, nullptr);
                                         // Says yes allowedRetries times, then no. With {5, 2} the
                                         // answers are yes, yes, no, which gives three attempts
                                         // and three calls although five retries were permitted.
                                         return predicateCalls++ < c.allowedRetries;
                                     },
                                     operation());
        try {
            world.runAdvancing(task);
            ADD_FAILURE() << "every attempt fails";
        } catch (const AttemptFailed& error) {
            EXPECT_EQ(error.attempt, c.expectedAttempts) << c.maxRetries;
        }
        EXPECT_EQ(static_cast<int>(attemptTimes.size()), c.expectedAttempts) << c.maxRetries;
        EXPECT_EQ(predicateCalls, c.expectedPredicateCalls) << c.maxRetries;
    }
}

TEST_F(BackoffManagerTest, SucceedsAfterFailuresAndReturnsTheValue) {
    auto manager = std::make_shared<BackoffManager>(0.3, 1.0, 2.0);
    // Attempts 1 and 2 fail and attempt 3 returns its own number, within the limit of three
    // retries.
    failuresLeft = 2;
    auto task = retryWithBackoff(manager, 3, std::nullopt, [](const std::exception_ptr&) { return true; }, operation());
    EXPECT_EQ(world.runAdvancing(task), 3);
    EXPECT_EQ(world.run(manager->failedOperationsCount()), 0);
}

TEST_F(BackoffManagerTest, CancellingDuringTheWaitRunsTheNextAttemptAtOnceThenEndsCancelled) {
    auto manager = std::make_shared<BackoffManager>(0.3, 1.0, 2.0);
    int predicateCalls = 0;
    auto task = retryWithBackoff(manager, 3, std::nullopt,
                                 [&](const std::exception_ptr&) {
                                     ++predicateCalls;
                                     return true;
                                 },
                                 operation());
    world.runUntilIdle();  // first attempt failed, waiting 0.3 s
    ASSERT_EQ(attemptTimes.size(), 1u);
    world.advance(100ms);
    // Cancelling cuts the 0.3 s wait short at 100 ms. The second attempt runs then and fails, and
    // the task ends with CancellationError instead of AttemptFailed, without asking the predicate
    // again.
    task.cancel();
    EXPECT_THROW(world.run(task), platform::CancellationError);
    EXPECT_EQ(attemptTimes, (std::vector<long>{0, 100}));
    EXPECT_EQ(predicateCalls, 1);
}

TEST_F(BackoffManagerTest, CancellingTheCallerDoesNotCancelTheRetryTask) {
    auto manager = std::make_shared<BackoffManager>(0.3, 1.0, 2.0);
    failuresLeft = 1;
    auto op = operation();
    // Declared outside the caller so that the retry task can still be awaited after the caller has
    // returned.
    Task<int> inner;
    auto caller = platform::startTask([&]() -> Task<void> {
        inner = retryWithBackoff(manager, 2, std::nullopt, [](const std::exception_ptr&) { return true; }, op);
        co_return;
    });
    world.runUntilIdle();
    caller.cancel();
    // The retry task was in its 0.3 s wait when the caller was cancelled; it goes on, and the
    // second attempt returns 2.
    EXPECT_EQ(world.runAdvancing(inner), 2);
}

TEST_F(BackoffManagerTest, TheTaskTakesThePriorityAndTaskLocalValues) {
    static platform::TaskLocal<std::string> requestID{"none"};
    auto manager = std::make_shared<BackoffManager>(0.3, 1.0, 2.0);
    platform::TaskPriority seenPriority{};
    std::string seenLocal;
    // Writes what it sees into the test's variables, so the later run overwrites the priority seen
    // by the earlier one.
    auto probe = [&]() -> Task<int> {
        seenPriority = platform::TaskBase::currentPriority();
        seenLocal = requestID.get();
        co_return 1;
    };
    // No priority is passed to retryWithBackoff inside, so its task must take high and the bound
    // value r-1 from the task that creates it.
    auto outer = platform::startTask(platform::TaskPriority::high, [&]() -> Task<int> {
        co_return co_await requestID.withValue("r-1", [&]() -> Task<int> {
            auto inherited =
                retryWithBackoff(manager, 0, std::nullopt, [](const std::exception_ptr&) { return true; }, probe);
            co_return co_await inherited;
        });
    });
    EXPECT_EQ(world.run(outer), 1);
    EXPECT_EQ(seenPriority, platform::TaskPriority::high);
    EXPECT_EQ(seenLocal, "r-1");

    // An explicit priority wins over the inherited one.
    auto lowered = retryWithBackoff(manager, 0, platform::TaskPriority::background,
                                    [](const std::exception_ptr&) { return true; }, probe);
    world.run(lowered);
    EXPECT_EQ(seenPriority, platform::TaskPriority::background);
}

TEST_F(BackoffManagerTest, TwoAttemptsStartedTogetherOnAFreshManagerBothRunAtOnce) {
    auto manager = std::make_shared<BackoffManager>(0.3, 1.0, 2.0);
    auto op = operation();
    auto first = platform::startTask([&]() -> Task<int> { co_return co_await manager->run(op); });
    auto second = platform::startTask([&]() -> Task<int> { co_return co_await manager->run(op); });
    world.runUntilIdle();
    // Neither start is held back, since no failure has been recorded when each attempt checks for
    // a wait. Had the second one seen the first one's failure, the list would be {0, 300}.
    EXPECT_EQ(attemptTimes, (std::vector<long>{0, 0}));
    EXPECT_THROW(world.run(first), AttemptFailed);
    EXPECT_THROW(world.run(second), AttemptFailed);
    EXPECT_EQ(world.run(manager->failedOperationsCount()), 2);
}

TEST_F(BackoffManagerTest, MisuseStops) {
    auto manager = std::make_shared<BackoffManager>(0.3, 1.0, 2.0);
    auto negative = retryWithBackoff(manager, -1, std::nullopt, [](const std::exception_ptr&) { return true; },
                                     operation());
    try {
        // The stop happens before the operation is called, as the empty log below confirms. The
        // task is built without trouble; the error appears when it is run.
        world.run(negative);
        FAIL() << "a negative retry count stops";
    } catch (const platform::FatalError& error) {
        EXPECT_EQ(error.message(), "retryWithBackoff: maxRetries must not be negative");
    }
    EXPECT_TRUE(attemptTimes.empty());

    // Delays that a UInt64 sleep length cannot hold: infinity, and 1e20, which is already beyond
    // the largest UInt64 of about 1.8e19.
    const struct {
        double delay;
        std::string message;
    } sleeps[] = {
        {std::numeric_limits<double>::infinity(),
         "Double value cannot be converted to UInt64 because it is either infinite or NaN"},
        {1e20, "Double value cannot be converted to UInt64 because the result would be greater than UInt64.max"},
    };
    auto saturated = std::make_shared<BackoffManager>(0.3, 1.0, 2.0);
    // The attempt fails as usual, but adding one to the largest int64 value would overflow, so
    // FatalError replaces AttemptFailed.
    world.run(saturated->setFailedOperationsCount(std::numeric_limits<std::int64_t>::max()));
    try {
        attempt(saturated);
        ADD_FAILURE() << "the failure count cannot grow";
    } catch (const platform::FatalError& error) {
        EXPECT_EQ(error.message(), "BackoffManager: failedOperationsCount overflowed");
    }

    for (const auto& s : sleeps) {
        // The delay is also passed as the cap, so the cap cannot bring it down to a usable length.
        // The first failure needs no wait; the second attempt is the one that must sleep.
        auto huge = std::make_shared<BackoffManager>(s.delay, s.delay, 2.0);
        failOnce(huge);
        try {
            attempt(huge);
            ADD_FAILURE() << "the sleep cannot be expressed";
        } catch (const platform::FatalError& error) {
            EXPECT_EQ(error.message(), s.message);
        }
    }
}

}  // namespace
}  // namespace brasko
