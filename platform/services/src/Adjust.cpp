#include "platform/services/Adjust.hpp"

#include <mutex>

#include "platform/core/ResetHooks.hpp"
#include "platform/services/SDKCallLog.hpp"

namespace platform::services {
namespace {

struct AdjustState {
    std::map<std::string, std::string> sessionCallbackParameters;
    std::vector<Adjust::Call> calls;
    std::shared_ptr<const ADJAttribution> attribution;
    std::vector<ADJEvent> events;
};

std::mutex& stateMutex() {
    static std::mutex m;
    return m;
}

AdjustState& state() {
    static AdjustState s = [] {
        registerResetHook("platform.services.adjust", [] {
            std::lock_guard lock(stateMutex());
            state() = AdjustState{};
        });
        return AdjustState{};
    }();
    return s;
}

}  // namespace

void Adjust::addSessionCallbackParameter(const std::string& key, const std::string& value) {
    std::lock_guard lock(stateMutex());
    auto& s = state();
    s.calls.push_back({"addSessionCallbackParameter", {key, value}});
    s.sessionCallbackParameters.insert_or_assign(key, value);
}

std::map<std::string, std::string> Adjust::sessionCallbackParameters() {
    std::lock_guard lock(stateMutex());
    return state().sessionCallbackParameters;
}

std::vector<Adjust::Call> Adjust::calls() {
    std::lock_guard lock(stateMutex());
    return state().calls;
}

std::shared_ptr<ADJEvent> ADJEvent::eventWithEventToken(const std::string& eventToken) {
    if (eventToken.empty()) return nullptr;
    return std::make_shared<ADJEvent>(eventToken);
}

std::shared_ptr<const ADJAttribution> Adjust::attribution() {
    std::lock_guard lock(stateMutex());
    return state().attribution;
}

void Adjust::setAttribution(std::shared_ptr<const ADJAttribution> attribution) {
    std::lock_guard lock(stateMutex());
    state().attribution = std::move(attribution);
}

void Adjust::trackEvent(const ADJEvent& event) {
    PropertyList::Dictionary parameters(event.callbackParameters().begin(), event.callbackParameters().end());
    SDKCallLog::record("Adjust", "trackEvent",
                       {SDKCallLog::describe(PropertyList(event.eventToken())), SDKCallLog::describe(parameters)});
    std::lock_guard lock(stateMutex());
    auto& s = state();
    s.calls.push_back({"trackEvent", {event.eventToken()}});
    s.events.push_back(event);
}

std::vector<ADJEvent> Adjust::trackedEvents() {
    std::lock_guard lock(stateMutex());
    return state().events;
}

}  // namespace platform::services
