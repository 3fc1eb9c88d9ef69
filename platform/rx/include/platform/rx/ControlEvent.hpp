#pragma once
// A stream of a control's events (taps, value changes). It never fails; it
// completes when the control that feeds it goes away.
#include <utility>

#include "platform/rx/Observable.hpp"

namespace platform::rx {

template <class T>
class ControlEvent : public Observable<T> {
public:
    ControlEvent() = default;
    explicit ControlEvent(Observable<T> events) : Observable<T>(std::move(events)) {}
};

}  // namespace platform::rx
