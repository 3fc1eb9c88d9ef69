#pragma once
// The locking protocol: lock() and unlock(), and tryLock(). Implementations
// also satisfy the standard Lockable requirements (std::lock_guard,
// std::unique_lock).
namespace platform {

class NSLocking {
public:
    virtual ~NSLocking() = default;
    virtual void lock() = 0;
    virtual void unlock() = 0;
    /// Takes the lock when free; false (changing nothing) when held.
    virtual bool tryLock() = 0;
    bool try_lock() { return tryLock(); }
};

}  // namespace platform
