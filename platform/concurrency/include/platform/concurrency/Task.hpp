#pragma once
// Task<T>: the coroutine type of asynchronous functions, and the handle of a
// running task.
//
//   Task<int> fetchCount();                      // an asynchronous function
//   int n = co_await fetchCount();               // runs it as part of the caller's task
//
//   Task<int> t = startTask([&]() -> Task<int> { co_return co_await fetchCount(); });
//   t.cancel();                                  // cooperative cancellation
//   int v = co_await t;                          // or co_await t.value(); rethrows its error
//
// A Task returned by a coroutine is lazy: nothing runs until it is awaited
// (then it runs inline, in the awaiting task, with its cancellation and
// task-local values) or started (start(), startTask: an unstructured task
// that starts at once on the pool or the given executor, inheriting the
// current task's priority and task-local values but not its cancellation).
// A started Task is a handle: copies refer to the same task, and dropping
// every handle does not cancel it.
//
// Errors are exceptions; they propagate through co_await. Cancellation is
// cooperative: Task<>::isCancelled(), Task<>::checkCancellation() (throws
// CancellationError) and the cancellable waits (sleep, stream iteration).
//
// An awaited child that hopped to another executor (an actor, main) hands
// control back to the caller's executor when it returns, as actor calls do.
//
// g++ 12: a closure or aggregate temporary (lambda with captures by value,
// Type{...}) inside a co_await full-expression is destroyed twice, and an
// initializer list there does not compile. Name such objects first, or
// capture by reference; the helpers taking closures in co_await position
// reject by-value-capturing temporaries at compile time.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "platform/concurrency/CancellationError.hpp"
#include "platform/concurrency/Clock.hpp"
#include "platform/concurrency/Executor.hpp"
#include "platform/concurrency/TaskPriority.hpp"
#include "platform/concurrency/detail/TaskContext.hpp"
#include "platform/concurrency/detail/TaskState.hpp"

namespace platform {

template <class T = void>
class Task;

/// How an unstructured task starts.
struct TaskOptions {
    /// Without one: the current task's priority, or medium outside a task.
    std::optional<TaskPriority> priority;
    /// Where the task's code starts (and resumes until it hops): the shared
    /// pool when empty; MainExecutor::sharedPtr() for main-actor tasks.
    std::shared_ptr<Executor> executor;
    /// A detached task inherits neither priority nor task-local values.
    bool detached = false;

    static TaskOptions withPriority(std::optional<TaskPriority> p) {
        TaskOptions o;
        o.priority = p;
        return o;
    }
    static TaskOptions on(std::shared_ptr<Executor> e, std::optional<TaskPriority> p = std::nullopt) {
        TaskOptions o;
        o.executor = std::move(e);
        o.priority = p;
        return o;
    }
};

namespace detail {

std::shared_ptr<TaskContext> makeTaskContext(const TaskOptions& options,
                                             const std::shared_ptr<TaskContext>& parent);

template <class X>
struct IsTask : std::false_type {};
template <class X>
struct IsTask<Task<X>> : std::true_type {
    using type = X;
};

/// The value type of the task a callable makes (a Task<R>, or a plain R).
template <class F>
using TaskValueOf = typename std::conditional_t<IsTask<std::invoke_result_t<F&>>::value,
                                                IsTask<std::invoke_result_t<F&>>,
                                                std::type_identity<std::invoke_result_t<F&>>>::type;

/// Compile-time guard for closures passed in co_await position (see Task.hpp).
template <class F>
constexpr void requireSafeClosureArgument() {
    static_assert(std::is_lvalue_reference_v<F> || std::is_trivially_destructible_v<std::remove_cvref_t<F>>,
                  "g++ 12 destroys a closure temporary inside a co_await expression twice: "
                  "capture by reference, or name the closure and pass the variable");
}

class SleepAwaiter {
public:
    explicit SleepAwaiter(Clock::time_point deadline) noexcept : deadline_(deadline) {}
    bool await_ready();
    void await_suspend(std::coroutine_handle<> h);
    void await_resume();

private:
    friend struct SleepWake;
    Clock::time_point deadline_;
    bool cancelled_ = false;
};

class YieldAwaiter {
public:
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h);
    void await_resume() const noexcept {}
};

template <class T>
class TaskPromise;

template <class P>
struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept {
        P& p = h.promise();
        if (p.rootState) {
            auto state = std::move(p.rootState);
            state->result = std::move(p.result);
            void* frame = h.address();
            h.destroy();
            completeRoot(*state, frame, state->result.error());
            return std::noop_coroutine();
        }
        return continueAfterChild(p.continuation, p.resumeExecutor);
    }
    void await_resume() const noexcept {}
};

