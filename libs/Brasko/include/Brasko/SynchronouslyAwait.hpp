#pragma once
// Runs an asynchronous operation from synchronous code: starts it in an
// unstructured task (the caller's priority and task-local values, on the
// shared pool) and blocks the calling thread, with no time-out and no
// cancellation, until it has returned. Returns its value or rethrows, on the
// calling thread, the very error it threw.
//
// Never call it on a thread the operation needs in order to finish (the main
// thread when the operation runs anything on main), and remember that called
// from inside a task it holds one pool thread for the whole wait.
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "Brasko/UncheckedMutableSendable.hpp"
#include "platform/concurrency/DispatchSemaphore.hpp"
#include "platform/concurrency/Task.hpp"
#include "platform/core/Fatal.hpp"

namespace brasko {

/// `operation` is a callable returning `platform::Task<R>` (or a plain `R`).
template <class F>
auto synchronouslyAwait(F operation) -> platform::detail::TaskValueOf<F> {
    using R = platform::detail::TaskValueOf<F>;
    using Stored = std::conditional_t<std::is_void_v<R>, std::monostate, R>;
    // The outcome: the value, or the error the operation threw.
    using Outcome = std::variant<Stored, std::exception_ptr>;

    auto semaphore = std::make_shared<platform::DispatchSemaphore>(0);
    auto box = std::make_shared<UncheckedMutableSendable<std::optional<Outcome>>>(std::nullopt);
    static_cast<void>(platform::startTask(
        [operation = std::move(operation), semaphore, box]() mutable -> platform::Task<void> {
            try {
                if constexpr (platform::detail::IsTask<std::invoke_result_t<F&>>::value) {
                    if constexpr (std::is_void_v<R>) {
                        co_await operation();
                        box->value.emplace(std::in_place_index<0>);
                    } else {
                        box->value.emplace(std::in_place_index<0>, co_await operation());
                    }
                } else {
                    if constexpr (std::is_void_v<R>) {
                        operation();
                        box->value.emplace(std::in_place_index<0>);
                    } else {
                        box->value.emplace(std::in_place_index<0>, operation());
                    }
                }
            } catch (...) {
                box->value.emplace(std::in_place_index<1>, std::current_exception());
            }
            semaphore->signal();
        }));
    semaphore->wait();

    if (!box->value) platform::fatalError("synchronouslyAwait: the operation's outcome is missing");
    auto& outcome = *box->value;
    if (outcome.index() == 1) std::rethrow_exception(std::get<1>(outcome));
    if constexpr (!std::is_void_v<R>) return std::move(std::get<0>(outcome));
}

}  // namespace brasko
