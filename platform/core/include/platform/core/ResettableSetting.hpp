#pragma once
// A process-wide setting: the default until someone sets a value, back to
// the default when the test reset hooks run. Owners keep one as a function-
// local static and expose typed current()/setCurrent() over it.
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "platform/core/ResetHooks.hpp"

namespace platform {

template <class T>
class ResettableSetting {
public:
    ResettableSetting(const std::string& resetHookName, std::function<T()> makeDefault)
        : makeDefault_(std::move(makeDefault)) {
        registerResetHook(resetHookName, [this] {
            std::lock_guard lock(mutex_);
            value_.reset();
        });
    }
    ResettableSetting(const ResettableSetting&) = delete;
    ResettableSetting& operator=(const ResettableSetting&) = delete;

    T current() const {
        std::lock_guard lock(mutex_);
        return value_ ? *value_ : makeDefault_();
    }
    void set(T value) {
        std::lock_guard lock(mutex_);
        value_ = std::move(value);
    }

private:
    mutable std::mutex mutex_;
    std::function<T()> makeDefault_;
    std::optional<T> value_;
};

}  // namespace platform
