#include "platform/services/FirebaseAnalytics.hpp"

#include <mutex>

#include "platform/core/ResetHooks.hpp"
#include "platform/services/SDKCallLog.hpp"

namespace platform::services {
namespace {

struct FirebaseState {
    std::vector<FirebaseAnalytics::Event> events;
    std::optional<std::string> appInstanceID;
};

std::mutex& analyticsMutex() {
    static std::mutex m;
    return m;
}

FirebaseState& analyticsState() {
    static FirebaseState s = [] {
        registerResetHook("platform.services.FirebaseAnalytics", [] {
            std::lock_guard lock(analyticsMutex());
            analyticsState() = FirebaseState{};
        });
        return FirebaseState{};
    }();
    return s;
}

}  // namespace

void FirebaseAnalytics::logEvent(const std::string& name, const std::optional<PropertyList::Dictionary>& parameters) {
    std::vector<std::string> arguments{SDKCallLog::describe(PropertyList(name))};
    arguments.push_back(parameters ? SDKCallLog::describe(*parameters) : std::string("nil"));
    SDKCallLog::record("FirebaseAnalytics", "logEvent", std::move(arguments));
    std::lock_guard lock(analyticsMutex());
    analyticsState().events.push_back({name, parameters});
}

std::optional<std::string> FirebaseAnalytics::appInstanceID() {
    std::lock_guard lock(analyticsMutex());
    return analyticsState().appInstanceID;
}

std::vector<FirebaseAnalytics::Event> FirebaseAnalytics::loggedEvents() {
    std::lock_guard lock(analyticsMutex());
    return analyticsState().events;
}

void FirebaseAnalytics::setAppInstanceID(std::optional<std::string> id) {
    std::lock_guard lock(analyticsMutex());
    analyticsState().appInstanceID = std::move(id);
}

}  // namespace platform::services
