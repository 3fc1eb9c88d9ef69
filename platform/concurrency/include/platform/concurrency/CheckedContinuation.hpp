#pragma once
// Bridges callback code into a task: the current task suspends, `body` runs at
// once (still on the task's executor) with a continuation, and the task
// continues once the continuation is resumed, from any thread.
//
//   int v = co_await withCheckedContinuation<int>([&](CheckedContinuation<int> c) {
//       service.fetch([c](int value) { c.resume(value); });
//   });
//
// A continuation must be resumed exactly once: a second resume goes to
// fatalError ("... tried to resume its continuation more than once"); one
// dropped without being resumed is reported on the console and leaves its
// task suspended for ever. The throwing form also accepts an error, which the
// awaiting task receives as an exception. Waiting is not cancellable.
//
// Pass the body as a reference-capturing lambda (it runs before the co_await
// expression ends) or as a named variable.
#include <atomic>
#include <coroutine>
#include <exception>
#include <memory>
#include <source_location>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "platform/concurrency/Task.hpp"

namespace platform {

namespace detail {

/// Reports a second resume (fatal) or a continuation never resumed (console).
[[noreturn]] void fatalContinuationResumedTwice(const std::string& function);
void reportContinuationLeak(const std::string& function) noexcept;

template <class T>
struct ContinuationState {
    std::atomic<bool> resumed{false};
    ResultSlot<T> result;
    Resumer resumer;
    std::string function;
};

/// Held by every copy of a continuation; the last one notices a leak.
template <class T>
struct ContinuationOwner {
    explicit ContinuationOwner(std::shared_ptr<ContinuationState<T>> s) : state(std::move(s)) {}
    ContinuationOwner(const ContinuationOwner&) = delete;
    ContinuationOwner& operator=(const ContinuationOwner&) = delete;
    ~ContinuationOwner() {
        if (!state->resumed.load()) reportContinuationLeak(state->function);
    }

    const std::shared_ptr<ContinuationState<T>> state;
};

}  // namespace detail

template <class T = void, bool Throwing = false>
class CheckedContinuation {
    using Stored = detail::ContinuationState<T>;

public:
    /// Resumes the task with `value` (non-void T).
    template <class U = T>
        requires(!std::is_void_v<T> && std::is_convertible_v<U &&, T>)
    void resume(U&& value) const {
        auto& s = claim();
        s.result.setValue(std::forward<U>(value));
        s.resumer(owner_->state);
    }
    /// Resumes the task (void T).
    void resume() const
        requires std::is_void_v<T>
    {
        auto& s = claim();
        s.result.setValue();
        s.resumer(owner_->state);
    }
    /// Resumes the task by throwing `error` in it (throwing form only).
    void resume(std::exception_ptr error) const
        requires Throwing
    {
        auto& s = claim();
        s.result.setError(std::move(error));
        s.resumer(owner_->state);
    }
    template <class E>
        requires(Throwing && !std::is_same_v<std::decay_t<E>, std::exception_ptr> &&
                 std::is_base_of_v<std::exception, std::decay_t<E>>)
    void resumeThrowing(E&& error) const {
        resume(std::make_exception_ptr(std::forward<E>(error)));
    }

    const std::string& function() const noexcept { return owner_->state->function; }

    explicit CheckedContinuation(std::shared_ptr<detail::ContinuationOwner<T>> owner)
        : owner_(std::move(owner)) {}

private:
    Stored& claim() const {
        auto& s = *owner_->state;
        if (s.resumed.exchange(true)) detail::fatalContinuationResumedTwice(s.function);
        return s;
    }

    std::shared_ptr<detail::ContinuationOwner<T>> owner_;
};

template <class T = void>
using CheckedThrowingContinuation = CheckedContinuation<T, true>;

namespace detail {

template <class T, bool Throwing, class F>
class ContinuationAwaiter {
public:
    ContinuationAwaiter(F* body, std::string_view function) noexcept : body_(body), function_(function) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) {
        auto state = std::make_shared<ContinuationState<T>>();
        state->resumer = Resumer::current(h, "withCheckedContinuation");
        state->function = std::string(function_);
        state_ = state.get();
        auto owner = std::make_shared<ContinuationOwner<T>>(std::move(state));
        F* body = body_;
        // After the body runs the task may already be running elsewhere:
        // nothing below touches this awaiter.
        (*body)(CheckedContinuation<T, Throwing>(std::move(owner)));
    }
    T await_resume() { return state_->result.take(); }

private:
    F* body_;
    std::string_view function_;
    ContinuationState<T>* state_ = nullptr;  // kept alive by the resume job (resumeOn)
};

}  // namespace detail

/// Suspends the current task until the continuation given to `body` is
/// resumed; `function` names the wait in misuse reports.
template <class T = void, class F>
auto withCheckedContinuation(std::string_view function, F&& body) {
    detail::requireSafeClosureArgument<F>();
    return detail::ContinuationAwaiter<T, false, std::remove_reference_t<F>>(&body, function);
}
template <class T = void, class F>
auto withCheckedContinuation(F&& body,
                             std::source_location where = std::source_location::current()) {
    detail::requireSafeClosureArgument<F>();
    return detail::ContinuationAwaiter<T, false, std::remove_reference_t<F>>(&body,
                                                                             where.function_name());
}
template <class T = void, class F>
auto withCheckedThrowingContinuation(std::string_view function, F&& body) {
    detail::requireSafeClosureArgument<F>();
    return detail::ContinuationAwaiter<T, true, std::remove_reference_t<F>>(&body, function);
}
template <class T = void, class F>
auto withCheckedThrowingContinuation(F&& body,
                                     std::source_location where = std::source_location::current()) {
    detail::requireSafeClosureArgument<F>();
    return detail::ContinuationAwaiter<T, true, std::remove_reference_t<F>>(&body,
                                                                            where.function_name());
}

}  // namespace platform
