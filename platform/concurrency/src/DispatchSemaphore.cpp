/*
 * Counts permits under a mutex, with blocked waits going through the runtime so that it can manage
 * the waiting thread.
 */
#include "platform/concurrency/DispatchSemaphore.hpp"

#include "platform/concurrency/Runtime.hpp"

namespace platform {

void DispatchSemaphore::wait() {
    std::unique_lock lock(mutex_);
    if (value_ <= 0) {
        ++waiters_;
        try {
            Runtime::blockUntil(lock, cv_, [this] { return value_ > 0; }, "DispatchSemaphore.wait()");
        } catch (...) {
            // waiters_ must drop even when the wait throws, or later signals would report waking a
            // thread that is gone.
            if (!lock.owns_lock()) lock.lock();
            --waiters_;
            throw;
        }
        --waiters_;
    }
    --value_;
}

bool DispatchSemaphore::tryWait() {
    std::lock_guard lock(mutex_);
    if (value_ <= 0) return false;
    --value_;
    return true;
}

bool DispatchSemaphore::signal() {
    bool woke;
    {
        std::lock_guard lock(mutex_);
        ++value_;
        woke = waiters_ > 0;
    }
    cv_.notify_one();
    return woke;
}

}  // namespace platform