template <class T>
class TaskPromiseBase {
public:
    std::suspend_always initial_suspend() const noexcept { return {}; }
    FinalAwaiter<TaskPromise<T>> final_suspend() const noexcept { return {}; }
    void unhandled_exception() noexcept { result.setError(std::current_exception()); }

    ResultSlot<T> result;
    std::coroutine_handle<> continuation;
    std::shared_ptr<Executor> resumeExecutor;
    std::shared_ptr<TaskState<T>> rootState;
};

template <class T>
class TaskPromise final : public TaskPromiseBase<T> {
public:
    Task<T> get_return_object() noexcept;
    template <class U = T>
    void return_value(U&& value) {
        this->result.setValue(std::forward<U>(value));
    }
};

template <>
class TaskPromise<void> final : public TaskPromiseBase<void> {
public:
    Task<void> get_return_object() noexcept;
    void return_void() noexcept { this->result.setValue(); }
};

}  // namespace detail

/// The static members act on the task whose code is running (Task<>::sleep).
class TaskBase {
public:
    /// Whether the current task was cancelled (false outside a task).
    static bool isCancelled() noexcept;
    /// Throws CancellationError when the current task was cancelled.
    static void checkCancellation();
    /// The current task's priority (medium outside a task).
    static TaskPriority currentPriority() noexcept;
    /// Suspends the current task on the Clock. Throws CancellationError when
    /// the task is cancelled before or during the sleep (waking at once).
    static detail::SleepAwaiter sleep(Clock::duration d) noexcept {
        return detail::SleepAwaiter(Clock::now() + d);
    }
    static detail::SleepAwaiter sleepNanoseconds(std::uint64_t ns) noexcept {
        return sleep(Clock::duration(static_cast<Clock::rep>(ns)));
    }
    static detail::SleepAwaiter sleepUntil(Clock::time_point deadline) noexcept {
        return detail::SleepAwaiter(deadline);
    }
    /// Lets other work on the current executor run, then continues.
    static detail::YieldAwaiter yield() noexcept { return {}; }
};

template <class T>
class [[nodiscard]] Task : public TaskBase {
public:
    using promise_type = detail::TaskPromise<T>;
    using value_type = T;

    Task() = default;
    Task(Task&& other) noexcept
        : coro_(std::exchange(other.coro_, {})), state_(std::move(other.state_)) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            reset();
            coro_ = std::exchange(other.coro_, {});
            state_ = std::move(other.state_);
        }
        return *this;
    }
    /// Copies a started task's handle. A lazy task cannot be copied (fatal).
    Task(const Task& other) : state_(other.state_) { requireCopyable(other); }
    Task& operator=(const Task& other) {
        if (this != &other) {
            requireCopyable(other);
            reset();
            state_ = other.state_;
        }
        return *this;
    }
    ~Task() { reset(); }

    /// Starts a lazy task as an unstructured task and returns its handle.
    Task start(TaskOptions options = {}) && {
        if (!coro_) return std::move(*this);
        auto ctx = detail::makeTaskContext(options, nullptr);
        return launch(std::move(ctx));
    }

    bool isStarted() const noexcept { return state_ != nullptr; }
    bool isValid() const noexcept { return coro_ || state_; }
    /// A started task that has finished (returned or thrown).
    bool isDone() const noexcept { return state_ && state_->isDone(); }
    /// Requests cancellation of a started task (no effect on a lazy one).
    void cancel() const {
        if (state_) state_->context()->cancel();
    }
    /// Whether cancellation of this started task was requested.
    bool cancellationRequested() const noexcept {
        return state_ && state_->context()->isCancelled();
    }

    class Awaiter {
    public:
        explicit Awaiter(const Task* task) noexcept : task_(task) {}
        bool await_ready() const noexcept { return task_->state_ && task_->state_->isDone(); }
        std::coroutine_handle<> await_suspend(std::coroutine_handle<> caller) {
            if (auto h = task_->coro_) {
                auto& p = h.promise();
                if (p.continuation) fatalAwaitedTwice();
                p.continuation = caller;
                auto* ctx = detail::currentTask();
                p.resumeExecutor = ctx ? ctx->executor : nullptr;
                return h;
            }
            if (!task_->state_) fatalAwaitedTwice();
            auto resume = detail::Resumer::current(caller, "awaiting a task");
            if (task_->state_->addObserver(std::move(resume))) return std::noop_coroutine();
            return caller;
        }
        T await_resume() {
            if (auto h = task_->coro_) return h.promise().result.take();
            return task_->state_->result.get();
        }

    private:
        const Task* task_;
    };

    /// The task's value: runs a lazy task inline; waits for a started one
    /// (waiting does not pass the waiter's cancellation on).
    Awaiter value() const& noexcept { return Awaiter(this); }
    Awaiter value() const&& noexcept { return Awaiter(this); }
    Awaiter operator co_await() const& noexcept { return Awaiter(this); }
    Awaiter operator co_await() const&& noexcept { return Awaiter(this); }

    /// Internal: the shared state of a started task.
    const std::shared_ptr<detail::TaskState<T>>& state() const noexcept { return state_; }
    /// Internal: starts a lazy task under a prepared context.
    Task launch(std::shared_ptr<detail::TaskContext> ctx) {
        auto state = std::make_shared<detail::TaskState<T>>(ctx);
        auto h = std::exchange(coro_, {});
        h.promise().rootState = state;
        detail::launchRoot(ctx, h);
        return Task(std::move(state));
    }

