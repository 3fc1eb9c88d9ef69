#pragma once
// The process-wide state of a stand-in: one value behind one lock, put back
// to its initial value when the test reset hooks run. Owners keep one as a
// function-local static and reach the value only through with()/read():
//
//   platform::ResettableState<LauncherState>& state() {
//       static platform::ResettableState<LauncherState> s("platform.services.Launcher");
//       return s;
//   }
//   state().with([](LauncherState& s) { ++s.launches; });
//   int launches = state().read(&LauncherState::launches);
//
// The callback runs under the lock: it must not reach the same state again
// nor return a reference into it. The value a reset replaces is destroyed
// after the lock is released, so destructors of what it held (callbacks,
// shared objects) may use the state.
#include <functional>
#include <mutex>
#include <string>
#include <utility>

#include "platform/core/ResetHooks.hpp"

namespace platform {

template <class T>
class ResettableState {
public:
    explicit ResettableState(const std::string& resetHookName, std::function<T()> makeInitial = [] { return T{}; })
        : makeInitial_(std::move(makeInitial)), value_(makeInitial_()) {
        registerResetHook(resetHookName, [this] { reset(); });
    }
    ResettableState(const ResettableState&) = delete;
    ResettableState& operator=(const ResettableState&) = delete;

    /// Runs `f` with the value under the lock; returns what `f` returns.
    template <class F>
    decltype(auto) with(F&& f) {
        std::lock_guard lock(mutex_);
        return std::forward<F>(f)(value_);
    }
    template <class F>
    decltype(auto) with(F&& f) const {
        std::lock_guard lock(mutex_);
        return std::forward<F>(f)(std::as_const(value_));
    }

    /// A copy of one member, taken under the lock.
    template <class M>
    M read(M T::*member) const {
        std::lock_guard lock(mutex_);
        return value_.*member;
    }

    /// Back to the initial value (what the reset hook does).
    void reset() {
        T replaced = makeInitial_();
        {
            std::lock_guard lock(mutex_);
            std::swap(value_, replaced);
        }
    }

private:
    mutable std::mutex mutex_;
    std::function<T()> makeInitial_;
    T value_;
};

}  // namespace platform
