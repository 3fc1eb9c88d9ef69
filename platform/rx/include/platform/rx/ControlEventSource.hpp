#pragma once
// The hook a control uses to offer its events to the reactive layer. The
// control owns one source per kind of event it offers and calls send() each
// time that event happens (after its own target-actions); event() is what it
// hands out (button.tap(), segmented.valueChanged()). Destroying the source
// (with its control) completes every subscriber.
#include <type_traits>

#include "platform/rx/ControlEvent.hpp"
#include "platform/rx/PublishSubject.hpp"

namespace platform::rx {

template <class T>
class ControlEventSource {
public:
    ControlEventSource() = default;
    ~ControlEventSource() { subject_.onCompleted(); }
    ControlEventSource(const ControlEventSource&) = delete;
    ControlEventSource& operator=(const ControlEventSource&) = delete;

    void send(const T& value) const { subject_.onNext(value); }
    void send() const
        requires std::same_as<T, Unit>
    {
        send(Unit{});
    }

    ControlEvent<T> event() const { return ControlEvent<T>(subject_); }
    bool hasObservers() const { return subject_.hasObservers(); }

private:
    PublishSubject<T> subject_;
};

}  // namespace platform::rx
