/*
 * Obtains the device's push token, passes it on to the SDK's push service and reacts to
 * notifications that arrive or are tapped. Callers and the session observers queue a handler, then
 * ask for authorization; a grant starts remote registration, and the result returns through
 * didRegister or registrationFailed, which answer the waiting handlers on the main queue.
 * Notification payloads are sorted by their event_type text and turned into calls on the actions
 * callbacks, the SDK or the tab bar. Closures hold the manager weakly, so a late reply does not
 * keep it alive.
 */
#include "QuorvoApp/PushNotificationsManager.hpp"

#include <algorithm>

#include "QuorvoSDK/PushService.hpp"
#include "QuorvoSDK/QuorvoSDK.hpp"
#include "QuorvoUI/Delay.hpp"
#include "platform/app/Application.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/concurrency/RunLoop.hpp"
#include "platform/core/DeviceProfile.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/uikit/TabBarController.hpp"
#include "platform/uikit/Window.hpp"

namespace quorvo::app {

namespace svc = platform::services;

namespace {

// These must match the posted notification names letter for letter, or the observers in start are
// not called.
constexpr std::string_view sessionCreatedName = "QuorvoSDK.NotificationSessionCreated";
constexpr std::string_view sessionDeletedName = "QuorvoSDK.NotificationSessionDeleted";

// Tells whether the user has already answered: denied counts as an answer. A status not named here
// counts as undecided.
bool isDetermined(svc::AuthorizationStatus status) {
    return status == svc::AuthorizationStatus::denied || status == svc::AuthorizationStatus::authorized ||
           status == svc::AuthorizationStatus::ephemeral;
}

bool isGranted(svc::AuthorizationStatus status) {
    return status == svc::AuthorizationStatus::authorized || status == svc::AuthorizationStatus::ephemeral;
}

/// The text under `key`, or nothing when it is missing or not text.
std::optional<std::string> payloadText(const svc::UserNotification& notification, std::string_view key) {
    if (!notification.userInfo.isObject()) return std::nullopt;
    const auto* value = notification.userInfo.find(key);
    if (!value || !value->stringValue()) return std::nullopt;
    return *value->stringValue();
}

// Both shared() and the reset hook reach the instance through this one slot, so a reset empties it
// and the next shared() builds and starts a new manager.
std::shared_ptr<PushNotificationsManager>& sharedSlot() {
    static std::shared_ptr<PushNotificationsManager> slot;
    return slot;
}

}  // namespace

std::shared_ptr<PushNotificationsManager> PushNotificationsManager::shared() {
    static const bool hooked = [] {
        platform::registerResetHook("QuorvoApp.PushNotificationsManager", [] { sharedSlot().reset(); });
        return true;
    }();
    (void)hooked;
    auto& slot = sharedSlot();
    if (!slot) {
        slot = std::make_shared<PushNotificationsManager>();
        // Kept out of the constructor because start uses shared_from_this, which needs an owning
        // shared_ptr to exist first.
        slot->start();
    }
    return slot;
}

PushNotificationsManager::~PushNotificationsManager() {
    // The observers were registered under this object's address, so the same address removes them.
    // If the center is already gone there is nothing to undo.
    if (auto center = observedCenter_.lock()) center->removeObserver(static_cast<const void*>(this));
}

// The continue flag wins: once it is set the gate is open, even with the launch argument present.
bool PushNotificationsManager::uiTestingGateApplies() const {
    if (onboardingUITestingDidContinue.load()) return false;
    return platform::hasLaunchArgument(forcePromptPermissionsArgument);
}

void PushNotificationsManager::start() {
    // A second run would register both observers again and handle each session change twice.
    if (hasInitialized) return;
    hasInitialized = true;
    std::weak_ptr<PushNotificationsManager> weak = weak_from_this();
    const auto center = platform::NotificationCenter::defaultCenter();
    observedCenter_ = center;
    center->addObserver(
        std::static_pointer_cast<const void>(shared_from_this()), std::string(sessionCreatedName), nullptr,
        [weak](const platform::Notification&) {
            if (auto self = weak.lock()) self->requestAuthorizationIfNeeded();
        });
    // Clearing the delivered list and the badge needs no manager, so both happen even if it has
    // gone; only unregisterDevice depends on it and on the callback being set.
    center->addObserver(std::static_pointer_cast<const void>(shared_from_this()), std::string(sessionDeletedName),
                        nullptr, [weak](const platform::Notification&) {
                            // What was announced to the user who signed out
                            // is not left on the list for the next one.
                            svc::UserNotificationCenter::current().removeAllDeliveredNotifications();
                            // ... nor the count on the app's icon.
                            platform::app::Application::shared()->setApplicationIconBadgeNumber(0);
                            auto self = weak.lock();
                            if (self && self->actions.unregisterDevice) self->actions.unregisterDevice();
                        });
    // The observers are already in place at this point, so the gate holds back only the status
    // query at start. requestAuthorizationIfNeeded tests the gate again for itself.
    if (uiTestingGateApplies()) return;
    svc::UserNotificationCenter::current().getNotificationSettings([weak](svc::NotificationSettings settings) {
        platform::DispatchQueue::main().async([weak, settings] {
            auto self = weak.lock();
            // An undecided user stops here, so start does not bring up the system's permission
            // prompt. A token that is already known needs no new request.
            if (!self || !isDetermined(settings.authorizationStatus) || self->token) return;
            // This handler ignores its answer: the token is stored and sent by didRegister itself.
            self->getTokenHandlers.emplace_back([](std::optional<platform::Data>) {});
            self->askForAuthorization();
        });
    });
}

// The handler is queued before asking, so a quick answer cannot miss it. One result answers all
// handlers waiting at that time.
void PushNotificationsManager::requestPermission(TokenHandler handler) {
    getTokenHandlers.push_back(std::move(handler));
    askForAuthorization();
}

void PushNotificationsManager::askForAuthorization() {
    std::weak_ptr<PushNotificationsManager> weak = weak_from_this();
    svc::UserNotificationCenter::current().requestAuthorization(
        presentOptions, [weak](bool granted, std::optional<platform::Error> error) {
            platform::DispatchQueue::main().async([weak, granted, failed = error.has_value()] {
                if (granted && !failed) {
                    // A grant does not yet answer the handlers. They wait until didRegister or
                    // registrationFailed is called with the outcome.
                    svc::PushRegistration::shared().registerForRemoteNotifications();
                } else if (auto self = weak.lock()) {
                    // A refusal or an error is treated as a registration without a token, which
                    // clears the stored token and answers the handlers with nothing.
                    self->didRegister(std::nullopt);
                }
            });
        });
}

// Answers whether the user has decided, so a denied permission gives true here but false in
// fetchPermissionState. Both complete on the main queue.
void PushNotificationsManager::fetchAuthorizationStatus(std::function<void(bool)> completion) {
    svc::UserNotificationCenter::current().getNotificationSettings(
        [completion = std::move(completion)](svc::NotificationSettings settings) {
            platform::DispatchQueue::main().async([completion, settings] { completion(isDetermined(settings.authorizationStatus)); });
        });
}

void PushNotificationsManager::fetchPermissionState(std::function<void(bool)> completion) {
    svc::UserNotificationCenter::current().getNotificationSettings(
        [completion = std::move(completion)](svc::NotificationSettings settings) {
            platform::DispatchQueue::main().async([completion, settings] { completion(isGranted(settings.authorizationStatus)); });
        });
}

// The token is replaced even by nothing. Handlers are posted to the main queue rather than run
// inside this call.
void PushNotificationsManager::didRegister(std::optional<platform::Data> deviceToken) {
    token = deviceToken;
    answerWaiting(deviceToken);
    if (!deviceToken) return;
    sendMessagingTokenIfSignedIn();
}

// Unlike didRegister with no token, this leaves a token stored earlier in place.
void PushNotificationsManager::registrationFailed() { answerWaiting(std::nullopt); }

void PushNotificationsManager::answerWaiting(std::optional<platform::Data> deviceToken) {
    std::weak_ptr<PushNotificationsManager> weak = weak_from_this();
    platform::DispatchQueue::main().async([weak, deviceToken = std::move(deviceToken)] {
        auto self = weak.lock();
        if (!self) return;
        // Handlers added while these run wait for the next result.
        auto handlers = std::move(self->getTokenHandlers);
        // A moved-from vector has no guaranteed content, so clearing it makes sure that no old
        // handler is called twice.
        self->getTokenHandlers.clear();
        for (auto& handler : handlers) {
            // Calling an empty std::function throws, and requestPermission accepts one, so it is
            // skipped.
            if (handler) handler(deviceToken);
        }
    });
}

void PushNotificationsManager::sendMessagingTokenIfSignedIn() const {
    auto root = sdk::QuorvoSDK::shared();
    if (!root || !root->currentSession() || !root->push) return;
    root->push->sendPushToken();
}

// Runs when a session is created. A token already held is sent at once; otherwise the request is
// made and the token is sent when it arrives. A denied status passes the check too, and its
// handler then receives nothing and sends nothing.
void PushNotificationsManager::requestAuthorizationIfNeeded() {
    if (uiTestingGateApplies()) return;
    std::weak_ptr<PushNotificationsManager> weak = weak_from_this();
    svc::UserNotificationCenter::current().getNotificationSettings([weak](svc::NotificationSettings settings) {
        platform::DispatchQueue::main().async([weak, settings] {
            auto self = weak.lock();
            if (!self || !isDetermined(settings.authorizationStatus)) return;
            if (self->token) {
                self->sendMessagingTokenIfSignedIn();
                return;
            }
            // The handler is stored inside the manager, so a strong capture would make the manager
            // own itself.
            self->getTokenHandlers.emplace_back([weak](std::optional<platform::Data> received) {
                auto manager = weak.lock();
                if (manager && received) manager->sendMessagingTokenIfSignedIn();
            });
            self->askForAuthorization();
        });
    });
}

// The completion is called once on each path. A missing or unknown event_type compares unequal to
// both names and the notification is shown as usual.
void PushNotificationsManager::willPresent(const svc::UserNotification& notification,
                                           std::function<void(unsigned)> completion) {
    const auto eventType = payloadText(notification, "event_type");
    if (eventType == "new_recording") {
        if (actions.trackEvent) actions.trackEvent("recording_saved");
        if (actions.refreshRecordings) actions.refreshRecordings(true);
        completion(presentOptions);
    } else if (eventType == "calendar_events_synced") {
        if (actions.fetchCalendarEvents) actions.fetchCalendarEvents();
        completion(0);  // fetched, not shown
    } else {
        completion(presentOptions);
    }
}

void PushNotificationsManager::handleNotificationResponse(const svc::UserNotification& notification,
                                                          std::optional<std::string> actionIdentifier) {
    const auto callID = payloadText(notification, "call_id");
    const auto eventType = payloadText(notification, "event_type");
    // Both texts are required for each event type, even for those that do not use the call id.
    if (!callID || !eventType) return;
    // Only a tap on the notification itself goes on; another action, or no identifier, does
    // nothing.
    if (actionIdentifier != svc::UNNotificationDefaultActionIdentifier) return;
    std::weak_ptr<PushNotificationsManager> weak = weak_from_this();
    if (*eventType == "new_recording") {
        ui::delay(tapDelaySeconds, [weak] {
            auto self = weak.lock();
            if (self && self->actions.refreshRecordings) self->actions.refreshRecordings(false);
        });
    } else if (*eventType == "new_transcription") {
        // The id is copied into the closure because callID is gone by the time the delay ends.
        ui::delay(tapDelaySeconds, [weak, id = *callID] {
            auto self = weak.lock();
            if (self && self->actions.openTranscription) self->actions.openTranscription(id);
        });
    } else if (*eventType == "logout") {
        ui::delay(tapDelaySeconds, [] {
            platform::RunLoop::current().wakeUp();
            // The SDK instance is looked up after the delay, so one that has been replaced or
            // removed meanwhile is handled correctly.
            if (auto root = sdk::QuorvoSDK::shared()) root->deleteSession();
        });
    } else if (*eventType == "gcal_auth_expired") {
        ui::delay(tapDelaySeconds, [] {
            const auto windows = platform::ui::Window::allWindows();
            if (windows.empty()) return;
            auto root = windows.front()->rootViewController();
            // If the first window's root is not a tab bar controller the cast gives null and the
            // tap changes nothing.
            if (auto tabs = std::dynamic_pointer_cast<platform::ui::TabBarController>(root)) {
                tabs->setSelectedIndex(calendarTabIndex);
            }
        });
    }
}

std::string PushNotificationsManager::hexString(const platform::Data& token) { return token.hexString(); }

}  // namespace quorvo::app
