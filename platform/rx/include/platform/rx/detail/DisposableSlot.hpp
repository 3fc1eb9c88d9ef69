#pragma once
// Holds one replaceable resource (a timer, a late subscription): setting a
// new one ends the old one; once the slot is disposed, whatever is set is
// ended at once.
#include <mutex>

#include "platform/rx/Disposable.hpp"

namespace platform::rx::detail {

class DisposableSlot {
public:
    void set(Disposable next) {
        Disposable previous;
        {
            std::lock_guard lock(mutex_);
            if (!disposed_) {
                previous = std::exchange(current_, std::move(next));
                next = Disposable();
            }
        }
        previous.dispose();
        next.dispose();
    }
    void dispose() {
        Disposable previous;
        {
            std::lock_guard lock(mutex_);
            disposed_ = true;
            previous = std::exchange(current_, Disposable());
        }
        previous.dispose();
    }
    bool isDisposed() const {
        std::lock_guard lock(mutex_);
        return disposed_;
    }

private:
    mutable std::mutex mutex_;
    bool disposed_ = false;
    Disposable current_;
};

}  // namespace platform::rx::detail
