#pragma once
// The user-notification centre and the push registration of the device.
// Tests and the host script them: the authorisation status and the answer
// to an authorisation request, the token (or failure) a registration
// delivers, and incoming notifications, which go to the delegate's
// foreground-presentation question and land in the delivered list when
// presented; a tap hands the delivered notification to the delegate's
// response callback. Settings and authorisation answers arrive on a
// background queue, registration results on the main queue.
//
// The authorisation is kept per installation, as the system keeps it: in
// the app container (Library/UserNotifications/authorization.json, read on
// first use in each container), so a later launch on the same container
// finds the user's answer; another container starts not determined. A
// reset forgets it, as an erased device would.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Data.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/foundation/JSONNode.hpp"
#include "platform/foundation/KeptPermission.hpp"

namespace platform::services {

enum class AuthorizationStatus { notDetermined, denied, authorized, provisional, ephemeral };

/// Option sets: badge 1, sound 2, alert 4.
namespace NotificationOptions {
inline constexpr unsigned badge = 1;
inline constexpr unsigned sound = 2;
inline constexpr unsigned alert = 4;
}  // namespace NotificationOptions

inline constexpr std::string_view UNNotificationDefaultActionIdentifier = "com.apple.UNNotificationDefaultActionIdentifier";
inline constexpr std::string_view UNNotificationDismissActionIdentifier = "com.apple.UNNotificationDismissActionIdentifier";

/// What a background fetch for a remote notification came to
/// (UIBackgroundFetchResult).
enum class BackgroundFetchResult { newData, noData, failed };

/// The sound a notification plays (UNNotificationSound): a name ("default"
/// is the system's sound), or a critical alert's with its volume.
struct NotificationSound {
    std::string name;
    bool critical = false;
    /// From 0 (silent) to 1 (full).
    double volume = 1;
    friend bool operator==(const NotificationSound&, const NotificationSound&) = default;
};

/// A notification's request and content (UNNotification and its
/// UNNotificationContent): what it shows, and the payload it came with.
struct UserNotification {
    std::string identifier;
    std::string title;
    std::string body;
    /// The payload's user information (an object).
    JSONNode userInfo;
    std::string subtitle;
    /// The app icon's badge it sets (0 clears it); none leaves it as it is.
    std::optional<long> badge;
    std::optional<NotificationSound> sound;
    std::string threadIdentifier;
    std::string categoryIdentifier;

    /// Whether it shows anything: a title, a subtitle or a body.
    bool hasAlert() const { return !title.empty() || !subtitle.empty() || !body.empty(); }
};

struct NotificationSettings {
    AuthorizationStatus authorizationStatus = AuthorizationStatus::notDetermined;
};

class UserNotificationCenterDelegate {
public:
    virtual ~UserNotificationCenterDelegate() = default;
    virtual void willPresent(const UserNotification& notification, std::function<void(unsigned options)> completion) = 0;
    virtual void didReceive(const UserNotification& notification, std::optional<std::string> actionIdentifier) = 0;
};

class UserNotificationCenter {
public:
    static UserNotificationCenter& current();

    std::weak_ptr<UserNotificationCenterDelegate> delegate;

    void getNotificationSettings(std::function<void(NotificationSettings)> completion);
    /// Asks the user (a prompt only while not determined); the answer follows
    /// the script: granted (status authorised) or refused (denied), or an error.
    void requestAuthorization(unsigned options, std::function<void(bool granted, std::optional<Error> error)> completion);

