#pragma once
// A thin object around one unfair lock word. Not recursive: the thread that
// holds it must not lock it again, and must be the one that unlocks it. No
// order between waiting threads is promised. The word lives inside this heap
// object and is never copied or moved.
#include "Brasko/OSCompatibleLocking.hpp"
#include "platform/concurrency/UnfairLock.hpp"

namespace brasko {

class UnfairLock final : public OSCompatibleLocking {
public:
    UnfairLock() = default;
    UnfairLock(const UnfairLock&) = delete;
    UnfairLock& operator=(const UnfairLock&) = delete;

    void lock() override { monitor_.lock(); }
    void unlock() override { monitor_.unlock(); }
    /// True when the lock was free and is now held by the caller.
    bool tryLock() override { return monitor_.tryLock(); }

    /// The lock word, addressed in place.
    platform::UnfairLock& monitor() noexcept { return monitor_; }

private:
    platform::UnfairLock monitor_;
};

}  // namespace brasko
