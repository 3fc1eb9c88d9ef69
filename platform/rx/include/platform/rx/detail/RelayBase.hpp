#pragma once
// What both relays share: a subject that can neither fail nor complete, fed
// through accept().
#include <exception>
#include <type_traits>
#include <utility>

#include "platform/rx/ErrorDescription.hpp"
#include "platform/rx/Observable.hpp"

namespace platform::rx::detail {

template <class T, class Subject>
class RelayBase : public Observable<T> {
public:
    void accept(const T& value) const { subject_.onNext(value); }
    void accept() const
        requires std::same_as<T, Unit>
    {
        accept(Unit{});
    }

    /// An observer that accepts values; an error sent to it is reported on
    /// the console and completion is ignored (bind(to:) of a relay).
    Observer<T> asObserver() const {
        auto subject = subject_;
        return Observer<T>([subject](const T& v) { subject.onNext(v); },
                           bindingErrorReporter());
    }

    bool hasObservers() const { return subject_.hasObservers(); }

protected:
    explicit RelayBase(Subject subject) : Observable<T>(subject), subject_(std::move(subject)) {}
    const Subject& subject() const { return subject_; }

private:
    Subject subject_;
};

}  // namespace platform::rx::detail
