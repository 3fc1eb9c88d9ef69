#pragma once
// Result storage of a task, and the shared state of a started task that its
// handles, awaiters and task groups observe. Internal to the runtime.
#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/concurrency/detail/TaskContext.hpp"

namespace platform::detail {

struct Unit {};

template <class T>
class ResultSlot {
    using Stored = std::conditional_t<std::is_void_v<T>, Unit, T>;

public:
    template <class... U>
    void setValue(U&&... u) {
        value_.template emplace<1>(std::forward<U>(u)...);
    }
    void setError(std::exception_ptr e) noexcept { value_.template emplace<2>(std::move(e)); }
    bool isEmpty() const noexcept { return value_.index() == 0; }
    std::exception_ptr error() const noexcept {
        return value_.index() == 2 ? std::get<2>(value_) : nullptr;
    }

    /// Moves the value out, or rethrows the error.
    T take() {
        if (value_.index() == 2) std::rethrow_exception(std::get<2>(value_));
        if constexpr (!std::is_void_v<T>) return std::move(std::get<1>(value_));
    }
    /// Copies the value out (moves it when T cannot be copied), or rethrows.
    T get() {
        if constexpr (std::is_void_v<T> || !std::is_copy_constructible_v<T>) {
            return take();
        } else {
            if (value_.index() == 2) std::rethrow_exception(std::get<2>(value_));
            return std::get<1>(value_);
        }
    }

private:
    std::variant<std::monostate, Stored, std::exception_ptr> value_;
};

class TaskStateBase {
public:
    explicit TaskStateBase(std::shared_ptr<TaskContext> ctx) : ctx_(std::move(ctx)) {}
    virtual ~TaskStateBase() = default;

    const std::shared_ptr<TaskContext>& context() const noexcept { return ctx_; }
    bool isDone() const noexcept { return done_.load(std::memory_order_acquire); }

    /// Adds a callback run once when the task finishes. Returns false, and
    /// keeps nothing, when it has already finished.
    bool addObserver(std::move_only_function<void()> observer);
    /// Called once the result is stored: wakes blocked threads and observers.
    void markDone();
    /// Blocks the calling thread until the task finished (mode-aware; see
    /// runSync).
    void waitUntilDone();

private:
    std::shared_ptr<TaskContext> ctx_;
    std::atomic<bool> done_{false};
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::move_only_function<void()>> observers_;
};

template <class T>
class TaskState final : public TaskStateBase {
public:
    using TaskStateBase::TaskStateBase;
    ResultSlot<T> result;
};

/// Finishes a root coroutine whose frame is already destroyed: unregisters
/// it, reports a FatalError to the runtime, wakes observers.
void completeRoot(TaskStateBase& state, void* frame, std::exception_ptr error) noexcept;
/// Registers and schedules the first run of a root coroutine.
void launchRoot(const std::shared_ptr<TaskContext>& ctx, std::coroutine_handle<> h);
/// The continuation after an inline child finished: hops back to the
/// executor the awaiting coroutine ran on when it differs.
std::coroutine_handle<> continueAfterChild(std::coroutine_handle<> continuation,
                                           const std::shared_ptr<Executor>& resumeExecutor) noexcept;

}  // namespace platform::detail
