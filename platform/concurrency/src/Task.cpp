/*
 * Carries coroutine tasks from launch to completion. makeTaskContext builds the state a task
 * shares with its waker, launchRoot registers the root frame and queues the first resume, and
 * completeRoot removes the frame and releases the waiters. In between, suspended tasks are queued
 * again through resumeOn, which makes their context current for that stretch, so the awaiters can
 * find it in tlCurrentTask. Cancellation sets a flag, calls the hook a suspended task may have
 * installed and passes on to the registered children.
 */
#include "platform/concurrency/Task.hpp"

#include <mutex>
#include <string>
#include <unordered_set>

#include "platform/concurrency/GlobalExecutor.hpp"
#include "platform/concurrency/Hop.hpp"
#include "platform/concurrency/MainExecutor.hpp"
#include "platform/concurrency/Runtime.hpp"
#include "platform/concurrency/TimerHandle.hpp"
#include "platform/core/Fatal.hpp"

namespace platform {
namespace detail {

// Null outside a task. A coroutine may continue on another thread after a suspension, so this is
// set around the resume instead of once per task.
constinit thread_local TaskContext* tlCurrentTask = nullptr;

namespace {

// Root frames of unfinished tasks. A task suspended for ever stays reachable
// here, as a live task, instead of looking like leaked memory.
struct Registry {
    std::mutex mutex;
    std::unordered_set<void*> frames;
};

Registry& registry() {
    // Never deleted, so a task that ends during static destruction still finds a live mutex and
    // set.
    static auto* r = new Registry;
    return *r;
}

}  // namespace

void TaskContext::cancel() {
    // The flag is set before the lock is taken. A setCancelHook that read it as false has
    // therefore stored its hook before the copy below is made, and one that reads it as true
    // refuses, so no hook slips through between the two. The exchange also makes a repeated cancel
    // return at once.
    if (cancelled_.exchange(true, std::memory_order_acq_rel)) return;
    std::function<void()> hook;
    std::vector<std::weak_ptr<TaskContext>> children;
    {
        std::lock_guard lock(mutex_);
        // Copies are used after the lock is released, because the hook may resume the task, whose
        // clearCancelHook takes the same mutex.
        hook = hook_;
        children = children_;
    }
    if (hook) hook();
    for (auto& w : children) {
        if (auto c = w.lock()) c->cancel();
    }
}

// False means the task is already cancelled and the hook was not kept, so the caller must do the
// waking itself.
bool TaskContext::setCancelHook(std::function<void()> hook) {
    std::lock_guard lock(mutex_);
    if (isCancelled()) return false;
    hook_ = std::move(hook);
    return true;
}

void TaskContext::clearCancelHook() {
    // Declared before the lock and so destroyed after it: what the old hook captured is released
    // with the mutex free.
    std::function<void()> dropped;
    std::lock_guard lock(mutex_);
    dropped.swap(hook_);
}

void TaskContext::addChild(const std::shared_ptr<TaskContext>& child) {
    {
        std::lock_guard lock(mutex_);
        if (!isCancelled()) {
            // Children are held weakly; pruning here keeps a long-lived parent's list from filling
            // up with tasks that are gone.
            std::erase_if(children_, [](const auto& w) { return w.expired(); });
            children_.push_back(child);
            return;
        }
    }
    // The parent's walk over its children will not include this one, so it is cancelled directly.
    child->cancel();
}

CurrentTaskScope::CurrentTaskScope(TaskContext* ctx) noexcept : previous_(tlCurrentTask) { tlCurrentTask = ctx; }
CurrentTaskScope::~CurrentTaskScope() { tlCurrentTask = previous_; }

void resumeOn(std::shared_ptr<TaskContext> ctx, const std::shared_ptr<Executor>& executor,
              std::coroutine_handle<> h, std::shared_ptr<void> keepAlive) {
    // The job owns the context and keepAlive until it is destroyed, which is after h.resume() has
    // returned.
    executor->enqueue([ctx = std::move(ctx), h, keep = std::move(keepAlive)] {
        CurrentTaskScope scope(ctx.get());
        h.resume();
    });
}

Resumer Resumer::current(std::coroutine_handle<> h, const char* what) {
    auto* ctx = tlCurrentTask;
    if (!ctx) fatalError(std::string(what) + " outside a task");
    return Resumer{ctx->shared_from_this(), ctx->executor, h};
}

std::shared_ptr<TaskContext> makeTaskContext(const TaskOptions& options,
                                             const std::shared_ptr<TaskContext>& parent) {
    // An explicit parent wins, even over detached. The running task merely supplies defaults: its
    // priority and locals are taken over, but its cancellation does not reach the new task, since
    // addChild is called for an explicit parent alone. The executor is not inherited.
    const TaskContext* from = parent ? parent.get() : (options.detached ? nullptr : tlCurrentTask);
    auto priority = options.priority ? *options.priority : (from ? from->priority : TaskPriority::medium);
    auto ctx = std::make_shared<TaskContext>(priority, from ? from->locals : nullptr,
                                             options.executor ? options.executor : GlobalExecutor::sharedPtr());
    if (parent) parent->addChild(ctx);
    return ctx;
}

void launchRoot(const std::shared_ptr<TaskContext>& ctx, std::coroutine_handle<> h) {
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        // Inserted before the first resume is queued: the task could otherwise finish on another
        // thread first, and its address would then stay in the set.
        r.frames.insert(h.address());
    }
    resumeOn(ctx, ctx->executor, h);
}

void completeRoot(TaskStateBase& state, void* frame, std::exception_ptr error) noexcept {
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        // Erased before markDone, so whoever sees the task as done no longer finds its frame
        // counted.
        r.frames.erase(frame);
    }
    if (error) {
        // Rethrowing finds out the type of the stored exception. FatalError is reported; others
        // end here, as nothing may leave a noexcept function.
        try {
            std::rethrow_exception(error);
        } catch (const FatalError&) {
            Runtime::reportFatal(error);
        } catch (...) {
        }
    }
    state.markDone();
}

