#pragma once
// Thread facts and the synchronous hop to main.
#include <type_traits>
#include <utility>

#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/concurrency/MainExecutor.hpp"

namespace platform {

class Thread {
public:
    /// The main-thread check (MainExecutor::isMainThread): false in pool jobs,
    /// even when the test runs them on its own thread.
    static bool isMainThread() noexcept { return MainExecutor::isMainThread(); }
};

/// Runs `body` on the main thread and waits for it: at once when already on
/// main, else through DispatchQueue::main().sync. Returns its value.
template <class F>
auto performOnMainSync(F&& body) -> std::invoke_result_t<F&> {
    if (Thread::isMainThread()) return body();
    return DispatchQueue::main().sync(body);
}

}  // namespace platform
