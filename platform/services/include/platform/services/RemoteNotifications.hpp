#pragma once
// The device's side of remote notifications: the phone's connection to the
// push service (the backend the host names), which collects what waits for
// the device token of the last registration, and the hand-over of each
// notification to the app as the system does it:
//  - a payload over 4 KB, not UTF-8 or not a JSON object is dropped with a
//    typed error (PushPayloadError), and so is one whose "aps" keys are not
//    what the payload key reference says they are (notificationContent);
//  - the content shows what the "aps" dictionary gives: "alert" as a text
//    (the body) or a dictionary of "title", "subtitle" and "body", whose
//    "title-loc-key", "subtitle-loc-key" and "loc-key" come before them,
//    looked up in the app's strings table (the key itself when the table
//    lacks it) and formatted with "title-loc-args", "subtitle-loc-args" and
//    "loc-args" ("%@", "%1$@"; a placeholder without an argument writes
//    nothing); "badge", "sound" (a name, or a dictionary of "name",
//    "critical" and "volume"), "thread-id" and "category";
//  - a notification with neither title, subtitle nor body is never drawn or
//    listed: in the foreground the app still decides about it (and so acts
//    on it), a badge still sets the icon's and a sound still plays;
//  - one whose "aps" is marked "mutable-content": 1 and carries an alert goes
//    first to the app's notification service extension (a new extension
//    object per request), which hands back the content to show; when it has
//    not done so after its time (30 s on the platform clock) it is told the
//    time expires, and when it still has not, the content as it arrived is
//    shown;
//  - while the app is in the foreground the centre's delegate decides how it
//    is presented (UserNotificationCenter::receive: the alert option draws
//    the banner and lists it, the badge option sets the badge, the sound
//    option plays the sound); in the background one with an alert joins the
//    delivered list, where a tap opens it, its badge and sound apply, and
//    one without an alert shows nothing.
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
enum class PushPayloadError : long { tooLarge = 1, notUTF8 = 2, notJSONObject = 3, malformed = 4 };
/// The user-information key of a malformed payload's error: the key that is
/// wrong ("aps.alert", "aps.alert.loc-args[1]", "aps.badge").
inline constexpr std::string_view PushPayloadKey = "PushPayloadKey";

/// The payload text as the device reads it: a JSON object, or the error.
std::expected<JSONNode, Error> readPushPayload(std::string_view text);

/// The notification a payload (a JSON object) gives, its texts as they show
/// (without NUL or other control characters; a title and a subtitle on one
/// line), or the malformed error: "aps" that is not a dictionary, "alert"
/// neither a text nor a dictionary, an alert's text key or "thread-id" or
/// "category" that is not a text, localisation arguments that are not a
/// list of texts (numbers count as their text), a "badge" that is not a
/// whole number from 0, a "sound" that is neither a name nor a dictionary
/// with one. Null stands for an absent key.
std::expected<UserNotification, Error> notificationContent(std::string identifier, JSONNode payload);

/// A text as a notification draws it: without NUL or other control
/// characters (a tab is a space; a line break stays in a body and is a
/// space on one line), nothing when only spaces are left.
std::string notificationText(std::string_view text, bool oneLine);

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
    answerWaits,    // in the foreground, the delegate answers later
    dropped,        // malformed: it reaches nothing (the error is logged)
};

class RemoteNotifications {
public:
    /// Installs the factory of the app's extension (none: no extension).
    static void setServiceExtension(std::function<std::shared_ptr<NotificationServiceExtension>()> make);
    /// Hands a payload to the app (its content as notificationContent reads
    /// it); a malformed one is dropped, its error on the console.
    /// An extension's result shows later, on the main queue.
    static RemoteDelivery deliver(std::string identifier, JSONNode payload);
    /// The error the last dropped payload gave, if any.
    static std::optional<Error> lastDropped();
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
