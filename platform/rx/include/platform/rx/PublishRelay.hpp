#pragma once
// A publish subject that can neither fail nor complete: values go in with
// accept(). Copies share one relay.
#include "platform/rx/PublishSubject.hpp"
#include "platform/rx/detail/RelayBase.hpp"

namespace platform::rx {

template <class T>
class PublishRelay : public detail::RelayBase<T, PublishSubject<T>> {
public:
    PublishRelay() : detail::RelayBase<T, PublishSubject<T>>(PublishSubject<T>()) {}
};

}  // namespace platform::rx
