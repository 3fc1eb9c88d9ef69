/*
 * Keeps the state of the Leanplum calls in one process-wide record and logs the SDK calls, with no
 * network traffic here. Setters and trackers write to the record, and the getters read it back. A
 * start counts itself at once, then works out its result later on a global queue and passes it to
 * the registered handlers. Since handlers are collected at that later moment, one must be
 * registered before the reply block runs to hear of that start.
 */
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
    // Handlers stay in the list after a reply, so each one runs again on every later start.
    std::vector<std::function<void(bool)>> startHandlers;
    bool started = false;
    // Preset outcome for the next replies. True by default, so a start then depends only on
    // whether an app id was set.
    bool startSucceeds = true;
    int starts = 0;
    int contentUpdates = 0;
    std::vector<Leanplum::Event> events, states;
};

ResettableState<LeanplumState>& leanplumState() {
    static ResettableState<LeanplumState> s("platform.services.Leanplum");
    return s;
}

void leanplumLog(std::string method, std::vector<std::string> arguments = {}) {
    SDKCallLog::record("Leanplum", std::move(method), std::move(arguments));
}

std::string leanplumText(const std::string& value) { return SDKCallLog::describe(PropertyList(value)); }

}  // namespace

void Leanplum::setDeviceId(const std::string& deviceId) {
    leanplumLog("setDeviceId", {leanplumText(deviceId)});
    leanplumState().with([&](LeanplumState& s) { s.deviceId = deviceId; });
}

void Leanplum::setAppId(const std::string& appId, const std::string& productionKey) {
    // The app id is logged as readable text, while the key goes through the secret helper instead.
    leanplumLog("setAppId", {leanplumText(appId), SDKCallLog::secret(productionKey)});
    leanplumState().with([&](LeanplumState& s) {
        s.appId = appId;
        s.productionKey = productionKey;
    });
}

void Leanplum::onStartResponse(std::function<void(bool)> handler) {
    leanplumLog("onStartResponse");
    leanplumState().with([&](LeanplumState& s) { s.startHandlers.push_back(std::move(handler)); });
}

// Returns before the outcome is known. The user id and attributes are stored at once, whatever the
// reply turns out to be.
void Leanplum::start(const std::optional<std::string>& userId, const Attributes& userAttributes) {
    if (userId) {
        leanplumLog("start", {leanplumText(*userId), SDKCallLog::describe(userAttributes)});
    } else {
        leanplumLog("start", {SDKCallLog::describe(userAttributes)});
    }
    leanplumState().with([&](LeanplumState& s) {
        ++s.starts;
        // A start without a user id keeps the one set earlier, but the attributes are replaced in
        // both cases, even by an empty set.
        if (userId) s.userId = userId;
        s.userAttributes = userAttributes;
    });
    // The SDK's reply arrives on one of its own threads.
    DispatchQueue::global().async([] {
        std::vector<std::function<void(bool)>> handlers;
        bool success = false;
        leanplumState().with([&](LeanplumState& s) {
            // Judged when the block runs, not when start was called: an app id set in between
            // still counts. With startSucceeds true and no app id, the handlers get false.
            success = s.startSucceeds && s.appId.has_value();
            // A failed reply leaves the flag alone, so a success followed by a failure still reads
            // as started.
            if (success) s.started = true;
            // Copied out so that the handlers run after the state access has ended. A handler can
            // then call back into this class, even to register another handler, without changing
            // the list being looped over.
            handlers = s.startHandlers;
        });
        for (const auto& handler : handlers) handler(success);
    });
}

bool Leanplum::hasStarted() { return leanplumState().read(&LeanplumState::started); }

void Leanplum::setUserId(const std::string& userId) {
    leanplumLog("setUserId", {leanplumText(userId)});
    leanplumState().with([&](LeanplumState& s) { s.userId = userId; });
}

void Leanplum::setUserAttributes(const Attributes& attributes) {
    leanplumLog("setUserAttributes", {SDKCallLog::describe(attributes)});
    leanplumState().with([&](LeanplumState& s) { s.userAttributes = attributes; });
}

void Leanplum::track(const std::string& event, const Attributes& parameters) {
    leanplumLog("track", {leanplumText(event), SDKCallLog::describe(parameters)});
    leanplumState().with([&](LeanplumState& s) { s.events.push_back({event, parameters}); });
}

void Leanplum::advanceTo(const std::string& stateName, const Attributes& parameters) {
    leanplumLog("advanceTo", {leanplumText(stateName), SDKCallLog::describe(parameters)});
    leanplumState().with([&](LeanplumState& s) { s.states.push_back({stateName, parameters}); });
}

void Leanplum::forceContentUpdate(std::function<void()> completion) {
    leanplumLog("forceContentUpdate");
    leanplumState().with([](LeanplumState& s) { ++s.contentUpdates; });
    // The request is counted before this block is queued, so the completion already sees the
    // raised count. An empty completion is accepted and skipped.
    DispatchQueue::global().async([completion = std::move(completion)] {
        if (completion) completion();
    });
}

std::optional<std::string> Leanplum::deviceId() { return leanplumState().read(&LeanplumState::deviceId); }
std::optional<std::string> Leanplum::appId() { return leanplumState().read(&LeanplumState::appId); }
std::optional<std::string> Leanplum::productionKey() { return leanplumState().read(&LeanplumState::productionKey); }
std::optional<std::string> Leanplum::userId() { return leanplumState().read(&LeanplumState::userId); }
Leanplum::Attributes Leanplum::userAttributes() { return leanplumState().read(&LeanplumState::userAttributes); }
int Leanplum::startCount() { return leanplumState().read(&LeanplumState::starts); }
std::vector<Leanplum::Event> Leanplum::trackedEvents() { return leanplumState().read(&LeanplumState::events); }
std::vector<Leanplum::Event> Leanplum::advancedStates() { return leanplumState().read(&LeanplumState::states); }
int Leanplum::contentUpdateRequests() { return leanplumState().read(&LeanplumState::contentUpdates); }

// Changes replies that have not been worked out yet, including one for a start already called. It
// is not logged as an SDK call.
void Leanplum::setStartSucceeds(bool succeeds) {
    leanplumState().with([&](LeanplumState& s) { s.startSucceeds = succeeds; });
}

void Leanplum::didRegisterForRemoteNotifications(const Data& deviceToken) {
    leanplumLog("didRegisterForRemoteNotificationsWithDeviceToken", {leanplumText(deviceToken.hexString())});
}

void Leanplum::didFailToRegisterForRemoteNotifications(const Error& error) {
    leanplumLog("didFailToRegisterForRemoteNotificationsWithError", {leanplumText(error.localizedDescription())});
}

void Leanplum::didReceiveRemoteNotification(const JSONNode& userInfo,
                                            std::function<void(BackgroundFetchResult)> completion) {
    leanplumLog("didReceiveRemoteNotification", {JSONWriter::write(userInfo)});
    // The completion is queued on the main queue and reports no new data, whatever the payload
    // held.
    if (completion) DispatchQueue::main().async([completion] { completion(BackgroundFetchResult::noData); });
}

void Leanplum::didReceiveNotificationResponse(const UserNotification& notification,
                                              const std::optional<std::string>& actionIdentifier,
                                              std::function<void()> completion) {
    leanplumLog("didReceiveNotificationResponse", {leanplumText(notification.identifier), leanplumText(actionIdentifier.value_or(""))});
    // Unlike the remote notification completion above, this one runs directly on the caller's
    // thread before the method returns.
    if (completion) completion();
}

}  // namespace platform::services
