#pragma once
// Spaces out repeated attempts of an operation after failures. Before each
// attempt it waits until a delay has passed since the previous attempt ended:
// minDelay after the first failure, multiplied by factor with every further
// failure in a row, capped at maxDelay; a success clears it. The clock is the
// platform's (wall-clock seconds since 2001-01-01), the wait a task sleep: a
// wait cut short by cancellation simply ends and the attempt runs at once.
//
// The manager is an actor; its waits and the operations it runs are
// suspension points, so two attempts started together on a fresh manager both
// start without waiting. Keep it in a std::shared_ptr while calls are pending.
//
//   auto manager = std::make_shared<BackoffManager>(0.3, 1.0, 2.0);
//   auto task = retryWithBackoff(manager, 3, std::nullopt, [](auto) { return true; }, request);
//   auto response = co_await task;
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

#include "Brasko/RunNonisolated.hpp"
#include "platform/concurrency/Actor.hpp"
#include "platform/concurrency/CancellationError.hpp"
#include "platform/concurrency/Task.hpp"
#include "platform/concurrency/TaskPriority.hpp"
#include "platform/core/Fatal.hpp"

namespace brasko {

class BackoffManager : public platform::Actor {
public:
    /// No argument is validated: a factor below 1 makes the delay shrink.
    BackoffManager(double minDelay, double maxDelay, double factor);

    double minDelay() const noexcept { return minDelay_; }
    double maxDelay() const noexcept { return maxDelay_; }
    double factor() const noexcept { return factor_; }

    /// Failures in a row since the last success.
    platform::Task<std::int64_t> failedOperationsCount();
    platform::Task<void> setFailedOperationsCount(std::int64_t count);
    /// The clock reading (seconds) taken when the last operation ended.
    platform::Task<std::optional<double>> lastOperationTimeInterval();
    platform::Task<void> setLastOperationTimeInterval(std::optional<double> seconds);

    /// One attempt: waits as the delay rule says, runs `operation` (a
    /// callable returning Task<R>) off the actor, records the outcome and
    /// returns its result or rethrows its error unchanged.
    template <class F>
    auto run(F&& operation) -> platform::Task<platform::detail::TaskValueOf<std::remove_cvref_t<F>>> {
        platform::detail::requireSafeClosureArgument<F>();
        using R = platform::detail::TaskValueOf<std::remove_cvref_t<F>>;
        co_await hop();
        co_await waitIfNeeded();
        std::exception_ptr error;
        std::optional<std::conditional_t<std::is_void_v<R>, bool, R>> result;
        try {
            if constexpr (std::is_void_v<R>) {
                co_await runNonisolated(operation);
                result.emplace(true);
            } else {
                result.emplace(co_await runNonisolated(operation));
            }
        } catch (...) {
            error = std::current_exception();
        }
        // Back on the actor, after the operation has ended.
        recordOutcome(error == nullptr);
        if (error) std::rethrow_exception(error);
        if constexpr (!std::is_void_v<R>) co_return std::move(*result);
    }

    /// Suspends the caller until the delay for the current failure count has
    /// passed since the last attempt ended; returns at once when clear.
    platform::Task<void> waitIfNeeded();

private:
    void recordOutcome(bool succeeded);

    const double minDelay_;
    const double maxDelay_;
    const double factor_;
    std::int64_t failedOperationsCount_ = 0;
    std::optional<double> lastOperationTimeInterval_;
    std::function<platform::Task<void>(double)> sleep_;
    std::function<double()> now_;
};

/// The predicate of retryWithBackoff: whether an attempt that failed with
/// this error may be retried.
using ShouldRetry = std::function<bool(const std::exception_ptr&)>;

/// Starts, at once, an unstructured task (the given priority, else the
/// inherited one; the caller's task-local values; on the shared pool) that
/// runs `operation` through `manager` up to maxRetries + 1 times. After a
/// failed attempt: a cancelled task ends with CancellationError (the error is
/// dropped, the predicate not asked); a predicate saying no ends it with that
/// error. The last attempt's result or error ends the task unchanged.
/// maxRetries below 0 stops the process.
template <class F>
auto retryWithBackoff(std::shared_ptr<BackoffManager> manager, std::int64_t maxRetries,
                      std::optional<platform::TaskPriority> priority, ShouldRetry shouldRetry, F operation)
    -> platform::Task<platform::detail::TaskValueOf<F>> {
    using R = platform::detail::TaskValueOf<F>;
    return platform::startTask(
        platform::TaskOptions::withPriority(priority),
        [manager = std::move(manager), maxRetries, shouldRetry = std::move(shouldRetry),
         operation = std::move(operation)]() mutable -> platform::Task<R> {
            if (maxRetries < 0) platform::fatalError("retryWithBackoff: maxRetries must not be negative");
            for (std::int64_t attempt = 0; attempt < maxRetries; ++attempt) {
                std::exception_ptr error;
                try {
                    co_return co_await manager->run(operation);
                } catch (...) {
                    error = std::current_exception();
                }
                if (platform::TaskBase::isCancelled()) throw platform::CancellationError();
                if (!shouldRetry(error)) std::rethrow_exception(error);
            }
            co_return co_await manager->run(operation);
        });
}

}  // namespace brasko
