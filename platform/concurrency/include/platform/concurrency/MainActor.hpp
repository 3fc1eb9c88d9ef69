#pragma once
// The main actor: code isolated to the main executor.
//
//   co_await MainActor::hop();          // the rest of this function runs on main
//   auto title = co_await MainActor::run([&] { return label->text(); });
#include <string_view>
#include <type_traits>
#include <utility>

#include "platform/concurrency/Hop.hpp"
#include "platform/concurrency/MainExecutor.hpp"
#include "platform/concurrency/Task.hpp"

namespace platform {

class MainActor {
public:
    static HopAwaiter hop() noexcept { return HopAwaiter(MainExecutor::shared()); }
    /// Whether the calling code runs on main (see MainExecutor::isMainThread).
    static bool isIsolated() noexcept { return MainExecutor::isMainThread(); }
    /// Stops the process (fatalError) when not on main; `what` names the caller.
    static void assertIsolated(std::string_view what);

    /// Runs the synchronous `body` on main and returns its value (or rethrows
    /// its error); the caller continues on its own executor afterwards.
    template <class F>
    static auto run(F&& body) -> Task<std::invoke_result_t<std::remove_cvref_t<F>&>> {
        detail::requireSafeClosureArgument<F>();
        return runImpl<std::invoke_result_t<std::remove_cvref_t<F>&>>(std::forward<F>(body));
    }

    /// Starts an unstructured task on main.
    template <class F>
    static auto startTask(F body, std::optional<TaskPriority> priority = std::nullopt) {
        return platform::startTask(TaskOptions::on(MainExecutor::sharedPtr(), priority), std::move(body));
    }

private:
    template <class R, class F>
    static Task<R> runImpl(F body) {
        co_await hop();
        if constexpr (std::is_void_v<R>) {
            body();
        } else {
            co_return body();
        }
    }
};

}  // namespace platform
