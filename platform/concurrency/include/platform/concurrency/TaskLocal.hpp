#pragma once
// A task-local value: bound for the duration of an asynchronous body, seen by
// that body's code and by every task started inside it (not by detached
// tasks). Declare it as a static or global object; its address is its key.
//
//   static TaskLocal<std::string> requestID{"none"};
//   co_await requestID.withValue("42", [&]() -> Task<void> { ... requestID.get() ... });
#include <memory>
#include <type_traits>
#include <utility>

#include "platform/concurrency/Task.hpp"
#include "platform/core/Fatal.hpp"

namespace platform {

template <class T>
class TaskLocal {
public:
    explicit TaskLocal(T defaultValue = T{}) : default_(std::move(defaultValue)) {}
    TaskLocal(const TaskLocal&) = delete;
    TaskLocal& operator=(const TaskLocal&) = delete;

    /// The innermost bound value of the current task, else the default.
    T get() const {
        const auto* ctx = detail::currentTask();
        for (auto* b = ctx ? ctx->locals.get() : nullptr; b; b = b->next.get()) {
            if (b->key == this) return *static_cast<const T*>(b->value.get());
        }
        return default_;
    }

    /// Binds `value` while `body` (a callable returning Task<R> or a plain R)
    /// runs in the current task; returns what the body returns.
    template <class F>
    auto withValue(T value, F&& body) -> Task<detail::TaskValueOf<std::remove_cvref_t<F>>> {
        detail::requireSafeClosureArgument<F>();
        return withValueImpl<detail::TaskValueOf<std::remove_cvref_t<F>>>(std::move(value),
                                                                          std::forward<F>(body));
    }

private:
    struct Restore {
        std::shared_ptr<detail::TaskContext> ctx;
        std::shared_ptr<const detail::LocalBinding> saved;
        ~Restore() {
            if (ctx) ctx->locals = std::move(saved);
        }
    };

    template <class R, class F>
    Task<R> withValueImpl(T value, F body) {
        auto* ctx = detail::currentTask();
        if (!ctx) fatalError("TaskLocal.withValue used outside a task");
        Restore restore{ctx->shared_from_this(), ctx->locals};
        ctx->locals = std::make_shared<const detail::LocalBinding>(detail::LocalBinding{
            this, std::make_shared<const T>(std::move(value)), ctx->locals});
        if constexpr (std::is_void_v<R>) {
            co_await detail::invokeOwned<R>(std::move(body));
        } else {
            co_return co_await detail::invokeOwned<R>(std::move(body));
        }
    }

    T default_;
};

}  // namespace platform