private:
    friend class detail::TaskPromise<T>;
    explicit Task(std::coroutine_handle<promise_type> h) noexcept : coro_(h) {}
    explicit Task(std::shared_ptr<detail::TaskState<T>> state) noexcept : state_(std::move(state)) {}

    void reset() noexcept {
        if (coro_) std::exchange(coro_, {}).destroy();
        state_.reset();
    }
    static void requireCopyable(const Task& other);
    [[noreturn]] static void fatalAwaitedTwice();

    std::coroutine_handle<promise_type> coro_;
    std::shared_ptr<detail::TaskState<T>> state_;
};

namespace detail {

template <class T>
Task<T> TaskPromise<T>::get_return_object() noexcept {
    return Task<T>(std::coroutine_handle<TaskPromise<T>>::from_promise(*this));
}
inline Task<void> TaskPromise<void>::get_return_object() noexcept {
    return Task<void>(std::coroutine_handle<TaskPromise<void>>::from_promise(*this));
}

[[noreturn]] void fatalLazyTaskCopy();
[[noreturn]] void fatalTaskAwaitedTwice();

/// Owns the callable for the task's whole run and awaits what it makes.
template <class R, class F>
Task<R> invokeOwned(F body) {
    if constexpr (IsTask<std::invoke_result_t<F&>>::value) {
        if constexpr (std::is_void_v<R>) {
            co_await body();
        } else {
            co_return co_await body();
        }
    } else {
        if constexpr (std::is_void_v<R>) {
            body();
            co_return;
        } else {
            co_return body();
        }
    }
}

}  // namespace detail

template <class T>
void Task<T>::requireCopyable(const Task& other) {
    if (other.coro_) detail::fatalLazyTaskCopy();
}
template <class T>
void Task<T>::fatalAwaitedTwice() {
    detail::fatalTaskAwaitedTwice();
}

/// Starts an unstructured task running `body` (a callable returning Task<R>
/// or a plain R) at once, on the pool unless `options` say otherwise.
template <class F>
auto startTask(TaskOptions options, F body) -> Task<detail::TaskValueOf<F>> {
    using R = detail::TaskValueOf<F>;
    auto ctx = detail::makeTaskContext(options, nullptr);
    return detail::invokeOwned<R>(std::move(body)).launch(std::move(ctx));
}
template <class F>
auto startTask(F body) -> Task<detail::TaskValueOf<F>> {
    return startTask(TaskOptions{}, std::move(body));
}
template <class F>
auto startTask(TaskPriority priority, F body) -> Task<detail::TaskValueOf<F>> {
    return startTask(TaskOptions::withPriority(priority), std::move(body));
}
/// Starts a task that inherits nothing from the current task.
template <class F>
auto startDetached(F body, std::optional<TaskPriority> priority = std::nullopt)
    -> Task<detail::TaskValueOf<F>> {
    auto options = TaskOptions::withPriority(priority);
    options.detached = true;
    return startTask(std::move(options), std::move(body));
}

/// Runs a task to completion from synchronous code and returns its value
/// (rethrowing its error). A lazy task is started on the pool first.
///  - deterministic mode, test body: settles; a task still suspended when
///    nothing is left to run is reported through fatalError (advance the
///    clock instead, or use the test world's runAdvancing);
///  - threaded mode, test body: runs the main executor while waiting;
///  - live mode on the main thread: runs the main loop while waiting;
///  - anywhere else: blocks the thread (see Runtime::blockUntil).
template <class T>
T runSync(Task<T> task) {
    if (!task.isStarted()) task = std::move(task).start();
    task.state()->waitUntilDone();
    return task.state()->result.get();
}

}  // namespace platform
