#pragma once
// A group of child tasks of the current task. Children start at once on the
// pool, inherit the current task's priority and task-local values, and are
// cancelled when the current task is cancelled, by cancelAll(), or when the
// group is destroyed with children still running.
//
//   TaskGroup<int> group;
//   group.addTask([&]() -> Task<int> { ... });
//   group.addTask([&]() -> Task<int> { ... });
//   std::optional<int> first = co_await group.next();   // the first to finish
//   group.cancelAll();
//   co_await group.next();                              // the other one
//
// next() gives children's results in the order they finish and rethrows a
// child's error; it yields nothing (nullopt, or false for Task<void>
// children) once every child has been collected.
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <vector>

#include "platform/concurrency/Task.hpp"
#include "platform/core/Fatal.hpp"

namespace platform {

template <class T>
class TaskGroup {
    using State = detail::TaskState<T>;

    struct Shared {
        std::mutex mutex;
        std::deque<std::shared_ptr<State>> finished;
        std::size_t running = 0;
        std::optional<detail::Resumer> waiter;
        std::vector<std::weak_ptr<detail::TaskContext>> children;

        void childDone(std::shared_ptr<State> state) {
            std::optional<detail::Resumer> wake;
            {
                std::lock_guard lock(mutex);
                finished.push_back(std::move(state));
                --running;
                wake.swap(waiter);
            }
            if (wake) (*wake)();
        }
    };

public:
    using NextResult = std::conditional_t<std::is_void_v<T>, bool, std::optional<T>>;

    TaskGroup() : shared_(std::make_shared<Shared>()) {
        auto* ctx = detail::currentTask();
        if (!ctx) fatalError("TaskGroup created outside a task");
        parent_ = ctx->shared_from_this();
    }
    TaskGroup(const TaskGroup&) = delete;
    TaskGroup& operator=(const TaskGroup&) = delete;
    ~TaskGroup() { cancelAll(); }

    /// Starts a child running `body` (a callable returning Task<T> or T).
    template <class F>
    void addTask(F body, std::optional<TaskPriority> priority = std::nullopt) {
        auto ctx = detail::makeTaskContext(TaskOptions::withPriority(priority), parent_);
        {
            std::lock_guard lock(shared_->mutex);
            ++shared_->running;
            shared_->children.push_back(ctx);
        }
        auto task = detail::invokeOwned<T>(std::move(body)).launch(std::move(ctx));
        auto state = task.state();
        std::weak_ptr<State> weakState = state;
        if (!state->addObserver([shared = shared_, weakState] {
                if (auto s = weakState.lock()) shared->childDone(std::move(s));
            })) {
            shared_->childDone(state);
        }
    }

    /// Cancels every child that is still running.
    void cancelAll() {
        std::vector<std::weak_ptr<detail::TaskContext>> children;
        {
            std::lock_guard lock(shared_->mutex);
            children = shared_->children;
        }
        for (auto& w : children) {
            if (auto c = w.lock()) c->cancel();
        }
    }

    /// No child running and no result left to collect.
    bool isEmpty() const {
        std::lock_guard lock(shared_->mutex);
        return shared_->running == 0 && shared_->finished.empty();
    }

    class NextAwaiter {
    public:
        explicit NextAwaiter(Shared* shared) noexcept : shared_(shared) {}
        bool await_ready() const {
            std::lock_guard lock(shared_->mutex);
            return !shared_->finished.empty() || shared_->running == 0;
        }
        bool await_suspend(std::coroutine_handle<> h) {
            auto resume = detail::Resumer::current(h, "TaskGroup.next");
            std::lock_guard lock(shared_->mutex);
            if (!shared_->finished.empty() || shared_->running == 0) return false;
            shared_->waiter = std::move(resume);
            return true;
        }
        NextResult await_resume() {
            std::shared_ptr<State> state;
            {
                std::lock_guard lock(shared_->mutex);
                if (shared_->finished.empty()) return NextResult{};
                state = std::move(shared_->finished.front());
                shared_->finished.pop_front();
            }
            if constexpr (std::is_void_v<T>) {
                state->result.take();
                return true;
            } else {
                return NextResult(state->result.take());
            }
        }

    private:
        Shared* shared_;
    };

    /// The next child to finish (see the class comment).
    NextAwaiter next() noexcept { return NextAwaiter(shared_.get()); }

    /// Waits for every remaining child, dropping results; rethrows the first
    /// error met after all children have finished.
    Task<void> waitForAll() {
        std::exception_ptr first;
        for (;;) {
            try {
                auto r = co_await next();
                if (!r) break;
            } catch (...) {
                if (!first) first = std::current_exception();
            }
        }
        if (first) std::rethrow_exception(first);
    }

private:
    std::shared_ptr<Shared> shared_;
    std::shared_ptr<detail::TaskContext> parent_;
};

}  // namespace platform
