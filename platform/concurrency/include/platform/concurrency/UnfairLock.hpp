#pragma once
// The platform's cheapest lock: not recursive, unlocked by the thread that
// locked it, no fairness between waiters. Over std::mutex.
#include <mutex>

#include "platform/concurrency/NSLocking.hpp"

namespace platform {

class UnfairLock final : public NSLocking {
public:
    UnfairLock() = default;
    UnfairLock(const UnfairLock&) = delete;
    UnfairLock& operator=(const UnfairLock&) = delete;

    void lock() override { mutex_.lock(); }
    void unlock() override { mutex_.unlock(); }
    bool tryLock() override { return mutex_.try_lock(); }

private:
    std::mutex mutex_;
};

}  // namespace platform
