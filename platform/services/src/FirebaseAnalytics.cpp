/*
 * Keeps the analytics events an app logs, and an app instance ID supplied by setAppInstanceID, in
 * one ResettableState. logEvent writes to SDKCallLog and then appends the event, so loggedEvents
 * gives them in the order they were stored. The instance ID is nullopt until it is set.
 */
#include "platform/services/FirebaseAnalytics.hpp"

#include "platform/core/ResettableState.hpp"
#include "platform/services/SDKCallLog.hpp"

namespace platform::services {
namespace {

struct FirebaseState {
    std::vector<FirebaseAnalytics::Event> events;
    std::optional<std::string> appInstanceID;
};

ResettableState<FirebaseState>& analyticsState() {
    static ResettableState<FirebaseState> s("platform.services.FirebaseAnalytics");
    return s;
}

}  // namespace

void FirebaseAnalytics::logEvent(const std::string& name, const std::optional<PropertyList::Dictionary>& parameters) {
    std::vector<std::string> arguments{SDKCallLog::describe(PropertyList(name))};
    // An event without parameters is logged as "nil", and the stored event keeps the nullopt, so
    // it differs from one with an empty dictionary.
    arguments.push_back(parameters ? SDKCallLog::describe(*parameters) : std::string("nil"));
    SDKCallLog::record("FirebaseAnalytics", "logEvent", std::move(arguments));
    analyticsState().with([&](FirebaseState& s) { s.events.push_back({name, parameters}); });
}

std::optional<std::string> FirebaseAnalytics::appInstanceID() {
    return analyticsState().read(&FirebaseState::appInstanceID);
}

std::vector<FirebaseAnalytics::Event> FirebaseAnalytics::loggedEvents() {
    return analyticsState().read(&FirebaseState::events);
}

void FirebaseAnalytics::setAppInstanceID(std::optional<std::string> id) {
    analyticsState().with([&](FirebaseState& s) { s.appInstanceID = std::move(id); });
}

}  // namespace platform::services
