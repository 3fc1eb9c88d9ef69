#pragma once
// A subject with a current value: each new subscriber receives the current
// value at once, then every later event. After an error, value() rethrows it
// and new subscribers receive only the error; after completion they receive
// only the completion. Copies share one subject (reference semantics).
#include <exception>
#include <memory>
#include <mutex>

#include "platform/rx/detail/SubjectBase.hpp"

namespace platform::rx {

namespace detail {
template <class T>
struct BehaviorCore : SubjectCore<T> {
    explicit BehaviorCore(T initial) : value(std::move(initial)) {}
    void store(const T& v) { value = v; }
    void replay(const Observer<T>& observer, bool stopped) {
        if (!stopped) {
            observer.onNext(value);
        }
    }
    T value;
};
}  // namespace detail

template <class T>
class BehaviorSubject : public detail::SubjectBase<T, detail::BehaviorCore<T>> {
    using Base = detail::SubjectBase<T, detail::BehaviorCore<T>>;

public:
    explicit BehaviorSubject(T initial) : Base(std::make_shared<detail::BehaviorCore<T>>(std::move(initial))) {}

    /// The current value; rethrows the subject's error once it failed.
    T value() const {
        const auto& core = this->core();
        std::lock_guard lock(core->mutex());
        if (auto error = core->error()) {
            std::rethrow_exception(error);
        }
        return core->value;
    }
};

}  // namespace platform::rx
