#pragma once
// A stream of a control's events (taps, value changes). It never fails.
// Two ways for a control to offer one: own a ControlEventSource and call
// send(), or hand its target-action registration to fromTargetAction().
#include <cstddef>
#include <functional>
#include <optional>
#include <utility>

#include "platform/rx/Observable.hpp"

namespace platform::rx {

template <class T>
class ControlEvent : public Observable<T> {
public:
    using Handler = std::function<void(const T&)>;
    using Token = std::size_t;

    ControlEvent() = default;
    explicit ControlEvent(Observable<T> events) : Observable<T>(std::move(events)) {}

    /// Each subscription registers a handler with the control through
    /// `add(handler)` (the control's target-action list then keeps the
    /// subscription) and disposing it calls `remove(token)`. `add` answers
    /// nothing when the control is gone, which completes the subscription at
    /// once. Both hold the control weakly.
    static ControlEvent fromTargetAction(std::function<std::optional<Token>(Handler)> add,
                                         std::function<void(Token)> remove) {
        return ControlEvent(Observable<T>::create(
            [add = std::move(add), remove = std::move(remove)](const Observer<T>& observer) {
                auto token = add([observer](const T& value) { observer.onNext(value); });
                if (!token) {
                    observer.onCompleted();
                    return Disposable();
                }
                return Disposable([remove, token = *token] { remove(token); });
            }));
    }
};

}  // namespace platform::rx
