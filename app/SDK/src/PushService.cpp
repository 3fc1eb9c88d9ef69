/*
 * Sends the device's push token to the server for the signed-in user. sendPushToken checks for a
 * session, asks tokenQuery for the token and, in its callback, builds a v3 PUT request with the
 * token and, when proofQuery gives one, a device proof. Errors from either step are printed, not
 * returned.
 */
#include "QuorvoSDK/PushService.hpp"

#include "JSONBody.hpp"

#include "QuorvoSDK/SDKContext.hpp"
#include "QuorvoSDK/SessionObject.hpp"
#include "platform/core/Console.hpp"

namespace quorvo::sdk {

void PushService::sendPushToken() const {
    auto root = sdk.lock();
    if (!root || !root->currentSession() || !tokenQuery) return;
    auto url = apiURL("/v3/fcm");
    if (!url) return;
    // The callback owns a copy of the service and the URL, so it does not depend on this object
    // living until the token arrives.
    tokenQuery([self = *this, url = std::move(*url)](std::optional<std::string> token,
                                                     std::optional<platform::Error> error) {
        if (error) {
            platform::console::print(std::string(fetchErrorPrefix) + error->description());
            return;
        }
        if (!token) return;
        // The session is looked up again because it may have ended or changed while the token was
        // being fetched; the proof below needs its current token.
        auto root = self.sdk.lock();
        const auto session = root ? root->currentSession() : nullptr;
        if (!session || !session->token) return;
        platform::JSONObject members{{"push_token", *token}};
        if (self.proofQuery) {
            if (auto proof = self.proofQuery(*token, *session->token)) members["device_proof"] = *proof;
        }
        auto payload = quorvo::sdk::body::asciiJSONText(std::move(members));
        auto request = Request::make(url, Request::Method::Put);
        request->apiVersion = Request::APIVersion::v3;
        request->requiresSession = true;
        request->includeSession = true;
        request->body = std::move(payload);
        request->onSuccess = [](int, const platform::Data&) {};
        request->onFailure = [](const platform::Error& failure, bool) {
            platform::console::print(std::string(sendErrorPrefix) + failure.localizedDescription());
        };
        self.send(request);
    });
}

}  // namespace quorvo::sdk
