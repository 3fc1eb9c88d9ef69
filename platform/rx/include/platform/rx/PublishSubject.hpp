#pragma once
// A subject that passes each event to the observers subscribed at that
// moment; it keeps no value. After its terminal event it ignores further
// events and hands the terminal event to each new subscriber. Copies share
// one subject (reference semantics); a default-made subject is a new one.
// Emission: onNext, onError, onCompleted (from any thread), asObserver().
#include <memory>

#include "platform/rx/detail/SubjectBase.hpp"

namespace platform::rx {

namespace detail {
template <class T>
struct PublishCore : SubjectCore<T> {
    void store(const T&) {}
    void replay(const Observer<T>&, bool) {}
};
}  // namespace detail

template <class T>
class PublishSubject : public detail::SubjectBase<T, detail::PublishCore<T>> {
public:
    PublishSubject() : detail::SubjectBase<T, detail::PublishCore<T>>(std::make_shared<detail::PublishCore<T>>()) {}
};

}  // namespace platform::rx
