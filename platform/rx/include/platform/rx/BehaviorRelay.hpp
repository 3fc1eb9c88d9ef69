#pragma once
// A value holder: it always has a current value, hands it to each new
// subscriber at once and passes on every value given to accept(); it never
// fails or completes. Copies share one relay.
#include "platform/rx/BehaviorSubject.hpp"
#include "platform/rx/detail/RelayBase.hpp"

namespace platform::rx {

template <class T>
class BehaviorRelay : public detail::RelayBase<T, BehaviorSubject<T>> {
public:
    explicit BehaviorRelay(T initial)
        : detail::RelayBase<T, BehaviorSubject<T>>(BehaviorSubject<T>(std::move(initial))) {}

    T value() const { return this->subject().value(); }
};

}  // namespace platform::rx
