/*
 * Runs a clean-up action at most once, even when several threads dispose handles that share one
 * state.
 */
#include "platform/rx/Disposable.hpp"

#include <atomic>
#include <mutex>

#include "platform/rx/DisposeBag.hpp"

namespace platform::rx {

struct Disposable::State {
    std::mutex mutex;
    std::function<void()> action;
    std::atomic<bool> disposed{false};
};

Disposable::Disposable(std::function<void()> action) : state_(std::make_shared<State>()) {
    state_->action = std::move(action);
}

void Disposable::dispose() const {
    if (!state_ || state_->disposed.exchange(true)) {
        return;
    }
    std::function<void()> action;
    {
        std::lock_guard lock(state_->mutex);
        // Moved out so the action runs without the lock and its captures are freed afterwards.
        action.swap(state_->action);
    }
    if (action) {
        action();
    }
}

// Can be true while the action is still running; stays false without a state.
bool Disposable::isDisposed() const { return state_ && state_->disposed.load(); }

void Disposable::disposed(DisposeBag& bag) const { bag.insert(*this); }

}  // namespace platform::rx