std::coroutine_handle<> continueAfterChild(std::coroutine_handle<> continuation,
                                           const std::shared_ptr<Executor>& resumeExecutor) noexcept {
    if (!continuation) return std::noop_coroutine();
    auto* ctx = tlCurrentTask;
    // When the child ended on a different executor, the continuation is queued on the wanted one
    // and the no-op handle gives this thread back. The context is switched first, since the
    // continuation may start elsewhere before enqueue returns. Otherwise the continuation is
    // handed back to be resumed without a trip through a queue.
    if (ctx && resumeExecutor && ctx->executor != resumeExecutor) {
        ctx->executor = resumeExecutor;
        resumeOn(ctx->shared_from_this(), resumeExecutor, continuation);
        return std::noop_coroutine();
    }
    return continuation;
}

void fatalLazyTaskCopy() {
    fatalError("A task that has not been started cannot be copied; move it, or start it first");
}

void fatalTaskAwaitedTwice() { fatalError("A task was awaited twice"); }

// False means already done: the observer is not stored and will not be called.
bool TaskStateBase::addObserver(std::move_only_function<void()> observer) {
    std::lock_guard lock(mutex_);
    if (isDone()) return false;
    observers_.push_back(std::move(observer));
    return true;
}

void TaskStateBase::markDone() {
    std::vector<std::move_only_function<void()>> observers;
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex, so a waiter between testing its predicate and sleeping cannot miss
        // the notification, and addObserver either gets in before the swap or is refused.
        done_.store(true, std::memory_order_release);
        observers.swap(observers_);
    }
    cv_.notify_all();
    for (auto& o : observers) o();
}

void TaskStateBase::waitUntilDone() {
    if (isDone()) return;
    // True for main-thread code that is not itself inside an executor's job. Such a caller may
    // drive the loop; others have to block.
    bool testBody = currentExecutor() == nullptr && MainExecutor::isMainThread();
    auto mode = Runtime::mode();
    if (testBody && mode != Runtime::Mode::live) {
        Runtime::settle();
        if (!isDone()) {
            fatalError("runSync: the task is still suspended and nothing is left to run "
                       "(it waits for the clock to be advanced, or for something that never comes)");
        }
        return;
    }
    if (testBody) {
        // The main loop sleeps until it has work: an empty job wakes it.
        addObserver([] { MainExecutor::shared().enqueue([] {}); });
        MainExecutor::shared().runUntil([this] { return isDone(); });
        return;
    }
    std::unique_lock lock(mutex_);
    Runtime::blockUntil(lock, cv_, [this] { return isDone(); }, "runSync");
}

