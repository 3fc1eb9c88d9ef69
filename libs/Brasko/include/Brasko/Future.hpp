#pragma once
// A one-shot result that many tasks can wait for. It is completed once with a
// value; every caller suspended in get() is resumed with that value in the
// order in which it suspended, and every later get() returns it at once. A
// second completion is refused with Future<T>::Error (multipleCompleteCalls)
// and changes nothing. There is no failure state and nothing cancels a
// waiter: a get() on a future that is never completed stays suspended.
//
//   auto setup = std::make_shared<Future<>>();         // value-less
//   co_await setup->complete();
//   co_await setup->wait();
//
// Keep the future in a std::shared_ptr while calls on it are pending.
#include <concepts>
#include <deque>
#include <exception>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "platform/concurrency/Actor.hpp"
#include "platform/concurrency/CheckedContinuation.hpp"
#include "platform/concurrency/Task.hpp"

namespace brasko {

template <class T = void>
class Future : public platform::Actor {
public:
    /// What the future holds: T, or an empty value for a value-less future.
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    /// Thrown by a completion that comes after the first. It has no text of
    /// its own: errorDescription, failureReason, recoverySuggestion and
    /// helpAnchor are all absent.
    class Error : public std::exception {
    public:
        enum class Case { multipleCompleteCalls };

        static Error multipleCompleteCalls(Value result, Value currentValue) {
            return Error(std::move(result), std::move(currentValue));
        }

        Case kind() const noexcept { return Case::multipleCompleteCalls; }
        /// The value the future already holds.
        const Value& result() const noexcept { return result_; }
        /// The value the refused call passed.
        const Value& currentValue() const noexcept { return currentValue_; }

        std::optional<std::string> errorDescription() const { return std::nullopt; }
        std::optional<std::string> failureReason() const { return std::nullopt; }
        std::optional<std::string> recoverySuggestion() const { return std::nullopt; }
        std::optional<std::string> helpAnchor() const { return std::nullopt; }
        const char* what() const noexcept override { return "multipleCompleteCalls"; }

        friend bool operator==(const Error& a, const Error& b)
            requires std::equality_comparable<Value>
        {
            return a.result_ == b.result_ && a.currentValue_ == b.currentValue_;
        }

    private:
        Error(Value result, Value currentValue)
            : result_(std::move(result)), currentValue_(std::move(currentValue)) {}

        Value result_;
        Value currentValue_;
    };

    Future() : Actor("Future") {}

    /// Completes the future with `value`, resuming every waiter in order.
    /// Throws Error when it was already completed.
    template <class U = T>
        requires(!std::is_void_v<U>)
    platform::Task<void> complete(U value) {
        co_await hop();
        completeIsolated(std::move(value));
    }

    /// Completes a value-less future.
    platform::Task<void> complete()
        requires std::is_void_v<T>
    {
        co_await hop();
        completeIsolated(Value{});
    }

    /// The value: at once when completed, else after completion.
    platform::Task<T> get() {
        co_await hop();
        if constexpr (std::is_void_v<T>) {
            if (result_) co_return;
            co_await platform::withCheckedContinuation<void>("get()", [this](Waiter c) {
                // Looked at once more before anything else of the future runs.
                if (result_) {
                    c.resume();
                } else {
                    continuations_.push_back(std::move(c));
                }
            });
        } else {
            if (result_) co_return *result_;
            co_return co_await platform::withCheckedContinuation<T>("get()", [this](Waiter c) {
                if (result_) {
                    c.resume(*result_);
                } else {
                    continuations_.push_back(std::move(c));
                }
            });
        }
    }

    /// Waits for completion and drops the value.
    platform::Task<void> wait() {
        if constexpr (std::is_void_v<T>) {
            co_await get();
        } else {
            static_cast<void>(co_await get());
        }
    }

private:
    using Waiter = platform::CheckedContinuation<T>;

    void completeIsolated(Value value) {
        if (result_) throw Error::multipleCompleteCalls(*result_, std::move(value));
        for (auto& waiter : continuations_) {
            if constexpr (std::is_void_v<T>) {
                waiter.resume();
            } else {
                waiter.resume(value);
            }
        }
        result_.emplace(std::move(value));
        continuations_.clear();
    }

    std::deque<Waiter> continuations_;
    std::optional<Value> result_;
};

}  // namespace brasko
