#pragma once
// The application's delegate: the system's entry points for the
// attribution SDK and push notifications. At launch it hands the stored
// attribution track id to the attribution SDK, starts that SDK (with the
// subscription-attribution reporter), starts the push-notifications manager,
// takes the push registration's results and becomes the notification
// centre's delegate; afterwards it keeps the attribution the SDK reports and
// hands the device token, registration failures, remote notifications,
// foreground presentation questions and notification responses to the
// attribution and engagement SDKs and to the manager. Main thread only.
//
//   auto delegate = AppDelegate::make();
//   delegate->didFinishLaunching();   // kept for the whole process
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Data.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/foundation/JSONNode.hpp"
#include "platform/services/Adjust.hpp"
#include "platform/services/UserNotifications.hpp"

namespace quorvo::app {

/// Where the launch came from when a notification was opened before the
/// splash screen reported the launch; one per process.
class AppLaunchSource {
public:
    enum class PushKind { keychainToUserDefaultsSynchronization, undefined };

    /// Nothing until a notification opened the app before the report.
    static std::optional<PushKind> pushNotificationOpened();
    static void setPushNotificationOpened(PushKind kind);
    /// Whether the launch has been reported (later taps change nothing).
    static bool launchReported();
    /// Called once the launch report has been sent.
    static void markLaunchReported();

    /// "keychainToUserDefaultsSynchronization" or "undefined".
    static std::string_view name(PushKind kind);

    AppLaunchSource() = delete;
};

class AppDelegate : public platform::services::UserNotificationCenterDelegate,
                    public platform::services::AdjustDelegate,
                    public std::enable_shared_from_this<AppDelegate> {
public:
    /// Property-list keys of the attribution set-up.
    static constexpr std::string_view adjustAppTokenKey = "AdjustAppToken";
    static constexpr std::string_view adjustSubscriptionAPIKeyKey = "AdjustSubscriptionAPIKey";

    /// The user-information key of a keychain-synchronisation push (the
    /// integer 1 marks one).
    static constexpr std::string_view synchronizationPushKey = "keychain_to_userdefaults_synchronization";

    static std::shared_ptr<AppDelegate> make() { return std::make_shared<AppDelegate>(); }

    /// The launch, in order: the stored track id to the attribution SDK,
    /// `setupAdjust`, the push-notifications manager's start, the push
    /// registration's results, the notification centre's delegate. Always
    /// answers true.
    bool didFinishLaunching();

    /// With a text "AdjustAppToken": starts the attribution SDK (sandbox
    /// environment for a sandbox receipt, production otherwise; log level
    /// info; this delegate) and then, with a text "AdjustSubscriptionAPIKey",
    /// configures the subscription-attribution reporter. Without the token
    /// neither happens.
    void setupAdjust();
    /// A store receipt whose path names the simulator or a sandbox receipt.
    static bool isSandboxReceiptEnvironment();

    /// The attribution SDK's news: the account service keeps the record.
    void adjustAttributionChanged(std::shared_ptr<const platform::services::ADJAttribution> attribution) override;

    // Push registration.
    /// The attribution SDK, then the engagement SDK, then the manager.
    void didRegisterForRemoteNotifications(const platform::Data& deviceToken);
    /// The engagement SDK only.
    void didFailToRegisterForRemoteNotifications(const platform::Error& error);
    /// The engagement SDK; its result answers the system's fetch completion.
    void didReceiveRemoteNotification(const platform::JSONNode& userInfo,
                                      std::function<void(platform::services::BackgroundFetchResult)> completion);

    // UserNotificationCenterDelegate
    void willPresent(const platform::services::UserNotification& notification,
                     std::function<void(unsigned options)> completion) override;
    void didReceive(const platform::services::UserNotification& notification,
                    std::optional<std::string> actionIdentifier) override;

    /// Records the launch source (before the launch report); a
    /// keychain-synchronisation push stops there; otherwise the engagement
    /// SDK and then the push-notifications manager get the response. The
    /// completion runs exactly once either way.
    void handleNotificationResponse(const platform::services::UserNotification& notification,
                                    const std::optional<std::string>& actionIdentifier,
                                    std::function<void()> completion);

    /// Its user information holds the integer 1 under `synchronizationPushKey`.
    static bool isSynchronizationPush(const platform::services::UserNotification& notification);
};

}  // namespace quorvo::app
