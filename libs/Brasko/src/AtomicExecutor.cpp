/*
 * Passes one busy flag along a queue of suspended waiters and stops the process when a task would
 * wait for itself.
 */
#include "Brasko/AtomicExecutor.hpp"

#include "platform/core/Fatal.hpp"

namespace brasko {

AtomicExecutor::AtomicExecutor() : Actor("AtomicExecutor") {}

platform::Task<bool> AtomicExecutor::isBusy() {
    co_await hop();
    co_return isBusy_;
}

platform::Task<std::size_t> AtomicExecutor::waiterCount() {
    co_await hop();
    co_return continuations_.size();
}

void AtomicExecutor::resumeNextWaiter() {
    if (continuations_.empty()) {
        isBusy_ = false;
        return;
    }
    // isBusy_ stays true, so the turn passes straight to this waiter. It leaves the queue before
    // resuming, so code it runs sees the queue without it.
    auto next = std::move(continuations_.front());
    continuations_.pop_front();
    next.resume();
}

void AtomicExecutor::checkNotNested() const {
    if (runningTask_ && runningTask_ == platform::detail::currentTask()) {
        platform::fatalError(
            "AtomicExecutor.atomically(_:) called from inside a block of the same executor: it would wait for "
            "itself");
    }
}

}  // namespace brasko
