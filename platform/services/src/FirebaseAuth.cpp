/*
 * Signs a user in by phone number over the provider's REST protocol. verifyPhoneNumber posts the
 * number and hands back a session text; signIn posts that text with the SMS code and keeps the
 * resulting User as the current one. Both check their input before any request and share post,
 * which turns transport failures, unusable replies and provider messages into errors built by
 * makeAuthError. Completions run on the main queue. The endpoint has to be set before requests can
 * be addressed, and it has its own mutex, apart from the one that guards the current user.
 */
#include "platform/services/FirebaseAuth.hpp"

#include "platform/foundation/NlohmannJSON.hpp"

#include <utility>

#include "ProviderPost.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/foundation/URLCharacterSet.hpp"
#include "platform/foundation/URLRequest.hpp"
#include "platform/net/URLSession.hpp"
#include "platform/services/SDKCallLog.hpp"

namespace platform::services {
namespace {

constexpr const char* kSDK = "FirebaseAuth";
constexpr std::string_view kSendPath = "/identitytoolkit/v1/accounts:sendVerificationCode";
constexpr std::string_view kSignInPath = "/identitytoolkit/v1/accounts:signInWithPhoneNumber";

std::mutex& endpointMutex() {
    static std::mutex m;
    return m;
}

// Callers hold endpointMutex while they use the reference. The reset hook takes the same mutex, so
// a reset must not be started by a thread that already holds it.
std::string& endpointValue() {
    static std::string value = [] {
        registerResetHook("platform.services.FirebaseAuth.endpoint", [] {
            std::lock_guard lock(endpointMutex());
            endpointValue().clear();
        });
        return std::string();
    }();
    return value;
}

std::string describeCode(AuthErrorCode code) {
    switch (code) {
        case AuthErrorCode::userDisabled: return "The user account has been disabled by an administrator.";
        case AuthErrorCode::tooManyRequests:
            return "We have blocked all requests from this device due to unusual activity. Try again later.";
        case AuthErrorCode::networkError:
            return "Network error (such as timeout, interrupted connection or unreachable host) has occurred.";
        case AuthErrorCode::missingPhoneNumber:
            return "To send verification codes, provide a phone number for the recipient.";
        case AuthErrorCode::invalidPhoneNumber:
            return "The format of the phone number provided is incorrect. Please enter the phone number in a format "
                   "that can be parsed into E.164 format.";
        case AuthErrorCode::missingVerificationCode:
            return "The phone auth credential was created with an empty SMS verification Code.";
        case AuthErrorCode::invalidVerificationCode:
            return "The SMS verification code used to create the phone auth credential is invalid. Please resend the "
                   "verification code SMS and be sure to use the verification code provided by the user.";
        case AuthErrorCode::missingVerificationID:
            return "The phone auth credential was created with an empty verification ID.";
        case AuthErrorCode::invalidVerificationID:
            return "The verification ID used to create the phone auth credential is invalid.";
        case AuthErrorCode::sessionExpired:
            return "The SMS code has expired. Please re-send the verification code to try again.";
        case AuthErrorCode::quotaExceeded: return "The quota for this operation has been exceeded.";
        // Leaves the switch for the generic text below, which also serves a value that matches no
        // case.
        case AuthErrorCode::internalError: break;
    }
    return "An internal error has occurred, print and inspect the error details for more information.";
}

// The provider's REST error message ("INVALID_CODE", "INVALID_CODE : why").
AuthErrorCode codeForMessage(std::string_view message) {
    // A bare "SESSION_EXPIRED" has no separator, so end is npos and substr takes the whole text.
    // With "QUOTA_EXCEEDED : limit" end is 14 and only the name is compared.
    const auto end = message.find_first_of(" :");
    const auto name = message.substr(0, end);
    static const std::pair<std::string_view, AuthErrorCode> table[] = {
        {"USER_DISABLED", AuthErrorCode::userDisabled},
        {"TOO_MANY_ATTEMPTS_TRY_LATER", AuthErrorCode::tooManyRequests},
        {"MISSING_PHONE_NUMBER", AuthErrorCode::missingPhoneNumber},
        {"INVALID_PHONE_NUMBER", AuthErrorCode::invalidPhoneNumber},
        {"MISSING_CODE", AuthErrorCode::missingVerificationCode},
        {"INVALID_CODE", AuthErrorCode::invalidVerificationCode},
        {"MISSING_SESSION_INFO", AuthErrorCode::missingVerificationID},
        {"INVALID_SESSION_INFO", AuthErrorCode::invalidVerificationID},
        {"SESSION_EXPIRED", AuthErrorCode::sessionExpired},
        {"QUOTA_EXCEEDED", AuthErrorCode::quotaExceeded},
    };
    // The whole name has to match. An unlisted one becomes internalError, and post still passes
    // the provider's text on as the detail.
    for (const auto& [text, code] : table) {
        if (name == text) return code;
    }
    return AuthErrorCode::internalError;
}

using Reply = std::function<void(std::optional<nlohmann::json> body, std::optional<Error> error)>;

void onMain(std::function<void()> job) { DispatchQueue::main().async(std::move(job)); }

// One POST of the provider's protocol; the reply's JSON object, or the
// provider's error. Answers on the main queue.
void post(std::string_view path, const nlohmann::json& body, Reply reply) {
    const auto base = Auth::endpoint();
    // With no endpoint set there is no URL, and postToProvider is called all the same, so the
    // outcome is reported through its reply and not by a separate path here.
    auto url = base.empty() ? std::nullopt : URL::make(base + std::string(path));
    detail::postToProvider(url, "application/json", Data::fromString(body.dump()),
                           [reply = std::move(reply)](detail::ProviderReply answer) {
                               // The checks run from the outside in: no exchange, no JSON object,
                               // then a bad status. A 500 with an HTML body is therefore reported
                               // as a reply that is not JSON, and its status is not looked at.
                               if (answer.transportError) {
                                   const auto& error = *answer.transportError;
                                   // An error without user info gives an empty detail, and
                                   // makeAuthError then leaves the detail key out.
                                   const auto description = error.userInfo().empty() ? std::string()
                                                                                     : error.localizedDescription();
                                   return reply(std::nullopt, makeAuthError(AuthErrorCode::networkError, description));
                               }
                               if (!answer.object) {
                                   return reply(std::nullopt, makeAuthError(AuthErrorCode::internalError,
                                                                            "The provider's reply is not a JSON object"));
                               }
                               auto& parsed = *answer.object;
                               // Only 200 counts as success; a 201 with a well-formed object is
                               // still an error.
                               if (answer.status != 200) {
                                   // parsed is not const, so operator[] would insert a missing
                                   // key; the contains checks before each access prevent that. The
                                   // pointer refers into parsed and is used only before this
                                   // callback returns.
                                   const auto* message =
                                       parsed.contains("error") && parsed["error"].is_object() &&
                                               parsed["error"].contains("message") &&
                                               parsed["error"]["message"].is_string()
                                           ? parsed["error"]["message"].get_ptr<const std::string*>()
                                           : nullptr;
                                   return reply(std::nullopt,
                                                makeAuthError(message ? codeForMessage(*message)
                                                                      : AuthErrorCode::internalError,
                                                              message ? *message : "", answer.retryAfterSeconds));
                               }
                               reply(std::move(parsed), std::nullopt);
                           });
}

std::optional<std::string> authText(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    // A JSON null or number counts as absent, just like a missing key.
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

}  // namespace

// The description depends on the code alone, and the provider's own text goes under a separate
// key. An empty detail or a missing retry time adds no key, so readers must be ready not to find
// either one.
Error makeAuthError(AuthErrorCode code, std::string detail, std::optional<long long> retryAfterSeconds) {
    Error::UserInfo info{{std::string(NSLocalizedDescriptionKey), JSONNode(describeCode(code))}};
    if (!detail.empty()) info.emplace("FIRAuthErrorUserInfoNameKey", JSONNode(std::move(detail)));
    if (retryAfterSeconds) {
        info.emplace(std::string(AuthErrorUserInfoRetryAfterKey), JSONNode(static_cast<std::int64_t>(*retryAfterSeconds)));
    }
    return Error(std::string(AuthErrorDomain), static_cast<long>(code), std::move(info));
}

void User::getIDToken(bool forcingRefresh, TokenCompletion completion) const {
    SDKCallLog::record(kSDK, "getIDToken", {forcingRefresh ? "true" : "false"});
    // The token is copied into the job, so the User may be gone by the time the completion runs.
    onMain([token = idToken_, completion = std::move(completion)] {
        if (completion) completion(token, std::nullopt);
    });
}

Auth& Auth::auth() {
    static Auth instance = [] {
        // The hook resets the fields one by one and leaves the mutex in place, because it is
        // holding that mutex and a mutex cannot be assigned.
        registerResetHook("platform.services.FirebaseAuth", [] {
            std::lock_guard lock(auth().mutex_);
            auth().settings_ = AuthSettings{};
            auth().currentUser_.reset();
        });
        return Auth();
    }();
    return instance;
}

// Points at the member itself. A reset assigns fresh settings in place, so a pointer obtained
// earlier stays valid and sees the defaults again.
AuthSettings* Auth::settings() { return &settings_; }

std::shared_ptr<User> Auth::currentUser() const {
    std::lock_guard lock(mutex_);
    return currentUser_;
}

void Auth::setEndpoint(std::string baseURL) {
    std::lock_guard lock(endpointMutex());
    endpointValue() = std::move(baseURL);
}

std::string Auth::endpoint() {
    std::lock_guard lock(endpointMutex());
    return endpointValue();
}

void Auth::signIn(const PhoneAuthCredential& credential, SignInCompletion completion) {
    SDKCallLog::record(kSDK, "signIn", {"(credential)"});
    // The ID is checked before the code, so a credential with both empty yields
    // missingVerificationID. These early answers are queued like the others, so the completion
    // does not run inside this call.
    if (credential.verificationID.empty()) {
        onMain([completion] { completion(std::nullopt, makeAuthError(AuthErrorCode::missingVerificationID)); });
        return;
    }
    if (credential.verificationCode.empty()) {
        onMain([completion] { completion(std::nullopt, makeAuthError(AuthErrorCode::missingVerificationCode)); });
        return;
    }
    // A text that is not UTF-8 cannot travel in the JSON request; the
    // provider refuses it as it refuses any other malformed value.
    if (!isValidUTF8(credential.verificationID)) {
        onMain([completion] { completion(std::nullopt, makeAuthError(AuthErrorCode::invalidVerificationID)); });
        return;
    }
    if (!isValidUTF8(credential.verificationCode)) {
        onMain([completion] { completion(std::nullopt, makeAuthError(AuthErrorCode::invalidVerificationCode)); });
        return;
    }
    const nlohmann::json body{{"sessionInfo", credential.verificationID}, {"code", credential.verificationCode}};
    // The reply comes after signIn has returned, so this must still exist then; the instance from
    // auth() is static and does.
    post(kSignInPath, body, [this, completion = std::move(completion)](auto json, auto error) {
        if (error) return completion(std::nullopt, std::move(error));
        auto token = authText(*json, "idToken");
        // A 200 reply without an ID token completes with a default AuthDataResult and no error,
        // and the current user stays as it was. Callers should look for the user, not only for a
        // missing error.
        if (!token) return completion(AuthDataResult{}, std::nullopt);
        // A missing localId or phoneNumber becomes an empty text; neither stops the sign-in.
        auto user = std::make_shared<User>(authText(*json, "localId").value_or(""), authText(*json, "phoneNumber").value_or(""),
                                           std::move(*token));
        {
            // The inner scope gives the mutex back before the completion runs. Otherwise a
            // completion that calls currentUser would lock the same mutex again on the same
            // thread.
            std::lock_guard lock(mutex_);
            currentUser_ = user;
        }
        completion(AuthDataResult{std::move(user)}, std::nullopt);
    });
}

PhoneAuthProvider& PhoneAuthProvider::provider() {
    static PhoneAuthProvider instance;
    return instance;
}

void PhoneAuthProvider::verifyPhoneNumber(const std::string& phoneNumber, VerifyCompletion completion) {
    // Read for the call log only; the request is the same whether it is set or not.
    const bool testing = Auth::auth().settings()->isAppVerificationDisabledForTesting;
    SDKCallLog::record(kSDK, "verifyPhoneNumber",
                       {SDKCallLog::describe(PropertyList(phoneNumber)),
                        std::string("appVerificationDisabledForTesting=") + (testing ? "true" : "false")});
    if (phoneNumber.empty()) {
        onMain([completion] { completion(std::nullopt, makeAuthError(AuthErrorCode::missingPhoneNumber)); });
        return;
    }
    // nlohmann's dump throws on text that is not UTF-8, so this has to be settled before post
    // serialises the body.
    if (!isValidUTF8(phoneNumber)) {
        onMain([completion] { completion(std::nullopt, makeAuthError(AuthErrorCode::invalidPhoneNumber)); });
        return;
    }
    const nlohmann::json body{{"phoneNumber", phoneNumber}};
    post(kSendPath, body, [completion = std::move(completion)](auto json, auto error) {
        if (error) return completion(std::nullopt, std::move(error));
        // If a 200 reply has no sessionInfo text, the completion gets nullopt for both the ID and
        // the error, so callers must check the ID itself.
        completion(authText(*json, "sessionInfo"), std::nullopt);
    });
}

}  // namespace platform::services
