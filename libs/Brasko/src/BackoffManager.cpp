/*
 * Spaces out repeated attempts after failures, with a delay that is multiplied by a fixed factor
 * per failure up to a ceiling. recordOutcome keeps the failure count and the time of the last
 * outcome; waitIfNeeded reads both and sleeps for whatever part of the delay has not yet passed.
 * The coroutine methods await hop() before touching this shared state, whereas recordOutcome does
 * not hop itself.
 */
#include "Brasko/BackoffManager.hpp"

#include <cmath>
#include <limits>

#include "platform/concurrency/Clock.hpp"
#include "platform/foundation/Date.hpp"

namespace brasko {
namespace {

// The platform's task sleep in whole nanoseconds (truncated toward zero).
platform::Task<void> sleepSeconds(double seconds) {
    const double nanoseconds = seconds * 1e9;
    if (!std::isfinite(nanoseconds)) {
        platform::fatalError("Double value cannot be converted to UInt64 because it is either infinite or NaN");
    }
    // Values between -1 and 0 pass, since they truncate to zero.
    if (nanoseconds <= -1.0) {
        platform::fatalError("Double value cannot be converted to UInt64 because the result would be less than "
                             "UInt64.min");
    }
    // The bound is 2^64, the first double too large for the cast below; ruling it out here keeps
    // that conversion defined.
    if (nanoseconds >= 18446744073709551616.0) {
        platform::fatalError("Double value cannot be converted to UInt64 because the result would be greater "
                             "than UInt64.max");
    }
    const auto count = nanoseconds < 1.0 ? std::uint64_t{0} : static_cast<std::uint64_t>(nanoseconds);
    constexpr auto longest = static_cast<std::uint64_t>(std::numeric_limits<platform::Clock::rep>::max() / 2);
    if (count > longest) {
        // Beyond the clock's range: the same as never waking up on its own.
        co_await platform::TaskBase::sleepUntil(platform::Clock::time_point::max());
    } else {
        co_await platform::TaskBase::sleepNanoseconds(count);
    }
}

// Wall-clock seconds since 2001-01-01 00:00:00 UTC.
double referenceDateSeconds() { return platform::Date::now().timeIntervalSinceReferenceDate(); }

}  // namespace

BackoffManager::BackoffManager(double minDelay, double maxDelay, double factor)
    : Actor("BackoffManager"),
      minDelay_(minDelay),
      maxDelay_(maxDelay),
      factor_(factor),
      sleep_(&sleepSeconds),
      now_(&referenceDateSeconds) {}

platform::Task<std::int64_t> BackoffManager::failedOperationsCount() {
    co_await hop();
    co_return failedOperationsCount_;
}

platform::Task<void> BackoffManager::setFailedOperationsCount(std::int64_t count) {
    co_await hop();
    failedOperationsCount_ = count;
}

platform::Task<std::optional<double>> BackoffManager::lastOperationTimeInterval() {
    co_await hop();
    co_return lastOperationTimeInterval_;
}

platform::Task<void> BackoffManager::setLastOperationTimeInterval(std::optional<double> seconds) {
    co_await hop();
    lastOperationTimeInterval_ = seconds;
}

platform::Task<void> BackoffManager::waitIfNeeded() {
    co_await hop();
    // With a count below one or no recorded time there is nothing to wait for.
    if (failedOperationsCount_ < 1 || !lastOperationTimeInterval_) co_return;
    const double elapsed = now_() - *lastOperationTimeInterval_;
    // The first failure waits minDelay_. With minDelay_ 1, factor_ 2, three failures and a ceiling
    // of 10, the delay is 1 * 2^2 = 4 seconds; if 1.5 have elapsed, 2.5 are slept.
    double delay = minDelay_ * std::pow(factor_, static_cast<double>(failedOperationsCount_ - 1));
    if (maxDelay_ < delay) delay = maxDelay_;
    if (elapsed < delay) {
        try {
            co_await sleep_(delay - elapsed);
        } catch (const platform::CancellationError&) {
            // Cancelled while waiting: the wait simply ends.
        }
    }
}

void BackoffManager::recordOutcome(bool succeeded) {
    if (succeeded) {
        // One success clears the whole streak, so the next waitIfNeeded returns without sleeping.
        failedOperationsCount_ = 0;
    } else if (__builtin_add_overflow(failedOperationsCount_, 1, &failedOperationsCount_)) {
        platform::fatalError("BackoffManager: failedOperationsCount overflowed");
    }
    // Stamped after failures and successes alike; the next delay is measured from here.
    lastOperationTimeInterval_ = now_();
}

}  // namespace brasko
