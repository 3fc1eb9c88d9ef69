#pragma once
// The state one unstructured or child task shares between its coroutines:
// cancellation, priority, task-local values and the executor its code runs on.
// Internal to the runtime; use Task, TaskLocal and TaskGroup instead.
#include <atomic>
#include <coroutine>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/concurrency/Executor.hpp"
#include "platform/concurrency/TaskPriority.hpp"

namespace platform::detail {

/// One task-local binding: an immutable list, newest first, shared with
/// child tasks started while it is in place.
struct LocalBinding {
    const void* key;
    std::shared_ptr<const void> value;
    std::shared_ptr<const LocalBinding> next;
};

class TaskContext : public std::enable_shared_from_this<TaskContext> {
public:
    TaskContext(TaskPriority priority, std::shared_ptr<const LocalBinding> locals,
                std::shared_ptr<Executor> executor)
        : priority(priority), locals(std::move(locals)), executor(std::move(executor)) {}

    bool isCancelled() const noexcept { return cancelled_.load(std::memory_order_acquire); }
    /// isCancelled() for a check that, once it sees the cancellation, acts
    /// under a lock of its own (a stream's next() for each element): a
    /// relaxed load, which does not make the compiler load again around it
    /// what the awaiting loop already holds in registers.
    bool isCancelledRelaxed() const noexcept { return cancelled_.load(std::memory_order_relaxed); }
    /// Marks the task cancelled, wakes its current cancellable suspension and
    /// cancels its structured children. Idempotent; any thread.
    void cancel();

    /// Installs the wake-up of the current cancellable suspension. Returns
    /// false, installing nothing, when the task is already cancelled.
    bool setCancelHook(std::function<void()> hook);
    void clearCancelHook();
    /// Links a structured child; a cancelled parent cancels it at once.
    void addChild(const std::shared_ptr<TaskContext>& child);

    const TaskPriority priority;
    // Read and written only by the task's own code (one piece at a time).
    std::shared_ptr<const LocalBinding> locals;
    std::shared_ptr<Executor> executor;

private:
    std::atomic<bool> cancelled_{false};
    std::mutex mutex_;
    std::function<void()> hook_;
    std::vector<std::weak_ptr<TaskContext>> children_;
};

/// The task whose code runs on this thread now, or nullptr; set only by
/// CurrentTaskScope. Every await reads it (a stream's next() checks its
/// task's cancellation for each element), so it is read inline, in the
/// initial-exec model: one load from the thread's block, no call. The
/// runtime is linked into the program or loaded with it, never opened
/// later, which is what that model needs.
extern constinit thread_local TaskContext* tlCurrentTask __attribute__((tls_model("initial-exec")));

/// The task whose code runs on this thread now, or nullptr.
inline TaskContext* currentTask() noexcept { return tlCurrentTask; }

/// Makes `ctx` the current task for its lifetime.
class CurrentTaskScope {
public:
    explicit CurrentTaskScope(TaskContext* ctx) noexcept;
    ~CurrentTaskScope();
    CurrentTaskScope(const CurrentTaskScope&) = delete;
    CurrentTaskScope& operator=(const CurrentTaskScope&) = delete;

private:
    TaskContext* previous_;
};

/// Resumes `h`, a coroutine of task `ctx`, as a job of `executor`; the job
/// keeps `keepAlive` until the coroutine has run.
void resumeOn(std::shared_ptr<TaskContext> ctx, const std::shared_ptr<Executor>& executor,
              std::coroutine_handle<> h, std::shared_ptr<void> keepAlive = {});

/// Resumes `h` on the current task's executor (the suspension's caller).
/// Stops the process when called outside a task.
struct Resumer {
    std::shared_ptr<TaskContext> ctx;
    std::shared_ptr<Executor> executor;
    std::coroutine_handle<> handle;
    static Resumer current(std::coroutine_handle<> h, const char* what);
    void operator()(std::shared_ptr<void> keepAlive = {}) const {
        resumeOn(ctx, executor, handle, std::move(keepAlive));
    }
};

}  // namespace platform::detail
