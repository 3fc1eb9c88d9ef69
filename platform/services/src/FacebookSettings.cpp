/*
 * Records the Facebook SDK's tracking flag and counts launches and app activations. The three
 * classes share one mutex-guarded Flag, and the calls that change it are written to SDKCallLog
 * before the mutex is taken. The reset hook puts the tracking flag back to unset and both counts
 * to zero.
 */
#include "platform/services/FacebookSettings.hpp"

#include <mutex>

#include "platform/core/ResetHooks.hpp"
#include "platform/services/SDKCallLog.hpp"

namespace platform::services {
namespace {

struct Flag {
    std::mutex lock;
    // Empty until the app sets it, so "not set" can be told from false.
    std::optional<bool> value;
    int launches = 0;
    int activations = 0;
};

Flag& flag() {
    static Flag* made = [] {
        // The reset hook keeps this pointer, so the object must not be freed.
        auto* f = new Flag;
        registerResetHook("platform.services.FacebookSettings", [f] {
            std::lock_guard guard(f->lock);
            f->value.reset();
            f->launches = 0;
            f->activations = 0;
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

bool FacebookApplicationDelegate::didFinishLaunching(const std::optional<PropertyList::Dictionary>& launchOptions) {
    // Missing launch options are logged as "nil", not as an empty dictionary.
    SDKCallLog::record("Facebook", "didFinishLaunching", {launchOptions ? SDKCallLog::describe(*launchOptions) : "nil"});
    std::lock_guard guard(flag().lock);
    ++flag().launches;
    return true;
}

int FacebookApplicationDelegate::launches() {
    std::lock_guard guard(flag().lock);
    return flag().launches;
}

void FacebookAppEvents::activateApp() {
    SDKCallLog::record("Facebook", "activateApp");
    std::lock_guard guard(flag().lock);
    ++flag().activations;
}

int FacebookAppEvents::activations() {
    std::lock_guard guard(flag().lock);
    return flag().activations;
}

}  // namespace platform::services
