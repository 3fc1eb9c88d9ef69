/*
 * Keeps an in-memory account of what an app tells the Adjust SDK: session parameters, launch, push
 * token, attribution and events. Changes go through one shared ResettableState, and the getters
 * each read one field out of it. appDidLaunch creates the running instance, so it has to come
 * first for setActivityState to take effect or for setAttribution to reach a delegate. Launch,
 * token and event calls are also written to SDKCallLog before the state changes.
 */
#include "platform/services/Adjust.hpp"

#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/core/ResettableState.hpp"
#include "platform/foundation/UUID.hpp"
#include "platform/services/SDKCallLog.hpp"

namespace platform::services {
namespace {

struct AdjustState {
    std::map<std::string, std::string> sessionCallbackParameters;
    std::vector<Adjust::Call> calls;
    std::shared_ptr<const ADJAttribution> attribution;
    std::vector<ADJEvent> events;
    std::optional<Adjust::Instance> instance;
    std::optional<Data> deviceToken;
};

ResettableState<AdjustState>& adjustState() {
    static ResettableState<AdjustState> s("platform.services.adjust");
    return s;
}

}  // namespace

void Adjust::addSessionCallbackParameter(const std::string& key, const std::string& value) {
    adjustState().with([&](AdjustState& s) {
        // Adding "k" with "1" and then "k" with "2" leaves one parameter, k = "2", but two entries
        // in calls.
        s.calls.push_back({"addSessionCallbackParameter", {key, value}});
        s.sessionCallbackParameters.insert_or_assign(key, value);
    });
}

std::map<std::string, std::string> Adjust::sessionCallbackParameters() {
    return adjustState().read(&AdjustState::sessionCallbackParameters);
}

std::vector<Adjust::Call> Adjust::calls() {
    return adjustState().read(&AdjustState::calls);
}

std::shared_ptr<ADJConfig> ADJConfig::configWithAppToken(const std::string& appToken, std::string_view environment) {
    if (appToken.empty()) return nullptr;
    // The environment must equal one of the two constants exactly. Callers have to check for null,
    // which is also the answer to an empty token.
    if (environment != ADJEnvironmentSandbox && environment != ADJEnvironmentProduction) return nullptr;
    return std::make_shared<ADJConfig>(appToken, std::string(environment));
}

void Adjust::appDidLaunch(std::shared_ptr<ADJConfig> config) {
    // config may be null; empty texts then take the place of its fields so that the call is still
    // recorded.
    const std::string token = config ? config->appToken : std::string();
    const std::string environment = config ? config->environment : std::string();
    SDKCallLog::record("Adjust", "appDidLaunch",
                       {SDKCallLog::describe(PropertyList(token)), SDKCallLog::describe(PropertyList(environment))});
    adjustState().with([&](AdjustState& s) {
        s.calls.push_back({"appDidLaunch", {token, environment}});
        // The first launch with a config wins. A later one is added to calls but leaves the
        // running instance and its activity state as they are.
        if (!config || s.instance) return;
        auto activity = std::make_shared<ADJActivityState>();
        activity->uuid = UUID().uuidString();
        activity->sessionCount = 1;
        s.instance = Instance{std::move(config), std::move(activity)};
    });
}

void Adjust::setDeviceToken(const Data& deviceToken) {
    SDKCallLog::record("Adjust", "setDeviceToken", {SDKCallLog::describe(PropertyList(deviceToken.hexString()))});
    adjustState().with([&](AdjustState& s) {
        s.calls.push_back({"setDeviceToken", {deviceToken.hexString()}});
        s.deviceToken = deviceToken;
    });
}

std::optional<Data> Adjust::deviceToken() {
    return adjustState().read(&AdjustState::deviceToken);
}

std::optional<Adjust::Instance> Adjust::runningInstance() {
    return adjustState().read(&AdjustState::instance);
}

void Adjust::setActivityState(std::shared_ptr<const ADJActivityState> activityState) {
    adjustState().with([&](AdjustState& s) {
        // Without a running instance the new state is dropped, not kept for a later launch.
        if (auto& instance = s.instance) instance->activityState = std::move(activityState);
    });
}

std::shared_ptr<ADJEvent> ADJEvent::eventWithEventToken(const std::string& eventToken) {
    if (eventToken.empty()) return nullptr;
    return std::make_shared<ADJEvent>(eventToken);
}

std::shared_ptr<const ADJAttribution> Adjust::attribution() {
    return adjustState().read(&AdjustState::attribution);
}

void Adjust::setAttribution(std::shared_ptr<const ADJAttribution> attribution) {
    std::weak_ptr<AdjustDelegate> delegate;
    adjustState().with([&](AdjustState& s) {
        // A null attribution is stored too and clears the old one, but the delegate is not told of
        // it.
        s.attribution = attribution;
        // Only the weak pointer is taken out here; the delegate itself is called later from the
        // main-queue job, so its code does not run while the state is being changed. With no
        // instance the pointer stays empty and the job does nothing.
        if (s.instance && s.instance->config) delegate = s.instance->config->delegate;
    });
    // The running SDK tells its delegate on the main queue.
    if (!attribution) return;
    DispatchQueue::main().async([delegate, attribution] {
        if (auto target = delegate.lock()) target->adjustAttributionChanged(attribution);
    });
}

void Adjust::trackEvent(const ADJEvent& event) {
    PropertyList::Dictionary parameters(event.callbackParameters().begin(), event.callbackParameters().end());
    SDKCallLog::record("Adjust", "trackEvent",
                       {SDKCallLog::describe(PropertyList(event.eventToken())), SDKCallLog::describe(parameters)});
    adjustState().with([&](AdjustState& s) {
        s.calls.push_back({"trackEvent", {event.eventToken()}});
        s.events.push_back(event);
    });
}

std::vector<ADJEvent> Adjust::trackedEvents() {
    return adjustState().read(&AdjustState::events);
}

}  // namespace platform::services
