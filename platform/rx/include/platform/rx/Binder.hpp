#pragma once
// The receiving side of a binding to a UI object: it holds its target
// weakly, applies each value on the main scheduler and does nothing once the
// target is gone. Errors sent to it are reported on the console.
#include <functional>
#include <memory>
#include <utility>

#include "platform/rx/ErrorDescription.hpp"
#include "platform/rx/MainScheduler.hpp"
#include "platform/rx/Observer.hpp"

namespace platform::rx {

template <class T>
class Binder {
public:
    template <class Target, class F>
        requires std::invocable<F&, Target&, const T&>
    Binder(std::weak_ptr<Target> target, F binding, SchedulerPtr scheduler = MainScheduler::instance())
        : Binder(std::function<void(const T&)>(
                     [target = std::move(target), binding = std::move(binding)](const T& value) mutable {
                         if (auto strong = target.lock()) {
                             binding(*strong, value);
                         }
                     }),
                 std::move(scheduler)) {}

    /// Applies values with `apply`, which reaches its target on its own.
    explicit Binder(std::function<void(const T&)> apply, SchedulerPtr scheduler = MainScheduler::instance())
        : apply_(std::move(apply)), scheduler_(std::move(scheduler)) {}

    void onNext(const T& value) const {
        scheduler_->schedule([apply = apply_, value] { apply(value); });
    }

    Observer<T> asObserver() const {
        auto self = *this;
        return Observer<T>([self](const T& value) { self.onNext(value); },
                           detail::bindingErrorReporter());
    }

private:
    std::function<void(const T&)> apply_;
    SchedulerPtr scheduler_;
};

}  // namespace platform::rx