    // --- Script and record --------------------------------------------------
    void setAuthorizationStatus(AuthorizationStatus status);
    AuthorizationStatus authorizationStatus() const;
    /// What the next prompts answer (granted by default). A scripted answer
    /// also answers when the system's prompts are interactive (the host);
    /// without one the user answers the alert (platform::PermissionPrompts).
    void scriptAuthorizationAnswer(bool granted, std::optional<Error> error = std::nullopt);
    /// Prompts shown so far (requests while the status was not determined).
    int promptsShown() const;
    /// Authorisation requests made so far, with their options.
    std::vector<unsigned> authorizationRequests() const;
    /// An incoming notification: asks the delegate how to present it, then
    /// does what the options answered say: the badge option sets the app
    /// icon's badge to the notification's, the sound option plays its sound
    /// (a "notification.sound" effect), the alert option draws the system's
    /// banner (NotificationBanners, when installed; a tap on it opens the
    /// notification) and lists it; a notification with no text to show is
    /// never drawn or listed. Answers the options, or nothing when there is
    /// no delegate or it did not answer at once (a later answer presents the
    /// notification then, on the main queue; only the first answer counts).
    std::optional<unsigned> receive(UserNotification notification);
    std::vector<UserNotification> deliveredNotifications() const;
    /// The app takes its delivered notifications off the list (and their
    /// banners off the screen).
    void removeAllDeliveredNotifications();
    /// A notification that arrived while the app was in the background: its
    /// badge and sound apply, and with a text to show it joins the delivered
    /// list, without asking the delegate or drawing a banner.
    void addDelivered(UserNotification notification);
    /// The user taps a delivered notification (or, when none has the
    /// identifier, an incoming one with this payload is opened); its banner
    /// goes.
    void tap(const UserNotification& notification,
             std::optional<std::string> actionIdentifier = std::string(UNNotificationDefaultActionIdentifier));
    void reset();

private:
    UserNotificationCenter();
    void present(UserNotification notification, unsigned options, bool banner);

    mutable std::mutex lock_;
    /// The container's kept status, read again when the container changed.
    mutable KeptStatus<AuthorizationStatus, 5> status_;
    bool answerGranted_ = true;
    std::optional<Error> answerError_;
    /// An answer was scripted: prompts take it even when interactive.
    bool answerScripted_ = false;
    int prompts_ = 0;
    std::vector<unsigned> requests_;
    std::vector<UserNotification> delivered_;
};

/// The application's registration for remote notifications.
class PushRegistration {
public:
    static PushRegistration& shared();

    /// Installed by the application delegate.
    std::function<void(Data deviceToken)> didRegisterForRemoteNotifications;
    std::function<void(Error error)> didFailToRegisterForRemoteNotifications;

    void registerForRemoteNotifications();
    int registrations() const;
    /// The token the last successful registration delivered (the device's
    /// address at the push service); none before one.
    std::optional<Data> deliveredToken() const;
    /// The device's key at the push service (hexadecimal), which shows that
    /// the phone collecting a token's notifications is the one it belongs
    /// to; it never leaves the device otherwise. Empty before the first
    /// registration.
    std::string deviceKey();
    /// The device's proof that it holds `token` (hexadecimal), for the
    /// backend session `session`: "COUNT.HMAC", the count one more than the
    /// last proof's (kept with the key), the HMAC-SHA-256 under the key of
    /// "fcm:", the token, ":", the count, ":" and the session. Nothing when
    /// the token is not this installation's.
    std::optional<std::string> deviceProof(std::string_view token, std::string_view session);

    /// What the installation keeps, in the keychain (never in a file): the
    /// token, its key and the count of proofs given.
    struct Installation {
        Data token;
        std::string key;
        std::int64_t proofs = 0;
    };

    /// What the next registrations deliver: a token or a failure. By
    /// default the installation's own: at its first registration the push
    /// service (PushServiceConnection's endpoint) issues the token with its
    /// key; with no push service set, the device makes both (32 secure
    /// random bytes each), which no service knows. Either is kept in the
    /// keychain under this installation (a reinstall, a new container, gets
    /// others).
    void scriptToken(Data token);
    void scriptFailure(Error error);
    void reset();

private:
    mutable std::mutex lock_;
    int registrations_ = 0;
    std::optional<Data> token_;
    std::optional<Installation> installation_;
    std::string installationAccount_;  // the keychain account of the installation read
    std::filesystem::path installationRoot_;  // the container it was read for
    bool asking_ = false;              // a registration at the push service on its way
    std::optional<Installation>& installationLocked();
    void keepLocked();
    std::optional<Data> delivered_;
    std::optional<Error> failure_;
};

}  // namespace platform::services
