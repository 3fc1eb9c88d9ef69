/*
 * Lets tasks wait, with a time limit, for a completion that happens once. Each waiter registers a
 * stream continuation under the mutex, and complete() and a timer both yield into that stream. The
 * first outcome read decides whether wait() returns or throws.
 */
#include "Vantor/SetupCompletionSignal.hpp"

#include <optional>
#include <vector>

#include "Vantor/VantorError.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/concurrency/DispatchWorkItem.hpp"
#include "platform/net/URLError.hpp"

namespace vantor::VantorImplementation {

bool SetupCompletionSignal::complete() {
    std::vector<Continuation> released;
    {
        std::lock_guard lock(mutex_);
        // Later calls report false and wake nobody, since the first call has already taken the
        // waiters.
        if (completed_) return false;
        completed_ = true;
        for (auto& [id, continuation] : waiters_) released.push_back(continuation);
        waiters_.clear();
    }
    // Yielding happens after the lock is released, so code that a continuation wakes can take the
    // mutex again without deadlocking.
    for (const auto& continuation : released) continuation.yield(Outcome::completed);
    return true;
}

bool SetupCompletionSignal::isCompleted() const {
    std::lock_guard lock(mutex_);
    return completed_;
}

std::size_t SetupCompletionSignal::waiterCount() const {
    std::lock_guard lock(mutex_);
    return waiters_.size();
}

// The shared pointer is taken by value so that the coroutine keeps the signal alive while
// suspended.
platform::Task<void> SetupCompletionSignal::wait(std::shared_ptr<SetupCompletionSignal> signal,
                                                 platform::Clock::duration timeout) {
    auto made = platform::AsyncStream<Outcome>::makeStream();
    platform::AsyncStream<Outcome> stream = std::move(made.first);
    const Continuation continuation = made.second;
    std::uint64_t id = 0;
    {
        std::lock_guard lock(signal->mutex_);
        // The check and the registration share one lock, so complete() cannot slip between them
        // and miss this waiter.
        if (signal->completed_) co_return;
        id = signal->nextWaiter_++;
        signal->waiters_.emplace(id, continuation);
    }
    const platform::DispatchWorkItem timer([continuation] { continuation.yield(Outcome::timedOut); });
    platform::DispatchQueue::global().asyncAfter(platform::DispatchTime::now() + platform::Clock::toSeconds(timeout),
                                                 timer);
    // Iterating the stream is the cancellable part: a cancelled task ends it.
    const std::optional<Outcome> outcome = co_await stream.next();
    timer.cancel();
    {
        std::lock_guard lock(signal->mutex_);
        // Needed after a timeout or cancellation; after completion the entry is already gone and
        // erasing does nothing.
        signal->waiters_.erase(id);
    }
    if (outcome == Outcome::completed) co_return;
    // An empty outcome means the stream ended without a value, which is reported as cancelled.
    const long code = outcome ? platform::net::URLErrorCode::timedOut : platform::net::URLErrorCode::cancelled;
    throw VantorError::networkRequestFailed(std::make_exception_ptr(platform::net::makeURLError(code)));
}

}  // namespace vantor::VantorImplementation
