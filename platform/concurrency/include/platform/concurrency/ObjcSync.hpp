#pragma once
// objc_sync_enter / objc_sync_exit: a recursive lock per object, keyed by the
// object's address, created on first use and dropped when no thread holds or
// waits for it.
#include <type_traits>
#include <utility>

namespace platform {

void objcSyncEnter(const void* object);
/// Releases one level held by the calling thread; exiting an object the
/// thread does not hold goes to fatalError.
void objcSyncExit(const void* object);

/// Runs `body` while holding the object's lock; returns what it returns.
template <class F>
auto synchronized(const void* object, F&& body) -> std::invoke_result_t<F&> {
    struct Exit {
        const void* o;
        ~Exit() { objcSyncExit(o); }
    };
    objcSyncEnter(object);
    Exit exit{object};
    return body();
}

}  // namespace platform
