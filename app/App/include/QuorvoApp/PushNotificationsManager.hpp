#pragma once
// The application's side of remote notifications: the user's permission, the
// registration with the platform's push service, the device token and the
// callers waiting for it, the messaging token sent to the app API while a
// session exists, the foreground presentation of a notification and the
// action of a tapped one, by the payload's "event_type". When the session
// ends, the device's registration at the push service goes too (the next
// user's sign-in registers it again). Main thread only;
// platform answers hop to the main queue before they touch the manager.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Data.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/services/UserNotifications.hpp"

namespace quorvo::app {

/// Set by the onboarding permission screen when a UI-test run continues
/// past it; until then "--uitesting-forcePromptPermissions" holds back the
/// automatic permission work.
inline std::atomic<bool> onboardingUITestingDidContinue{false};

class PushNotificationsManager : public platform::services::UserNotificationCenterDelegate,
                                 public std::enable_shared_from_this<PushNotificationsManager> {
public:
    using TokenHandler = std::function<void(std::optional<platform::Data> token)>;

    static constexpr std::string_view forcePromptPermissionsArgument = "--uitesting-forcePromptPermissions";
    static constexpr unsigned presentOptions = platform::services::NotificationOptions::badge |
                                               platform::services::NotificationOptions::sound |
                                               platform::services::NotificationOptions::alert;
    static constexpr double tapDelaySeconds = 0.5;
    static constexpr long calendarTabIndex = 2;

    /// What a notification leads to in other parts of the application; the
    /// application installs them at launch. Unset ones do nothing.
    struct Actions {
        /// Refreshes the recordings; true resets the filter to all.
        std::function<void(bool resetFilter)> refreshRecordings;
        std::function<void(const std::string& callID)> openTranscription;
        std::function<void()> fetchCalendarEvents;
        /// Reports an analytics event by name ("recording_saved").
        std::function<void(std::string_view event)> trackEvent;
        /// Removes the device's registration at the push service, so that
        /// the signed-out user's notifications stop reaching the device.
        std::function<void()> unregisterDevice;
    };

    /// The process-wide manager; its creation runs `start` (a reset hook drops it).
    static std::shared_ptr<PushNotificationsManager> shared();

    std::vector<TokenHandler> getTokenHandlers;
    bool hasInitialized = false;
    std::optional<platform::Data> token;
    Actions actions;

    void start();
    void requestPermission(TokenHandler handler);
    void fetchAuthorizationStatus(std::function<void(bool determined)> completion);
    void fetchPermissionState(std::function<void(bool granted)> completion);
    void didRegister(std::optional<platform::Data> deviceToken);
    /// The platform's registration failed: whoever waits is answered without
    /// a token (nothing else will answer them), and a token this run already
    /// holds stays, as the failure says nothing of it.
    void registrationFailed();
    void requestAuthorizationIfNeeded();

    // UserNotificationCenterDelegate
    void willPresent(const platform::services::UserNotification& notification,
                     std::function<void(unsigned options)> completion) override;
    void didReceive(const platform::services::UserNotification& notification,
                    std::optional<std::string> actionIdentifier) override {
        handleNotificationResponse(notification, std::move(actionIdentifier));
    }
    void handleNotificationResponse(const platform::services::UserNotification& notification,
                                    std::optional<std::string> actionIdentifier);

    /// Lower-case hexadecimal, two digits per byte.
    static std::string hexString(const platform::Data& token);

    ~PushNotificationsManager() override;

private:
    bool uiTestingGateApplies() const;
    void askForAuthorization();
    void sendMessagingTokenIfSignedIn() const;
    void answerWaiting(std::optional<platform::Data> deviceToken);

    /// The centre observed since start, held weakly: at process exit it may
    /// be gone before this manager is.
    std::weak_ptr<platform::NotificationCenter> observedCenter_;
};

}  // namespace quorvo::app
