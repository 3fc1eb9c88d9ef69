#pragma once
// A counting semaphore. wait() blocks the calling thread until a signal()
// makes the count positive. Under test a wait never hangs: see
// Runtime::blockUntil (deterministic: other work runs while waiting, a
// deadlock is a fatal error; threaded: a watchdog time-out is a fatal error).
#include <condition_variable>
#include <mutex>

namespace platform {

class DispatchSemaphore {
public:
    explicit DispatchSemaphore(long value = 0) : value_(value) {}
    DispatchSemaphore(const DispatchSemaphore&) = delete;
    DispatchSemaphore& operator=(const DispatchSemaphore&) = delete;

    void wait();
    /// Takes one unit without blocking; false when none is available.
    bool tryWait();
    /// Returns whether a waiter was woken (the platform's non-zero result).
    bool signal();

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    long value_;
    long waiters_ = 0;
};

}  // namespace platform
