#pragma once
// The user's login session for the app API: asks for an activation code,
// exchanges a code or an identity token for a session token, keeps the
// current session in memory and in the keychain, and announces created and
// deleted sessions ("QuorvoSDK.NotificationSessionCreated" /
// "...SessionDeleted"). Used on the main thread.
//
// The phone number goes into request paths as one percent-encoded segment,
// and neither it nor the token is ever written to the console.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "QuorvoSDK/Request.hpp"
#include "QuorvoSDK/Service.hpp"
#include "QuorvoSDK/SessionObject.hpp"

namespace quorvo::sdk {

class SessionService : public Service {
public:
    static constexpr std::string_view typeName = "SessionService";
    static constexpr std::string_view keychainSessionKey = "QuorvoSDK.SessionService.Session";
    static constexpr std::string_view keyHasEverCreatedSession = "QuorvoSDK.hasEverCreatedSession";

    static constexpr std::string_view cannotEncodeLine = "Can't encode data to JSON";
    static constexpr std::string_view somethingWentWrongMessage = "Something went wrong";
    static constexpr std::string_view notAStringMessage = "Failed to convert the response to a string";
    static constexpr std::string_view noTokenMessage = "Response did not include a token";
    static constexpr std::string_view invalidPhoneNumberMessage = "Invalid phone number";
    static constexpr std::string_view somethingWrongMessage = "Something wrong happened";
    static constexpr std::string_view undecodableMessage = "The response from the API could not be JSON decoded";
    static constexpr std::string_view invalidCodeMessage = "Invalid activation code";
    static constexpr std::string_view tooManyAttemptsMessage = "Too many attempts, try again later";
    /// The error code of a sign-in or a send refused by a limit (HTTP 429).
    static constexpr long tooManyAttemptsCode = 429;

    /// What a sign-in or send refused by a limit reads as: "Too many
    /// attempts, try again in 5 minutes" when the wait is known, else the
    /// reply's own "Too many attempts..." text, else "Too many attempts, try
    /// again later".
    static std::string tooManyAttemptsText(std::optional<long long> retryAfterSeconds,
                                           const std::optional<std::string>& replyMessage = std::nullopt);
    static constexpr std::string_view loadFailedLine = "[QuorvoSDK.SessionService] Failed to load the session from disk";

    using SuccessCallback = std::function<void()>;

    explicit SessionService(std::weak_ptr<SDKContext> root) : Service(std::move(root)) {}

    /// An error of domain "QuorvoSDK.SessionService".
    static platform::Error makeError(long code, std::string message);

    /// The session in use; empty when signed out.
    std::shared_ptr<SessionObject> current;

    /// POST "/v3/login" {"code", "tos_hash"?, "pp_hash"?}; the reply body is
    /// the token.
    void login(const std::string& code, const std::optional<std::string>& termsOfServiceHash,
               const std::optional<std::string>& privacyPolicyHash, SuccessCallback onSuccess,
               Request::CancelledCallback onCancelled, Request::FailureCallback onFailure);
    /// POST "/v3/login/firebase" {"id_token", "pp_hash", "tos_hash"}.
    void loginWithFirebase(const std::string& idToken, const std::string& privacyPolicyHash,
                           const std::string& termsOfServiceHash, SuccessCallback onSuccess,
                           Request::CancelledCallback onCancelled, Request::FailureCallback onFailure);
    /// GET "/v3/activate/<phone>/call" (byCall) or ".../sms".
    void requestActivationCode(bool byCall, const std::string& phoneNumber, SuccessCallback onSuccess,
                               Request::CancelledCallback onCancelled, Request::FailureCallback onFailure);
    /// POST "/v3/activate/<phone>" {"code"}.
    void verifyActivationCode(const std::string& code, const std::string& phoneNumber, SuccessCallback onSuccess,
                              Request::CancelledCallback onCancelled, Request::FailureCallback onFailure);

    /// Removes the current session everywhere it is kept, runs the root's
    /// session-deleted fan-out and posts the deleted notification; nothing
    /// when signed out.
    void deleteSession();
    /// The keychain's session, or nothing (an item that is not a session
    /// archive is logged and deleted).
    std::shared_ptr<SessionObject> loadStoredSession() const;
    /// Writes the session to the keychain, or deletes the item for none.
    void storeSession(const std::shared_ptr<const SessionObject>& session) const;
    /// Deletes the keychain item (and its mirror copy).
    void deleteStoredSession() const;

private:
    /// The status, the body and the reply's Retry-After in seconds.
    using ReplyHandler = std::function<void(int, const platform::Data&, std::optional<long long>)>;
    void post(std::string_view path, std::optional<std::string> body, Request::Method method, ReplyHandler handler,
              Request::CancelledCallback onCancelled, Request::FailureCallback onFailure);
    static void adopt(const std::weak_ptr<SDKContext>& root, std::string token, const SuccessCallback& onSuccess);
    void adoptToken(std::string token, const SuccessCallback& onSuccess);
    ReplyHandler tokenReplyHandler(SuccessCallback onSuccess, Request::FailureCallback onFailure);
};

}  // namespace quorvo::sdk
