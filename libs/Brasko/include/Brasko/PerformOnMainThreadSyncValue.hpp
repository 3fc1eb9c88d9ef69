#pragma once
// The value-returning form of performOnMainThreadSync: runs `work` on the
// main thread (at once when already there, else synchronously on the main
// queue) and returns its result to the calling thread. Like the plain form it
// must not be called from a thread the main thread is itself waiting for.
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

#include "Brasko/PerformOnMainThreadSync.hpp"
#include "platform/core/Fatal.hpp"

namespace brasko {

template <class F>
    requires(!std::is_void_v<std::invoke_result_t<F&>>)
auto performOnMainThreadSync(F&& work) -> std::invoke_result_t<F&> {
    std::optional<std::invoke_result_t<F&>> slot;
    performOnMainThreadSync(std::function<void()>([&] { slot.emplace(work()); }));
    if (!slot) platform::fatalError("performOnMainThreadSync: the closure returned without a result");
    return std::move(*slot);
}

}  // namespace brasko
