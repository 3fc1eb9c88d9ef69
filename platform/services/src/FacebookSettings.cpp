#include "platform/services/FacebookSettings.hpp"

#include <mutex>

#include "platform/core/ResetHooks.hpp"
#include "platform/services/SDKCallLog.hpp"

namespace platform::services {
namespace {

struct Flag {
    std::mutex lock;
    std::optional<bool> value;
};

Flag& flag() {
    static Flag* made = [] {
        auto* f = new Flag;
        registerResetHook("platform.services.FacebookSettings", [f] {
            std::lock_guard guard(f->lock);
            f->value.reset();
        });
        return f;
    }();
    return *made;
}

}  // namespace

void FacebookSettings::setAdvertiserTrackingEnabled(bool enabled) {
    SDKCallLog::record("Facebook", "setAdvertiserTrackingEnabled", {enabled ? "true" : "false"});
    std::lock_guard guard(flag().lock);
    flag().value = enabled;
}

std::optional<bool> FacebookSettings::advertiserTrackingEnabled() {
    std::lock_guard guard(flag().lock);
    return flag().value;
}

}  // namespace platform::services
