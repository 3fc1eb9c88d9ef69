#pragma once
// A value behind an actor: concurrent tasks read and change it one at a time.
// A read-change-write done inside mutate() cannot interleave with any other
// operation on the same holder; a read followed by a separate write from
// outside can. Keep the holder in a std::shared_ptr while calls are pending.
#include <concepts>
#include <utility>

#include "platform/concurrency/Actor.hpp"
#include "platform/concurrency/Task.hpp"

namespace brasko {

template <class T>
class ActorWrapped : public platform::Actor {
public:
    explicit ActorWrapped(T value) : Actor("ActorWrapped"), value_(std::move(value)) {}

    /// A copy of the current value.
    platform::Task<T> value() {
        co_await hop();
        co_return value_;
    }
    /// Replaces the value.
    platform::Task<void> setValue(T value) {
        co_await hop();
        value_ = std::move(value);
    }
    /// Replaces the value with a copy of the argument.
    platform::Task<void> set(T value) {
        co_await hop();
        value_ = std::move(value);
    }
    /// Calls `change` (synchronous, T&) with in-place access on the actor.
    template <class F>
        requires std::invocable<F&, T&>
    platform::Task<void> mutate(F&& change) {
        platform::detail::requireSafeClosureArgument<F>();
        co_await hop();
        change(value_);
    }

private:
    T value_;
};

}  // namespace brasko
