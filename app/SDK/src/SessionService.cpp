/*
 * Signs users in and out and keeps the session both in memory and in the keychain. The sign-in
 * methods encode a JSON body and go through post, which builds the request and routes the reply to
 * a handler; the handler turns refusals into failures and passes a token on to adopt. adopt finds
 * the live service through the root, and adoptToken replaces the current session, stores it, and
 * then tells the root, the observers and the caller, in that order. deleteSession undoes this,
 * while loadStoredSession returns a stored session without making it current.
 */
#include "QuorvoSDK/SessionService.hpp"

#include <fmt/core.h>

#include <algorithm>

#include "QuorvoSDK/KeychainWrapper.hpp"
#include "QuorvoSDK/Notifications.hpp"
#include "QuorvoSDK/QuorvoSDK.hpp"
#include "QuorvoSDK/SDKError.hpp"
#include "QuorvoSDK/StoredSession.hpp"
#include "platform/core/Console.hpp"
#include "platform/foundation/Coding.hpp"
#include "platform/foundation/JSONDecoder.hpp"
#include "platform/foundation/NlohmannJSON.hpp"
#include "JSONBody.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/foundation/UserDefaults.hpp"

namespace quorvo::sdk {
namespace {

// The JSON reply that tokenReplyHandler reads. A missing token, or one that is not a string, makes
// decode throw, which the handler reports as an undecodable reply.
struct TokenReply {
    static constexpr std::string_view codingTypeName = "TokenReply";
    std::string token;
    static TokenReply decode(platform::Decoder& decoder) {
        auto c = decoder.container();
        return {c.decode<std::string>("token")};
    }
};

using body::asciiJSONText;
using body::jsonText;
using body::statusError;

// The app API's {"code", "message"} of a refusal, when the body is one.
std::optional<std::string> replyMessage(const platform::Data& data) {
    const auto parsed = platform::parseJSONDocument(data.bytes());
    if (!parsed.is_object()) return std::nullopt;
    const auto message = parsed.find("message");
    // The type is checked because get would throw on {"message": 5}.
    if (message == parsed.end() || !message->is_string()) return std::nullopt;
    return message->get<std::string>();
}

// Rounds up, so the user is not told to come back too early: 90 seconds gives (90 + 59) / 60 = 2
// minutes, and 7201 gives (7201 + 3599) / 3600 = 3 hours. Zero or less reads "1 second". Minutes
// run up to 7199 seconds, shown as "120 minutes", so hours start at 2.
std::string waitText(long long seconds) {
    auto counted = [](long long n, std::string_view unit) {
        return fmt::format("{} {}{}", n, unit, n == 1 ? "" : "s");
    };
    if (seconds < 60) return counted(std::max(seconds, 1LL), "second");
    if (seconds < 2 * 3600) return counted((seconds + 59) / 60, "minute");
    return counted((seconds + 3599) / 3600, "hour");
}

}  // namespace

std::string SessionService::tooManyAttemptsText(std::optional<long long> retryAfterSeconds,
                                                const std::optional<std::string>& replyMessage) {
    // The reply's own waiting time wins, then its message, and last the fixed text. A message
    // counts only if it begins with exactly these words, so other server wording does not reach
    // the user.
    if (retryAfterSeconds) return "Too many attempts, try again in " + waitText(*retryAfterSeconds);
    if (replyMessage && replyMessage->starts_with("Too many attempts")) return *replyMessage;
    return std::string(tooManyAttemptsMessage);
}

platform::Error SessionService::makeError(long code, std::string message) {
    return makeSDKError(typeName, code, std::move(message));
}

namespace {

// A sign-in or send the backend refused for its limits (429): how long to
// wait, where the reply says it.
platform::Error limitError(const platform::Data& data, std::optional<long long> retryAfter) {
    // Has a code of its own, so callers can tell a limit from the general failures, which carry
    // code 0.
    return SessionService::makeError(SessionService::tooManyAttemptsCode,
                                     SessionService::tooManyAttemptsText(retryAfter, replyMessage(data)));
}

}  // namespace

// The handler gets every status that the request manager lets through, not just 200, and has to
// sort them itself. Failures before sending are reported straight from here, before post returns.
void SessionService::post(std::string_view path, std::optional<std::string> body, Request::Method method,
                          ReplyHandler handler, Request::CancelledCallback onCancelled,
                          Request::FailureCallback onFailure) {
    auto url = apiURL(path);
    if (!url) {
        if (onFailure) onFailure(makeError(0, std::string(unableToCreateURLMessage)), false);
        return;
    }
    auto request = Request::make(std::move(*url), method);
    request->body = std::move(body);
    // The request owns this callback, so it is alive whenever the callback runs.
    request->onSuccess = [handler = std::move(handler), self = request.get()](int status, const platform::Data& data) {
        handler(status, data, self->retryAfterSeconds);
    };
    request->onCancelled = std::move(onCancelled);
    // Copied, not moved: the next line still needs it when the request cannot be handed over.
    request->onFailure = onFailure;
    // On false no request manager has taken the request, so nothing else would report the failure.
    if (!send(request) && onFailure) onFailure(makeError(0, std::string(unableToCreateURLMessage)), false);
}

void SessionService::login(const std::string& code, const std::optional<std::string>& termsOfServiceHash,
                           const std::optional<std::string>& privacyPolicyHash, SuccessCallback onSuccess,
                           Request::CancelledCallback onCancelled, Request::FailureCallback onFailure) {
    platform::JSONObject members;
    members["code"] = code;
    // An absent hash leaves its member out of the body altogether; it is not sent as null.
    if (termsOfServiceHash) members["tos_hash"] = *termsOfServiceHash;
    if (privacyPolicyHash) members["pp_hash"] = *privacyPolicyHash;
    auto body = asciiJSONText(std::move(members));
    // Without a body nothing is sent, and the failure carries code 500 although no server was
    // asked.
    if (!body) {
        platform::console::print(cannotEncodeLine);
        if (onFailure) onFailure(makeError(500, std::string(somethingWentWrongMessage)), false);
        return;
    }
    post("/v3/login", std::move(body), Request::Method::Post,
         [root = sdk, onSuccess = std::move(onSuccess), onFailure](int status, const platform::Data& data,
                                                                   std::optional<long long> retryAfter) {
             auto fail = [&](std::string message) {
                 if (onFailure) onFailure(makeError(0, std::move(message)), false);
             };
             if (status == 429) {
                 if (onFailure) onFailure(limitError(data, retryAfter), false);
                 return;
             }
             if (status != 200) return fail(statusError(status));
             // This endpoint's body is the bare token text, unlike the JSON object that
             // tokenReplyHandler expects.
             auto text = data.utf8String();
             if (!text) return fail(std::string(notAStringMessage));
             // An empty text would otherwise be adopted and stored as a session with an empty
             // token.
             if (text->empty()) return fail(std::string(noTokenMessage));
             adopt(root, std::move(*text), onSuccess);
         },
         std::move(onCancelled), onFailure);
}

void SessionService::loginWithFirebase(const std::string& idToken, const std::string& privacyPolicyHash,
                                       const std::string& termsOfServiceHash, SuccessCallback onSuccess,
                                       Request::CancelledCallback onCancelled, Request::FailureCallback onFailure) {
    // Both hashes are required here, so all three members are present.
    auto body = asciiJSONText({{"id_token", idToken}, {"pp_hash", privacyPolicyHash}, {"tos_hash", termsOfServiceHash}});
    if (!body) {
        platform::console::print(cannotEncodeLine);
        if (onFailure) onFailure(makeError(500, std::string(somethingWentWrongMessage)), false);
        return;
    }
    post("/v3/login/firebase", std::move(body), Request::Method::Post, tokenReplyHandler(std::move(onSuccess), onFailure),
         std::move(onCancelled), onFailure);
}

void SessionService::requestActivationCode(bool byCall, const std::string& phoneNumber, SuccessCallback onSuccess,
                                           Request::CancelledCallback onCancelled,
                                           Request::FailureCallback onFailure) {
    // The number is encoded to stay one path segment: "+15550100" by text message gives
    // "/v3/activate/%2B15550100/sms".
    const std::string path = "/v3/activate/" + pathSegment(phoneNumber) + (byCall ? "/call" : "/sms");
    post(path, std::nullopt, Request::Method::Get,
         [onSuccess = std::move(onSuccess), onFailure](int status, const platform::Data& data,
                                                       std::optional<long long> retryAfter) {
             if (status == 200) {
                 // Only the sending of a code is confirmed here; the session stays untouched until
                 // verifyActivationCode brings a token.
                 if (onSuccess) onSuccess();
                 return;
             }
             if (!onFailure) return;
             if (status == 429) {
                 onFailure(limitError(data, retryAfter), false);
             } else if (status == 400) {
                 // For a 400 the reply's text itself becomes the message; the fixed one steps in
                 // when the bytes are not UTF-8.
                 onFailure(makeError(400, data.utf8String().value_or(std::string(invalidPhoneNumberMessage))), false);
             } else {
                 onFailure(makeError(0, std::string(somethingWrongMessage)), false);
             }
         },
         std::move(onCancelled), onFailure);
}

void SessionService::verifyActivationCode(const std::string& code, const std::string& phoneNumber,
                                          SuccessCallback onSuccess, Request::CancelledCallback onCancelled,
                                          Request::FailureCallback onFailure) {
    // The encoder's bytes read as UTF-8: a code in any script is sent as is.
    auto body = jsonText({{"code", code}});
    if (!body) {
        platform::console::print(cannotEncodeLine);
        if (onFailure) onFailure(makeError(500, std::string(somethingWentWrongMessage)), false);
        return;
    }
    post("/v3/activate/" + pathSegment(phoneNumber), std::move(body), Request::Method::Post,
         tokenReplyHandler(std::move(onSuccess), onFailure), std::move(onCancelled), onFailure);
}

// Shared by the Firebase sign-in and the code check. A 401 is reported as a wrong code and a 429
// as a limit; other statuses except 200 get the general status error.
SessionService::ReplyHandler SessionService::tokenReplyHandler(SuccessCallback onSuccess,
                                                               Request::FailureCallback onFailure) {
    return [root = sdk, onSuccess = std::move(onSuccess), onFailure = std::move(onFailure)](
               int status, const platform::Data& data, std::optional<long long> retryAfter) {
        auto fail = [&](std::string message) {
            if (onFailure) onFailure(makeError(0, std::move(message)), false);
        };
        if (status == 401) return fail(std::string(invalidCodeMessage));
        if (status == 429) {
            if (onFailure) onFailure(limitError(data, retryAfter), false);
            return;
        }
        if (status != 200) return fail(statusError(status));
        std::string token;
        // Caught here so that a malformed reply ends in onFailure and the exception does not
        // travel up into the request manager.
        try {
            token = platform::JSONDecoder{}.decode<TokenReply>(data).token;
        } catch (const std::exception&) {
            return fail(std::string(undecodableMessage));
        }
        adopt(root, std::move(token), onSuccess);
    };
}

void SessionService::adopt(const std::weak_ptr<SDKContext>& weakRoot, std::string token,
                           const SuccessCallback& onSuccess) {
    // The reply reaches the service through the root, which owns it.
    auto owner = std::dynamic_pointer_cast<QuorvoSDK>(weakRoot.lock());
    // With the root or its session service gone, the token is dropped and onSuccess does not run.
    if (!owner || !owner->session) return;
    owner->session->adoptToken(std::move(token), onSuccess);
}

void SessionService::adoptToken(std::string token, const SuccessCallback& onSuccess) {
    // Each sign-in makes a new object and leaves the old one unchanged, because
    // RequestManager::isStale tells sessions apart by pointer. It is set before anyone is told, so
    // the root, observers and onSuccess can already read it.
    current = std::make_shared<SessionObject>(std::move(token));
    storeSession(current);
    if (auto root = std::dynamic_pointer_cast<QuorvoSDK>(sdk.lock())) root->sessionDidCreate();
    platform::NotificationCenter::defaultCenter()->post(std::string(NotificationSessionCreated));
    if (onSuccess) onSuccess();
}

void SessionService::deleteSession() {
    // A repeated call stops here, so the root and the observers hear of each deletion once.
    if (!current) return;
    deleteStoredSession();
    // Cleared before the root and the observers are told, so they already see the signed-out
    // state.
    current.reset();
    if (auto root = std::dynamic_pointer_cast<QuorvoSDK>(sdk.lock())) root->sessionDidDelete();
    platform::NotificationCenter::defaultCenter()->post(std::string(NotificationSessionDeleted));
}

std::shared_ptr<SessionObject> SessionService::loadStoredSession() const {
    auto data = KeychainWrapper::data(keychainSessionKey);
    if (!data) return nullptr;
    if (auto session = StoredSession::unarchive(*data)) {
        // Set on loading too, so the mark is there even if the defaults were cleared while the
        // keychain entry stayed.
        platform::UserDefaults::standard()->set(platform::PropertyList(true), keyHasEverCreatedSession);
        return session;
    }
    platform::console::print(loadFailedLine);
    // The unreadable entry is removed, so the next load finds nothing and does not fail on it
    // again.
    deleteStoredSession();
    return nullptr;
}

void SessionService::storeSession(const std::shared_ptr<const SessionObject>& session) const {
    // Storing no session means removing the stored one.
    if (!session) return deleteStoredSession();
    // Set before the write, so it stays true even if the keychain refuses; deleting the session
    // does not clear it either.
    platform::UserDefaults::standard()->set(platform::PropertyList(true), keyHasEverCreatedSession);
    try {
        // This accessibility lets the entry be read while the screen is locked, once the device
        // has been unlocked after starting up.
        KeychainWrapper::set(StoredSession::archive(*session), keychainSessionKey,
                             KeychainWrapper::Accessibility::afterFirstUnlock);
    } catch (const platform::Error&) {
        // A write failure leaves the in-memory session in use for this run.
    }
}

void SessionService::deleteStoredSession() const { KeychainWrapper::remove(keychainSessionKey); }

}  // namespace quorvo::sdk