// Sleeping: whichever comes first, the clock or a cancellation, wakes the task.
struct SleepWake {
    std::atomic<bool> done{false};
    SleepAwaiter* awaiter = nullptr;
    Resumer resumer;
    std::mutex mutex;
    TimerHandle timer;

    void wake(bool cancelled) {
        // The timer and the cancel hook may both arrive; the exchange lets the first through, so
        // the coroutine is resumed once.
        if (done.exchange(true)) return;
        if (cancelled) {
            // await_suspend holds this mutex while arming the timer, so either the handle is
            // assigned by now or await_suspend will see done and arm nothing.
            std::lock_guard lock(mutex);
            timer.cancel();
        }
        // Written before the resume, as the awaiter may be gone once its coroutine runs on.
        awaiter->cancelled_ = cancelled;
        resumer();
    }
};

bool SleepAwaiter::await_ready() {
    auto* ctx = tlCurrentTask;
    if (!ctx) fatalError("Task::sleep outside a task");
    // A task cancelled beforehand does not suspend at all; await_resume then throws straight away.
    cancelled_ = ctx->isCancelled();
    return cancelled_;
}

void SleepAwaiter::await_suspend(std::coroutine_handle<> h) {
    auto wake = std::make_shared<SleepWake>();
    wake->awaiter = this;
    wake->resumer = Resumer::current(h, "Task::sleep");
    auto ctx = wake->resumer.ctx;
    // Copied now: once the hook is in, a cancellation may resume the coroutine and end this
    // awaiter's life.
    Clock::time_point deadline = deadline_;
    // The hook goes in before the timer: once the timer is armed the task may
    // already be running again, and must find its hook slot untouched.
    if (!ctx->setCancelHook([wake] { wake->wake(true); })) {
        wake->wake(true);
        return;
    }
    std::lock_guard lock(wake->mutex);
    if (wake->done.load()) return;
    wake->timer = Clock::schedule(deadline, [wake] { wake->wake(false); });
}

void SleepAwaiter::await_resume() {
    // The hook holds the SleepWake, whose resumer holds the context that stores the hook; clearing
    // it breaks this circle of ownership.
    if (auto* ctx = tlCurrentTask) ctx->clearCancelHook();
    if (cancelled_) throw CancellationError();
}

// Queues the task again on its own executor, which gives other jobs a chance to run before it
// continues.
void YieldAwaiter::await_suspend(std::coroutine_handle<> h) { Resumer::current(h, "Task::yield")(); }

}  // namespace detail

bool TaskBase::isCancelled() noexcept {
    auto* ctx = detail::currentTask();
    return ctx && ctx->isCancelled();
}

void TaskBase::checkCancellation() {
    if (isCancelled()) throw CancellationError();
}

TaskPriority TaskBase::currentPriority() noexcept {
    auto* ctx = detail::currentTask();
    return ctx ? ctx->priority : TaskPriority::medium;
}

bool HopAwaiter::await_ready() const {
    auto* ctx = detail::currentTask();
    if (!ctx) fatalError("Hopping to an executor outside a task");
    return ctx->executor.get() == target_;
}

void HopAwaiter::await_suspend(std::coroutine_handle<> h) const {
    auto* ctx = detail::currentTask();
    // Switched before queueing, so the resumed code finds itself on the target and a second hop
    // there does not suspend.
    ctx->executor = target_->shared_from_this();
    detail::resumeOn(ctx->shared_from_this(), ctx->executor, h);
}

std::size_t Runtime::liveTaskCount() noexcept {
    auto& r = detail::registry();
    std::lock_guard lock(r.mutex);
    return r.frames.size();
}

}  // namespace platform
