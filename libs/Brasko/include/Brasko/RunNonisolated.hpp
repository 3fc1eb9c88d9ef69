#pragma once
// Runs an asynchronous body off every actor: its code starts on the shared
// concurrent executor, and when it returns (or throws) the awaiting code
// continues on its own executor again. An actor method that awaits it keeps
// the actor free for other calls while the body runs, as a non-isolated
// asynchronous closure does on the platform.
#include <type_traits>

#include "platform/concurrency/GlobalExecutor.hpp"
#include "platform/concurrency/Hop.hpp"
#include "platform/concurrency/Task.hpp"

namespace brasko {

/// `body` is a callable returning `platform::Task<R>` or a plain `R`; it must
/// stay alive until the returned task has been awaited (pass a named object).
template <class F>
auto runNonisolated(F& body) -> platform::Task<platform::detail::TaskValueOf<F>> {
    using R = platform::detail::TaskValueOf<F>;
    co_await platform::hopTo(platform::globalExecutor());
    if constexpr (platform::detail::IsTask<std::invoke_result_t<F&>>::value) {
        if constexpr (std::is_void_v<R>) {
            co_await body();
        } else {
            co_return co_await body();
        }
    } else {
        if constexpr (std::is_void_v<R>) {
            body();
        } else {
            co_return body();
        }
    }
}

}  // namespace brasko
