#pragma once
// Uploads the push-messaging registration token to "/v3/fcm" for the
// signed-in user. Fire and forget: failures only reach the console.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "QuorvoSDK/Service.hpp"
#include "platform/foundation/Error.hpp"

namespace quorvo::sdk {

class PushService : public Service {
public:
    static constexpr std::string_view fetchErrorPrefix = "Error fetching remote instance ID: ";
    static constexpr std::string_view sendErrorPrefix = "error sending FCM token ";

    /// The messaging SDK's answer: a token, an error, or neither.
    using TokenCompletion = std::function<void(std::optional<std::string> token, std::optional<platform::Error> error)>;
    /// Asks the messaging SDK for the current registration token.
    using TokenQuery = std::function<void(TokenCompletion)>;

    explicit PushService(std::weak_ptr<SDKContext> root) : Service(std::move(root)) {}

    /// Installed by the application; without it nothing is uploaded.
    TokenQuery tokenQuery;

    void sendPushToken() const;
};

}  // namespace quorvo::sdk
