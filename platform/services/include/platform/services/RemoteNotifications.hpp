#pragma once
// The device's side of remote notifications: the phone's connection to the
// push service (the backend the host names), which collects what waits for
// the device token of the last registration, and the hand-over of each
// notification to the app as the system does it:
//  - a payload over 4 KB, not UTF-8 or not a JSON object is dropped with a
//    typed error (PushPayloadError);
//  - one whose "aps" is marked "mutable-content": 1 and carries an alert goes
//    first to the app's notification service extension (a new extension
//    object per request), which hands back the content to show; when it has
//    not done so after its time (30 s on the platform clock) it is told the
//    time expires, and when it still has not, the content as it arrived is
//    shown;
//  - while the app is in the foreground the centre's delegate decides how it
//    is presented (UserNotificationCenter::receive); in the background one
//    with an alert joins the delivered list, where a tap opens it, and one
//    without reaches nothing.
//
//   RemoteNotifications::setServiceExtension([] { return std::make_shared<MyExtension>(); });
//   PushServiceConnection::shared().setEndpoint("https://127.0.0.1:41877");
//   PushServiceConnection::shared().collectIfDue();   // before the clock moves
//
// Main thread only.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Error.hpp"
#include "platform/foundation/JSONNode.hpp"
#include "platform/services/UserNotifications.hpp"

namespace platform::services {

/// The largest payload a remote notification carries, in bytes.
inline constexpr std::size_t maxPushPayloadBytes = 4096;
/// How long the service extension has for one request, in seconds.
inline constexpr double serviceExtensionSeconds = 30;

/// The error domain of a payload the device does not take.
inline constexpr std::string_view PushPayloadErrorDomain = "platform.services.PushPayload";
enum class PushPayloadError : long { tooLarge = 1, notUTF8 = 2, notJSONObject = 3 };

/// The payload text as the device reads it: a JSON object, or the error.
std::expected<JSONNode, Error> readPushPayload(std::string_view text);

/// The app's notification service extension, as the system drives it.
class NotificationServiceExtension {
public:
    virtual ~NotificationServiceExtension() = default;
    /// Starts a request; the extension calls `contentHandler` (at once or
    /// later) with the content to show.
    virtual void didReceive(const UserNotification& request,
                            std::function<void(const UserNotification& content)> contentHandler) = 0;
    virtual void serviceExtensionTimeWillExpire() = 0;
};

/// What became of a notification handed to the app.
enum class RemoteDelivery {
    presented,      // in the foreground, presented (and listed)
    notPresented,   // in the foreground, the app chose not to show it
    listed,         // in the background, in the delivered list
    silent,         // in the background without an alert: nothing shows
    withExtension,  // the service extension works on it still
    noApp,          // in the foreground, no delegate answers
};

class RemoteNotifications {
public:
    /// Installs the factory of the app's extension (none: no extension).
    static void setServiceExtension(std::function<std::shared_ptr<NotificationServiceExtension>()> make);
    /// Hands a payload (its "aps" alert gives the title and body) to the app.
    /// An extension's result shows later, on the main queue.
    static RemoteDelivery deliver(std::string identifier, JSONNode payload);
};

/// The phone's connection to the push service.
class PushServiceConnection {
public:
    static PushServiceConnection& shared();

    /// The push service's base URL (empty: no connection).
    void setEndpoint(std::string baseURL);
    std::string endpoint() const;
    /// Asks the push service for what waits for the device token, when the
    /// last ask is a second of the platform clock ago (or there was none)
    /// and none is on its way; the notifications are handed to the app when
    /// the answer arrives (on the main queue).
    void collectIfDue();
    /// Notifications collected and handed on, and those dropped (a payload
    /// the device does not take), since the start.
    int collected() const { return collected_; }
    int dropped() const { return dropped_; }
    void reset();

private:
    std::string endpoint_;
    bool asking_ = false;
    std::optional<std::int64_t> lastAsked_;  // platform clock, nanoseconds
    std::string token_;                       // the token the ids below are of
    std::int64_t lastCollected_ = 0;
    int collected_ = 0;
    int dropped_ = 0;
};

}  // namespace platform::services
