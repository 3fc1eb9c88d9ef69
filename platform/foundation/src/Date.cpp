/*
 * Supplies the current time, from an installed provider if there is one and otherwise from the
 * platform clock. The provider is process-wide, guarded by a mutex, and cleared by a reset hook.
 */
#include "platform/foundation/Date.hpp"

#include "platform/concurrency/Clock.hpp"

#include <chrono>
#include <mutex>

#include "platform/core/ResetHooks.hpp"

namespace platform {

namespace {
struct NowState {
    std::mutex mutex;
    Date::NowProvider provider;
};

// Built on first use, which also registers the hook once, and never deleted, so it stays usable
// while other statics are destroyed.
NowState& nowState() {
    static NowState* state = [] {
        auto* s = new NowState();
        registerResetHook("platform.foundation.dateNow", [] { Date::setNowProvider(nullptr); });
        return s;
    }();
    return *state;
}

// The platform clock's wall time: the system clock when live, the manual
// clock's settable wall time under test.
Date systemNow() {
    auto since = Clock::wallNow().time_since_epoch();
    double seconds = std::chrono::duration<double>(since).count();
    return Date::withTimeIntervalSince1970(seconds);
}
}  // namespace

Date Date::now() {
    // Copied under the lock but called after its release, so a provider may itself call now or
    // setNowProvider without deadlock.
    NowProvider provider;
    {
        auto& s = nowState();
        std::lock_guard lock(s.mutex);
        provider = s.provider;
    }
    return provider ? provider() : systemNow();
}

void Date::setNowProvider(NowProvider provider) {
    auto& s = nowState();
    std::lock_guard lock(s.mutex);
    s.provider = std::move(provider);
}

}  // namespace platform
