#pragma once
// The receiving end of a stream: next values, then at most one terminal event
// (an error or completion). Copies share the same handlers. Errors travel as
// std::exception_ptr; onError also takes an exception object directly.
#include <concepts>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "platform/rx/Unit.hpp"

namespace platform::rx {

/// The next-value handler. For streams of Unit it also takes a handler
/// without parameters, so that `subscribe([] { ... })` reads naturally.
template <class T>
class OnNext : public std::function<void(const T&)> {
    using Base = std::function<void(const T&)>;

public:
    using Base::Base;
    OnNext() = default;
    OnNext(Base handler) : Base(std::move(handler)) {}  // NOLINT(google-explicit-constructor)

    template <class F>
        requires(std::same_as<T, Unit> && std::invocable<F&> && !std::invocable<F&, const T&>)
    OnNext(F handler)  // NOLINT(google-explicit-constructor)
        : Base([handler = std::move(handler)](const T&) mutable { handler(); }) {}
};

using OnError = std::function<void(std::exception_ptr)>;
using OnCompleted = std::function<void()>;

template <class T>
class Observer {
public:
    /// An observer that ignores every event.
    Observer() = default;
    explicit Observer(OnNext<T> onNext, OnError onError = {}, OnCompleted onCompleted = {})
        : handlers_(std::make_shared<const Handlers>(
              Handlers{std::move(onNext), std::move(onError), std::move(onCompleted)})) {}

    void onNext(const T& value) const {
        if (handlers_ && handlers_->next) {
            handlers_->next(value);
        }
    }
    void onNext() const
        requires std::same_as<T, Unit>
    {
        onNext(Unit{});
    }
    void onError(std::exception_ptr error) const {
        if (handlers_ && handlers_->error) {
            handlers_->error(std::move(error));
        }
    }
    template <class E>
        requires(!std::same_as<std::decay_t<E>, std::exception_ptr>)
    void onError(E&& error) const {
        onError(std::make_exception_ptr(std::forward<E>(error)));
    }
    void onCompleted() const {
        if (handlers_ && handlers_->completed) {
            handlers_->completed();
        }
    }

private:
    struct Handlers {
        OnNext<T> next;
        OnError error;
        OnCompleted completed;
    };
    std::shared_ptr<const Handlers> handlers_;
};

}  // namespace platform::rx
