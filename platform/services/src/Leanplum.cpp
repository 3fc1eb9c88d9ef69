#include "platform/services/Leanplum.hpp"

#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/core/ResettableState.hpp"
#include "platform/foundation/JSONWriter.hpp"
#include "platform/services/SDKCallLog.hpp"

namespace platform::services {
namespace {

struct LeanplumState {
    std::optional<std::string> deviceId, appId, productionKey, userId;
    Leanplum::Attributes userAttributes;
    std::vector<std::function<void(bool)>> startHandlers;
    bool started = false;
    bool startSucceeds = true;
    int starts = 0;
    int contentUpdates = 0;
    std::vector<Leanplum::Event> events, states;
};

ResettableState<LeanplumState>& state() {
    static ResettableState<LeanplumState> s("platform.services.Leanplum");
    return s;
}

void log(std::string method, std::vector<std::string> arguments = {}) {
    SDKCallLog::record("Leanplum", std::move(method), std::move(arguments));
}

std::string text(const std::string& value) { return SDKCallLog::describe(PropertyList(value)); }

}  // namespace

void Leanplum::setDeviceId(const std::string& deviceId) {
    log("setDeviceId", {text(deviceId)});
    state().with([&](LeanplumState& s) { s.deviceId = deviceId; });
}

void Leanplum::setAppId(const std::string& appId, const std::string& productionKey) {
    log("setAppId", {text(appId), SDKCallLog::secret(productionKey)});
    state().with([&](LeanplumState& s) {
        s.appId = appId;
        s.productionKey = productionKey;
    });
}

void Leanplum::onStartResponse(std::function<void(bool)> handler) {
    log("onStartResponse");
    state().with([&](LeanplumState& s) { s.startHandlers.push_back(std::move(handler)); });
}

void Leanplum::start(const std::optional<std::string>& userId, const Attributes& userAttributes) {
    if (userId) {
        log("start", {text(*userId), SDKCallLog::describe(userAttributes)});
    } else {
        log("start", {SDKCallLog::describe(userAttributes)});
    }
    state().with([&](LeanplumState& s) {
        ++s.starts;
        if (userId) s.userId = userId;
        s.userAttributes = userAttributes;
    });
    // The SDK's reply arrives on one of its own threads.
    DispatchQueue::global().async([] {
        std::vector<std::function<void(bool)>> handlers;
        bool success = false;
        state().with([&](LeanplumState& s) {
            success = s.startSucceeds && s.appId.has_value();
            if (success) s.started = true;
            handlers = s.startHandlers;
        });
        for (const auto& handler : handlers) handler(success);
    });
}

bool Leanplum::hasStarted() { return state().read(&LeanplumState::started); }

void Leanplum::setUserId(const std::string& userId) {
    log("setUserId", {text(userId)});
    state().with([&](LeanplumState& s) { s.userId = userId; });
}

void Leanplum::setUserAttributes(const Attributes& attributes) {
    log("setUserAttributes", {SDKCallLog::describe(attributes)});
    state().with([&](LeanplumState& s) { s.userAttributes = attributes; });
}

void Leanplum::track(const std::string& event, const Attributes& parameters) {
    log("track", {text(event), SDKCallLog::describe(parameters)});
    state().with([&](LeanplumState& s) { s.events.push_back({event, parameters}); });
}

void Leanplum::advanceTo(const std::string& stateName, const Attributes& parameters) {
    log("advanceTo", {text(stateName), SDKCallLog::describe(parameters)});
    state().with([&](LeanplumState& s) { s.states.push_back({stateName, parameters}); });
}

void Leanplum::forceContentUpdate(std::function<void()> completion) {
    log("forceContentUpdate");
    state().with([](LeanplumState& s) { ++s.contentUpdates; });
    DispatchQueue::global().async([completion = std::move(completion)] {
        if (completion) completion();
    });
}

std::optional<std::string> Leanplum::deviceId() { return state().read(&LeanplumState::deviceId); }
std::optional<std::string> Leanplum::appId() { return state().read(&LeanplumState::appId); }
std::optional<std::string> Leanplum::productionKey() { return state().read(&LeanplumState::productionKey); }
std::optional<std::string> Leanplum::userId() { return state().read(&LeanplumState::userId); }
Leanplum::Attributes Leanplum::userAttributes() { return state().read(&LeanplumState::userAttributes); }
int Leanplum::startCount() { return state().read(&LeanplumState::starts); }
std::vector<Leanplum::Event> Leanplum::trackedEvents() { return state().read(&LeanplumState::events); }
std::vector<Leanplum::Event> Leanplum::advancedStates() { return state().read(&LeanplumState::states); }
int Leanplum::contentUpdateRequests() { return state().read(&LeanplumState::contentUpdates); }

void Leanplum::setStartSucceeds(bool succeeds) {
    state().with([&](LeanplumState& s) { s.startSucceeds = succeeds; });
}

void Leanplum::didRegisterForRemoteNotifications(const Data& deviceToken) {
    log("didRegisterForRemoteNotificationsWithDeviceToken", {text(deviceToken.hexString())});
}

void Leanplum::didFailToRegisterForRemoteNotifications(const Error& error) {
    log("didFailToRegisterForRemoteNotificationsWithError", {text(error.localizedDescription())});
}

void Leanplum::didReceiveRemoteNotification(const JSONNode& userInfo,
                                            std::function<void(BackgroundFetchResult)> completion) {
    log("didReceiveRemoteNotification", {JSONWriter::write(userInfo)});
    if (completion) DispatchQueue::main().async([completion] { completion(BackgroundFetchResult::noData); });
}

void Leanplum::didReceiveNotificationResponse(const UserNotification& notification,
                                              const std::optional<std::string>& actionIdentifier,
                                              std::function<void()> completion) {
    log("didReceiveNotificationResponse", {text(notification.identifier), text(actionIdentifier.value_or(""))});
    if (completion) completion();
}

}  // namespace platform::services
