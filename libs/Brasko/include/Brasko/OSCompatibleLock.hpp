#pragma once
// The lock object the libraries guard their shared state with: every message
// goes to `locking`, a new UnfairLock unless replaced. Usable with
// std::lock_guard and std::unique_lock.
#include <memory>

#include "Brasko/OSCompatibleLocking.hpp"
#include "Brasko/UnfairLock.hpp"

namespace brasko {

class OSCompatibleLock final : public OSCompatibleLocking {
public:
    OSCompatibleLock() : locking_(std::make_shared<UnfairLock>()) {}
    OSCompatibleLock(const OSCompatibleLock&) = delete;
    OSCompatibleLock& operator=(const OSCompatibleLock&) = delete;

    const std::shared_ptr<OSCompatibleLocking>& locking() const noexcept { return locking_; }
    /// Replaces the lock behind this object; do not do it while it is held.
    void setLocking(std::shared_ptr<OSCompatibleLocking> locking) { locking_ = std::move(locking); }

    void lock() override { locking_->lock(); }
    void unlock() override { locking_->unlock(); }
    bool tryLock() override { return locking_->tryLock(); }

private:
    std::shared_ptr<OSCompatibleLocking> locking_;
};

}  // namespace brasko
