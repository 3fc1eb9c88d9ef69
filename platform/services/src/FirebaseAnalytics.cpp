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

std::mutex& stateMutex() {
    static std::mutex m;
    return m;
}

FirebaseState& state() {
    static FirebaseState s = [] {
        registerResetHook("platform.services.FirebaseAnalytics", [] {
            std::lock_guard lock(stateMutex());
            state() = FirebaseState{};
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
    std::lock_guard lock(stateMutex());
    state().events.push_back({name, parameters});
}

std::optional<std::string> FirebaseAnalytics::appInstanceID() {
    std::lock_guard lock(stateMutex());
    return state().appInstanceID;
}

std::vector<FirebaseAnalytics::Event> FirebaseAnalytics::loggedEvents() {
    std::lock_guard lock(stateMutex());
    return state().events;
}

void FirebaseAnalytics::setAppInstanceID(std::optional<std::string> id) {
    std::lock_guard lock(stateMutex());
    state().appInstanceID = std::move(id);
}

}  // namespace platform::services
