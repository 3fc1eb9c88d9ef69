#pragma once
// Runs asynchronous blocks strictly one after another, even across their
// suspension points: a whole block, with all its awaits, never overlaps any
// other block submitted to the same executor. Callers that arrive while a
// block runs wait in a queue and are let in one by one in arrival order; the
// turn passes directly from a finished block to the next waiter, so a caller
// arriving in between queues behind the others. A block that throws releases
// the executor like one that returns; its error reaches only its caller.
// Cancelling a waiting caller's task does not take it out of the queue.
//
//   auto result = co_await executor->atomically([&]() -> Task<int> { ... });
//
// A block must not call atomically() on the executor running it (it would
// wait behind itself): that stops the process. Keep the executor in a
// std::shared_ptr while calls are pending.
#include <cstddef>
#include <deque>
#include <exception>
#include <optional>
#include <type_traits>

#include "Brasko/RunNonisolated.hpp"
#include "platform/concurrency/Actor.hpp"
#include "platform/concurrency/CheckedContinuation.hpp"
#include "platform/concurrency/Task.hpp"

namespace brasko {

class AtomicExecutor : public platform::Actor {
public:
    AtomicExecutor();

    /// Runs `block` (a callable returning Task<R>, or a plain R) when its turn
    /// comes and returns its result or rethrows its error.
    template <class F>
    auto atomically(F&& block) -> platform::Task<platform::detail::TaskValueOf<std::remove_cvref_t<F>>> {
        platform::detail::requireSafeClosureArgument<F>();
        using R = platform::detail::TaskValueOf<std::remove_cvref_t<F>>;
        co_await hop();
        if (isBusy_) {
            checkNotNested();
            co_await platform::withCheckedContinuation<void>(
                "atomically(_:)", [this](platform::CheckedContinuation<void> c) { continuations_.push_back(std::move(c)); });
            // Resumed on the actor with the turn handed over: isBusy_ is still set.
        }
        isBusy_ = true;
        runningTask_ = platform::detail::currentTask();

        std::exception_ptr error;
        std::optional<std::conditional_t<std::is_void_v<R>, bool, R>> result;
        try {
            if constexpr (std::is_void_v<R>) {
                co_await runNonisolated(block);
                result.emplace(true);
            } else {
                result.emplace(co_await runNonisolated(block));
            }
        } catch (...) {
            error = std::current_exception();
        }
        // Back on the actor.
        runningTask_ = nullptr;
        resumeNextWaiter();
        if (error) std::rethrow_exception(error);
        if constexpr (!std::is_void_v<R>) co_return std::move(*result);
    }

    /// Bookkeeping, read on the actor.
    platform::Task<bool> isBusy();
    platform::Task<std::size_t> waiterCount();

private:
    void resumeNextWaiter();
    void checkNotNested() const;

    bool isBusy_ = false;
    std::deque<platform::CheckedContinuation<void>> continuations_;
    // The task whose block is running (to recognise a block calling in again).
    const platform::detail::TaskContext* runningTask_ = nullptr;
};

}  // namespace brasko
