/*
 * Connects the app's launch and its push traffic to the services that use them. At launch it sets
 * up Adjust, installs the callbacks for push registration, starts the push manager and becomes the
 * notification centre's delegate. A device token then goes to Adjust, Leanplum and the push
 * manager, while a failed registration goes to Leanplum alone. A notification response is first
 * sorted into synchronization push or ordinary push, noted as the launch source if the launch is
 * still unreported, and then either ended at once or handed on. The launch source is process-wide
 * state behind one mutex.
 */
#include "QuorvoApp/AppDelegate.hpp"

#include <mutex>

#include "QuorvoApp/PushNotificationsManager.hpp"
#include "QuorvoApp/QDXAdjustSubscription.hpp"
#include "QuorvoSDK/AccountService.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/services/Adjust.hpp"
#include "platform/services/Leanplum.hpp"

namespace quorvo::app {

namespace svc = platform::services;

namespace {

// An empty opened means that no push has been noted since the start or the last reset.
struct LaunchSourceState {
    std::optional<AppLaunchSource::PushKind> opened;
    bool reported = false;
};

std::mutex& launchSourceMutex() {
    static std::mutex m;
    return m;
}

// The caller must hold launchSourceMutex() for as long as it uses the returned reference. The
// reset hook is registered once, while the static is being initialised, and takes the mutex
// itself; as std::mutex is not recursive, the hook must not run on a thread that already holds it.
LaunchSourceState& launchSourceState() {
    static LaunchSourceState s = [] {
        platform::registerResetHook("QuorvoApp.AppLaunchSource", [] {
            std::lock_guard lock(launchSourceMutex());
            launchSourceState() = LaunchSourceState{};
        });
        return LaunchSourceState{};
    }();
    return s;
}

}  // namespace

// The value is copied while the lock is held, so the caller gets a snapshot that later changes
// don't touch.
std::optional<AppLaunchSource::PushKind> AppLaunchSource::pushNotificationOpened() {
    std::lock_guard lock(launchSourceMutex());
    return launchSourceState().opened;
}

void AppLaunchSource::setPushNotificationOpened(PushKind kind) {
    std::lock_guard lock(launchSourceMutex());
    launchSourceState().opened = kind;
}

bool AppLaunchSource::launchReported() {
    std::lock_guard lock(launchSourceMutex());
    return launchSourceState().reported;
}

void AppLaunchSource::markLaunchReported() {
    std::lock_guard lock(launchSourceMutex());
    launchSourceState().reported = true;
}

std::string_view AppLaunchSource::name(PushKind kind) {
    return kind == PushKind::keychainToUserDefaultsSynchronization ? "keychainToUserDefaultsSynchronization"
                                                                    : "undefined";
}

// Decides by the receipt's path: one that ends in "sandboxReceipt" gives true, one that ends in
// "receipt" with no simulator folder in it gives false. Without a receipt URL the answer is also
// false, so setupAdjust() then picks the production environment.
bool AppDelegate::isSandboxReceiptEnvironment() {
    const auto receipt = platform::Bundle::main()->appStoreReceiptURL();
    if (!receipt) return false;
    const auto path = receipt->path();
    return path.find("CoreSimulator") != std::string::npos || path.find("sandboxReceipt") != std::string::npos;
}

void AppDelegate::setupAdjust() {
    auto bundle = platform::Bundle::main();
    const auto* token = bundle->object(adjustAppTokenKey);
    // Without a token in string form the whole set-up ends here, the subscription service below
    // included.
    if (!token || !token->stringValue()) return;
    const auto environment = isSandboxReceiptEnvironment() ? svc::ADJEnvironmentSandbox : svc::ADJEnvironmentProduction;
    auto config = svc::ADJConfig::configWithAppToken(*token->stringValue(), environment);
    if (config) {
        config->logLevel = svc::ADJLogLevel::info;
        // The log level and delegate are set before the config is handed to appDidLaunch(). The
        // delegate is a weak reference, which is empty unless a shared_ptr already owns this
        // object.
        config->delegate = weak_from_this();
    }
    svc::Adjust::appDidLaunch(config);
    const auto* key = bundle->object(adjustSubscriptionAPIKeyKey);
    if (key && key->stringValue()) QDXAdjustSubscriptionService::shared()->configureWithAPIKey(*key->stringValue());
}

void AppDelegate::adjustAttributionChanged(std::shared_ptr<const svc::ADJAttribution> attribution) {
    sdk::AccountService::setAttribution(attribution);
}

bool AppDelegate::didFinishLaunching() {
    // What the reporter's track-id set-up does when its class loads, before
    // anything else of the application runs.
    QDXAdjustConfig::load();
    setupAdjust();
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    // The registration object is shared and can outlive this delegate, so its callbacks hold a
    // weak pointer and do nothing once the delegate is gone. They are in place before the push
    // manager is started below.
    auto& registration = svc::PushRegistration::shared();
    registration.didRegisterForRemoteNotifications = [weak](platform::Data token) {
        if (auto self = weak.lock()) self->didRegisterForRemoteNotifications(token);
    };
    registration.didFailToRegisterForRemoteNotifications = [weak](platform::Error error) {
        if (auto self = weak.lock()) self->didFailToRegisterForRemoteNotifications(error);
    };
    // Creating the manager starts it (a second start does nothing).
    PushNotificationsManager::shared()->start();
    svc::UserNotificationCenter::current().delegate = weak;
    return true;
}

void AppDelegate::didRegisterForRemoteNotifications(const platform::Data& deviceToken) {
    svc::Adjust::setDeviceToken(deviceToken);
    svc::Leanplum::didRegisterForRemoteNotifications(deviceToken);
    PushNotificationsManager::shared()->didRegister(deviceToken);
}

void AppDelegate::didFailToRegisterForRemoteNotifications(const platform::Error& error) {
    // The manager keeps its waiting handlers for the next registration result.
    svc::Leanplum::didFailToRegisterForRemoteNotifications(error);
}

void AppDelegate::didReceiveRemoteNotification(const platform::JSONNode& userInfo,
                                               std::function<void(svc::BackgroundFetchResult)> completion) {
    // The wrapper lets callers pass an empty completion: calling an empty std::function would
    // throw std::bad_function_call.
    svc::Leanplum::didReceiveRemoteNotification(userInfo, [completion = std::move(completion)](svc::BackgroundFetchResult result) {
        if (completion) completion(result);
    });
}

void AppDelegate::willPresent(const svc::UserNotification& notification, std::function<void(unsigned)> completion) {
    PushNotificationsManager::shared()->willPresent(notification, std::move(completion));
}

void AppDelegate::didReceive(const svc::UserNotification& notification, std::optional<std::string> actionIdentifier) {
    handleNotificationResponse(notification, actionIdentifier, [] {});
}

// True only when the payload is an object whose synchronization key reads as the integer 1; a
// missing key or a value of 0 makes it an ordinary push.
bool AppDelegate::isSynchronizationPush(const svc::UserNotification& notification) {
    if (!notification.userInfo.isObject()) return false;
    const auto* value = notification.userInfo.find(synchronizationPushKey);
    return value && value->integerValue() == 1;
}

void AppDelegate::handleNotificationResponse(const svc::UserNotification& notification,
                                             const std::optional<std::string>& actionIdentifier,
                                             std::function<void()> completion) {
    // The system's completion runs exactly once: the engagement SDK's
    // completion and the end of handling both end the response.
    auto finish = [completion = std::move(completion), done = std::make_shared<bool>(false)] {
        if (*done) return;
        *done = true;
        if (completion) completion();
    };
    const bool synchronization = isSynchronizationPush(notification);
    // Once the launch has been reported, later responses leave the noted kind alone. Before that,
    // a newer response replaces an older one.
    if (!AppLaunchSource::launchReported()) {
        AppLaunchSource::setPushNotificationOpened(synchronization
                                                       ? AppLaunchSource::PushKind::keychainToUserDefaultsSynchronization
                                                       : AppLaunchSource::PushKind::undefined);
    }
    if (synchronization) {
        // Nothing else handles it, but the system still hears that it ended.
        finish();
        return;
    }
    svc::Leanplum::didReceiveNotificationResponse(notification, actionIdentifier, finish);
    PushNotificationsManager::shared()->handleNotificationResponse(notification, actionIdentifier);
    finish();
}

}  // namespace quorvo::app
