/*
 * Keeps the process-wide transport and the interceptor list behind one mutex. The first use of the
 * registry also registers a reset hook that empties both. Readers get a shared pointer or a copy
 * of the list, so they work without the lock.
 */
#include <algorithm>
#include <mutex>

#include "platform/core/ResetHooks.hpp"
#include "platform/net/HttpTransport.hpp"

namespace platform::net {
namespace {

struct Registry {
    std::mutex mutex;
    std::shared_ptr<HttpTransport> transport;
    std::vector<std::shared_ptr<Interceptor>> interceptors;
};

Registry& registry() {
    static Registry r;
    static const bool hooked = [] {
        registerResetHook("platform.net.transport", [] {
            // Released outside the lock: a transport's destructor waits for
            // its thread, whose completions read the interceptors.
            std::shared_ptr<HttpTransport> dropped;
            std::vector<std::shared_ptr<Interceptor>> droppedInterceptors;
            {
                std::lock_guard lock(r.mutex);
                dropped.swap(r.transport);
                droppedInterceptors.swap(r.interceptors);
            }
        });
        return true;
    }();
    (void)hooked;
    return r;
}

}  // namespace

std::shared_ptr<HttpTransport> currentTransport() {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    // Built on first use, and again after a reset or after setTransport was given null. The lock
    // is held here, so the factory must not call back into this registry.
    if (!r.transport) r.transport = makeCurlTransport();
    return r.transport;
}

void setTransport(std::shared_ptr<HttpTransport> transport) {
    auto& r = registry();
    {
        std::lock_guard lock(r.mutex);
        r.transport.swap(transport);
    }
    // `transport` now holds the replaced one, released outside the lock.
}

void addInterceptor(std::shared_ptr<Interceptor> interceptor) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.interceptors.push_back(std::move(interceptor));
}

void removeInterceptor(const std::shared_ptr<Interceptor>& interceptor) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    // Compares pointers, and removes each entry if the same interceptor was added twice.
    std::erase(r.interceptors, interceptor);
}

std::vector<std::shared_ptr<Interceptor>> interceptors() {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    // A snapshot: a caller can loop over it while interceptors are added or removed.
    return r.interceptors;
}

}  // namespace platform::net
