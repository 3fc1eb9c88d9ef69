#pragma once
// Foundation's lock: not recursive, with an optional name.
#include <mutex>
#include <string>

#include "platform/concurrency/NSLocking.hpp"

namespace platform {

class NSLock final : public NSLocking {
public:
    NSLock() = default;
    NSLock(const NSLock&) = delete;
    NSLock& operator=(const NSLock&) = delete;

    void lock() override { mutex_.lock(); }
    void unlock() override { mutex_.unlock(); }
    bool tryLock() override { return mutex_.try_lock(); }

    std::string name;

private:
    std::mutex mutex_;
};

}  // namespace platform
