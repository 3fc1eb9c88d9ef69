#pragma once
// The messaging part of the Firebase SDK: the app hands it the device token
// of its registration for remote notifications, and it answers the
// registration token the backend addresses the device by (the device
// token's hexadecimal text here, so that the push service the host names
// delivers to that device). Deleting the token removes the registration at
// the push service (PushServiceConnection's endpoint), so that nothing more
// reaches the device for it; the next registration token is the same text,
// registered again by whoever uploads it. Calls go to the SDK call log
// ("FirebaseMessaging"); answers come on the main queue. Its state belongs
// to the current world.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Data.hpp"
#include "platform/foundation/Error.hpp"

namespace platform::services {

inline constexpr std::string_view MessagingErrorDomain = "com.google.fcm";
/// No device token was handed over before the token was asked for.
inline constexpr long MessagingErrorMissingDeviceToken = 505;
/// The push service could not be reached, or refused the deletion.
inline constexpr long MessagingErrorNetwork = 1;

class Messaging {
public:
    using TokenCompletion = std::function<void(std::optional<std::string> token, std::optional<Error> error)>;

    static Messaging& messaging();

    /// `Messaging.messaging().apnsToken = deviceToken`.
    void setAPNSToken(Data deviceToken);
    std::optional<Data> apnsToken() const;
    /// `token(completion:)`: the registration token, or an error when no
    /// device token was handed over.
    void token(TokenCompletion completion) const;
    /// The device's proof that it holds the registration token `token` (the
    /// one being uploaded), for the backend session `session`
    /// (PushRegistration::deviceProof); nothing for a token not this
    /// installation's.
    std::optional<std::string> deviceProof(std::string_view token, std::string_view session) const;
    /// `deleteToken(completion:)`: removes the registration at the push
    /// service; nothing happens when there is no token.
    void deleteToken(std::function<void(std::optional<Error> error)> completion) const;
};

}  // namespace platform::services
