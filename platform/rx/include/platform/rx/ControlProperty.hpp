#pragma once
// A control's value as a stream and as a binding target: a subscriber gets
// the current value at once, then the value after each change event; values
// bound to it are set on the control on the main scheduler. The control is
// reached through the getter and setter, which hold it weakly: the getter
// answers nothing once the control is gone, which completes the stream.
#include <functional>
#include <optional>
#include <utility>

#include "platform/rx/Binder.hpp"
#include "platform/rx/MainScheduler.hpp"
#include "platform/rx/Observable.hpp"

namespace platform::rx {

template <class T>
class ControlProperty : public Observable<T> {
public:
    using Getter = std::function<std::optional<T>()>;
    using Setter = std::function<void(const T&)>;

    template <class E>
    ControlProperty(Observable<E> changes, Getter getter, Setter setter,
                    SchedulerPtr scheduler = MainScheduler::instance())
        : Observable<T>([changes = std::move(changes), getter](const Observer<T>& down) {
              std::optional<T> current = getter();
              if (!current) {
                  down.onCompleted();
                  return Disposable();
              }
              down.onNext(*current);
              return changes.subscribe(Observer<E>(
                  [getter, down](const E&) {
                      if (auto value = getter()) {
                          down.onNext(*value);
                      } else {
                          down.onCompleted();
                      }
                  },
                  detail::forwardError(down.terminal()), detail::forwardCompletion(down.terminal())));
          }),
          setter_(std::move(setter), std::move(scheduler)) {}

    /// Sets the control's value on the main scheduler.
    void onNext(const T& value) const { setter_.onNext(value); }
    Observer<T> asObserver() const { return setter_.asObserver(); }

private:
    Binder<T> setter_;
};

}  // namespace platform::rx
