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

namespace detail {

/// An observer's handlers of the terminal events, which do not depend on
/// the element type: the guard, the subjects and the operators handle them
/// through code built once rather than once per element type.
struct TerminalHandlers {
    OnError error;
    OnCompleted completed;

    void onError(std::exception_ptr e) const {
        if (error) {
            error(std::move(e));
        }
    }
    void onCompleted() const {
        if (completed) {
            completed();
        }
    }
};
using TerminalPtr = std::shared_ptr<const TerminalHandlers>;

/// Handlers passing an error / completion on to `to` (nothing when null).
/// `to` shares its observer's handlers, so they live as long as a copy of
/// the observer would.
OnError forwardError(TerminalPtr to);
OnCompleted forwardCompletion(TerminalPtr to);

/// An error handler writing the error on the console, for a subscription
/// without one (reportUnhandledError) and for bindings (reportBindingError).
OnError unhandledErrorReporter();
OnError bindingErrorReporter();

/// All the handlers of an observer of T. Its terminal part is what
/// Observer<T>::terminal() shares; code that holds that part for an
/// observer of T may deliver values through this type.
template <class T>
struct ObserverHandlers : TerminalHandlers {
    ObserverHandlers(OnNext<T> n, OnError e, OnCompleted c)
        : TerminalHandlers{std::move(e), std::move(c)}, next(std::move(n)) {}

    void onNext(const T& value) const {
        if (next) {
            next(value);
        }
    }

    OnNext<T> next;
};

}  // namespace detail

template <class T>
class Observer {
public:
    /// An observer that ignores every event.
    Observer() = default;
    explicit Observer(OnNext<T> onNext, OnError onError = {}, OnCompleted onCompleted = {})
        : handlers_(std::make_shared<const Handlers>(std::move(onNext), std::move(onError),
                                                     std::move(onCompleted))) {}

    void onNext(const T& value) const {
        if (handlers_) {
            handlers_->onNext(value);
        }
    }
    void onNext() const
        requires std::same_as<T, Unit>
    {
        onNext(Unit{});
    }
    void onError(std::exception_ptr error) const {
        if (handlers_) {
            handlers_->onError(std::move(error));
        }
    }
    template <class E>
        requires(!std::same_as<std::decay_t<E>, std::exception_ptr>)
    void onError(E&& error) const {
        onError(std::make_exception_ptr(std::forward<E>(error)));
    }
    void onCompleted() const {
        if (handlers_) {
            handlers_->onCompleted();
        }
    }

    /// This observer's terminal handlers, shared with it (null for an
    /// observer that ignores every event).
    detail::TerminalPtr terminal() const { return handlers_; }

private:
    using Handlers = detail::ObserverHandlers<T>;
    std::shared_ptr<const Handlers> handlers_;
};

}  // namespace platform::rx
