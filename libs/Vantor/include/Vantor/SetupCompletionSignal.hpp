#pragma once
// The live client's "first setup has succeeded" signal: open at first,
// completed by the first successful setup and completed for the rest of the
// run. Requests made while no setup response is cached wait for it.
//
// A wait is bounded: it ends when the signal completes, with
// VantorError::networkRequestFailed carrying a time-out URL error when the
// given time passes first, or carrying a cancelled URL error when the
// waiting task is cancelled. (An unbounded wait would hold a request for the
// whole run when every setup fails.)
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "platform/concurrency/AsyncStream.hpp"
#include "platform/concurrency/Clock.hpp"
#include "platform/concurrency/Task.hpp"

namespace vantor::VantorImplementation {

class SetupCompletionSignal {
public:
    /// Completes the signal and releases every waiter. Gives false, changing
    /// nothing, when it was already completed.
    bool complete();
    bool isCompleted() const;

    /// Returns at once when completed; otherwise waits as described above.
    static platform::Task<void> wait(std::shared_ptr<SetupCompletionSignal> signal, platform::Clock::duration timeout);

    /// Waits in progress (for diagnostics and tests).
    std::size_t waiterCount() const;

private:
    enum class Outcome { completed, timedOut };
    using Continuation = platform::AsyncStream<Outcome>::Continuation;

    mutable std::mutex mutex_;
    bool completed_ = false;
    std::uint64_t nextWaiter_ = 0;
    std::map<std::uint64_t, Continuation> waiters_;
};

}  // namespace vantor::VantorImplementation
