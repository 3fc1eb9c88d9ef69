#pragma once
// A process-wide shared instance that a test reset drops: created on first
// use by the given factory, kept until the reset hook named at construction
// runs. Declare one at namespace scope in the owner's source file.
//
// The factory runs under the instance's lock, so it must not ask for the
// same instance; `afterCreate` runs once for a new instance after the lock
// is released (for start-up work that may call back into the owner).
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/core/ResetHooks.hpp"

namespace platform {

template <class T>
class SharedInstance {
public:
    explicit SharedInstance(const std::string& resetHookName) {
        registerResetHook(resetHookName, [this] { reset(); });
    }
    SharedInstance(const SharedInstance&) = delete;
    SharedInstance& operator=(const SharedInstance&) = delete;

    template <class Make>
    std::shared_ptr<T> get(Make&& make, const std::function<void(T&)>& afterCreate = nullptr) {
        std::shared_ptr<T> created;
        {
            std::lock_guard lock(mutex_);
            if (instance_) return instance_;
            instance_ = std::forward<Make>(make)();
            created = instance_;
        }
        if (afterCreate) afterCreate(*created);
        return created;
    }

    /// Puts `instance` in place of the current one (tests: a store over a
    /// test root); the next reset drops it as usual.
    void set(std::shared_ptr<T> instance) {
        std::shared_ptr<T> dropped;
        std::lock_guard lock(mutex_);
        dropped.swap(instance_);
        instance_ = std::move(instance);
    }

    void reset() {
        std::shared_ptr<T> dropped;
        std::lock_guard lock(mutex_);
        dropped.swap(instance_);
    }

private:
    std::mutex mutex_;
    std::shared_ptr<T> instance_;
};

}  // namespace platform
