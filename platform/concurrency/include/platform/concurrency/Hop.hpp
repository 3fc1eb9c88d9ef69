#pragma once
// Moving the current task onto another executor:
//
//   co_await hopTo(MainExecutor::shared());   // the rest runs on main
//
// Awaiting does not suspend when the task already runs there. When the
// coroutine that hopped returns to an awaiting caller, the caller continues on
// its own executor again (see Task).
#include <coroutine>

#include "platform/concurrency/Executor.hpp"
#include "platform/concurrency/detail/TaskContext.hpp"

namespace platform {

class HopAwaiter {
public:
    explicit HopAwaiter(Executor& target) noexcept : target_(&target) {}
    bool await_ready() const;
    void await_suspend(std::coroutine_handle<> h) const;
    void await_resume() const noexcept {}

private:
    Executor* target_;
};

inline HopAwaiter hopTo(Executor& executor) noexcept { return HopAwaiter(executor); }

}  // namespace platform
