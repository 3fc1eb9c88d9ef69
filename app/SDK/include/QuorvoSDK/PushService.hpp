#pragma once
// Uploads the push-messaging registration token to "/v3/fcm" for the
// signed-in user, with the device's proof that this phone holds it (the
// backend moves a token to a user only so). Fire and forget: failures only
// reach the console.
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

    /// The device's proof that it holds `token`, for the session `session`
    /// (the messaging SDK's), or nothing.
    using ProofQuery = std::function<std::optional<std::string>(const std::string& token, const std::string& session)>;

    /// Installed by the application; without it nothing is uploaded.
    TokenQuery tokenQuery;
    /// Installed by the application; without it (or without a proof) the
    /// upload carries none, and the backend refuses it.
    ProofQuery proofQuery;

    void sendPushToken() const;
};

}  // namespace quorvo::sdk
