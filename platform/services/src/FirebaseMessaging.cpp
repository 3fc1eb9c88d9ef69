/*
 * Holds the APNS device token and answers messaging token requests from it. setAPNSToken has to
 * run before token can give a value or deleteToken has something to send, and deleteToken also
 * needs the push service's endpoint. Device proofs and the device key come from the shared
 * PushRegistration. The token lives in a ResettableState, not in the Messaging object.
 */
#include "platform/services/FirebaseMessaging.hpp"

#include "ProviderPost.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/core/ResettableState.hpp"
#include "platform/foundation/JSONNode.hpp"
#include "platform/foundation/JSONSerialization.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/services/RemoteNotifications.hpp"
#include "platform/services/UserNotifications.hpp"
#include "platform/services/SDKCallLog.hpp"

namespace platform::services {
namespace {

constexpr const char* kMessagingSDK = "FirebaseMessaging";

struct MessagingState {
    std::optional<Data> apnsToken;
};

ResettableState<MessagingState>& messagingState() {
    static ResettableState<MessagingState> s("platform.services.FirebaseMessaging");
    return s;
}

Error messagingError(long code, std::string description) {
    return Error(std::string(MessagingErrorDomain), code,
                 {{std::string(NSLocalizedDescriptionKey), JSONNode(std::move(description))}});
}

}  // namespace

Messaging& Messaging::messaging() {
    static Messaging instance;
    return instance;
}

void Messaging::setAPNSToken(Data deviceToken) {
    // The size has to be read before the next line moves the token away. Only the byte count is
    // logged, not the token.
    SDKCallLog::record(kMessagingSDK, "setAPNSToken", {std::to_string(deviceToken.count()) + " bytes"});
    messagingState().with([&](MessagingState& s) { s.apnsToken = std::move(deviceToken); });
}

std::optional<Data> Messaging::apnsToken() const { return messagingState().read(&MessagingState::apnsToken); }

void Messaging::token(TokenCompletion completion) const {
    SDKCallLog::record(kMessagingSDK, "token");
    // Taken at the time of the call: a token set after this, but before the job runs, does not
    // change the answer.
    const auto device = apnsToken();
    DispatchQueue::main().async([completion = std::move(completion), device] {
        if (!completion) return;
        if (!device) {
            return completion(std::nullopt, messagingError(MessagingErrorMissingDeviceToken,
                                                           "No APNS token specified before fetching FCM Token"));
        }
        completion(device->hexString(), std::nullopt);
    });
}

std::optional<std::string> Messaging::deviceProof(std::string_view token, std::string_view session) const {
    SDKCallLog::record(kMessagingSDK, "deviceProof");
    return PushRegistration::shared().deviceProof(token, session);
}

void Messaging::deleteToken(std::function<void(std::optional<Error>)> completion) const {
    SDKCallLog::record(kMessagingSDK, "deleteToken");
    const auto device = apnsToken();
    const auto endpoint = PushServiceConnection::shared().endpoint();
    // With no token or no push service there is nothing to unregister, so this is reported as
    // success without a request.
    if (!device || endpoint.empty()) {
        DispatchQueue::main().async([completion = std::move(completion)] {
            if (completion) completion(std::nullopt);
        });
        return;
    }
    // The token goes out as the same hex text that token hands to the app, so both sides name the
    // device alike.
    const JSONNode body = JSONNode::object({{"token", JSONNode(device->hexString())},
                                            {"device_key", JSONNode(PushRegistration::shared().deviceKey())}});
    detail::postToProvider(URL::make(endpoint + "/push/v1/unregister"), "application/json",
                           JSONSerialization::data(body),
                           [completion = std::move(completion)](detail::ProviderReply reply) {
                               // The request has been sent by now even without a completion; only
                               // the answer is dropped.
                               if (!completion) return;
                               // The status alone decides. Unlike the Firebase sign-in replies,
                               // the body need not be a JSON object.
                               if (reply.transportError || reply.status != 200) {
                                   return completion(messagingError(MessagingErrorNetwork,
                                                                    "The token could not be deleted"));
                               }
                               completion(std::nullopt);
                           });
}

}  // namespace platform::services
