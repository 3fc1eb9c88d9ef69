#pragma once
// The phone-number sign-in of the identity provider's SDK (Firebase
// Authentication): the auth object with its settings, the phone-auth
// provider (send a code to a number, giving a verification id; make a
// credential from the id and the typed code), sign-in with a credential
// giving a user, and the user's identity token. It speaks the provider's
// REST protocol to the endpoint the host or a test sets (the sandbox plays
// the provider: "/identitytoolkit/v1/accounts:sendVerificationCode" and
// ".../accounts:signInWithPhoneNumber"); without an endpoint every call
// fails with the network error. Completions run on the main queue, as the
// SDK's do. Errors carry the SDK's domain "FIRAuthErrorDomain" and codes.
// Each call goes to the SDK call log ("FirebaseAuth"); codes and tokens never
// do.
//
//   PhoneAuthProvider::provider().verifyPhoneNumber("+15555550100", [](auto id, auto error) { ... });
//   auto credential = PhoneAuthProvider::provider().credential(*id, "123456");
//   Auth::auth().signIn(credential, [](auto result, auto error) { result->user->getIDToken(false, ...); });
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Error.hpp"

namespace platform::services {

inline constexpr std::string_view AuthErrorDomain = "FIRAuthErrorDomain";

/// The SDK's published error codes that the phone sign-in meets.
enum class AuthErrorCode : long {
    userDisabled = 17005,
    tooManyRequests = 17010,
    networkError = 17020,
    missingPhoneNumber = 17041,
    invalidPhoneNumber = 17042,
    missingVerificationCode = 17043,
    invalidVerificationCode = 17044,
    missingVerificationID = 17045,
    invalidVerificationID = 17046,
    sessionExpired = 17051,
    quotaExceeded = 17052,
    internalError = 17999,
};

/// The user-info key of a refusal's wait in whole seconds, when the
/// provider's reply gave one (its Retry-After).
inline constexpr std::string_view AuthErrorUserInfoRetryAfterKey = "FIRAuthErrorUserInfoRetryAfterKey";

/// An error of "FIRAuthErrorDomain" with the SDK's description for the code
/// (and the wait, when given).
Error makeAuthError(AuthErrorCode code, std::string detail = {}, std::optional<long long> retryAfterSeconds = {});

struct AuthSettings {
    bool isAppVerificationDisabledForTesting = false;
};

struct PhoneAuthCredential {
    std::string verificationID;
    std::string verificationCode;
};

class User {
public:
    using TokenCompletion = std::function<void(std::optional<std::string> token, std::optional<Error> error)>;

    User(std::string uid, std::string phoneNumber, std::string idToken)
        : uid_(std::move(uid)), phoneNumber_(std::move(phoneNumber)), idToken_(std::move(idToken)) {}
    const std::string& uid() const { return uid_; }
    const std::string& phoneNumber() const { return phoneNumber_; }
    /// The identity token of the sign-in (no refresh exists here); on the
    /// main queue.
    void getIDToken(bool forcingRefresh, TokenCompletion completion) const;

private:
    std::string uid_;
    std::string phoneNumber_;
    std::string idToken_;
};

struct AuthDataResult {
    std::shared_ptr<User> user;
};

class Auth {
public:
    using SignInCompletion = std::function<void(std::optional<AuthDataResult> result, std::optional<Error> error)>;

    /// `Auth.auth()`: the auth object of the current world.
    static Auth& auth();
    /// Always present here.
    AuthSettings* settings();
    /// Signs in with a verification id and a code; the user of the number the
    /// code was sent to, or the provider's error.
    void signIn(const PhoneAuthCredential& credential, SignInCompletion completion);
    std::shared_ptr<User> currentUser() const;

    /// The provider's base URL ("https://127.0.0.1:port"); empty: no network.
    static void setEndpoint(std::string baseURL);
    static std::string endpoint();

private:
    mutable std::mutex mutex_;
    AuthSettings settings_;
    std::shared_ptr<User> currentUser_;
};

class PhoneAuthProvider {
public:
    using VerifyCompletion = std::function<void(std::optional<std::string> verificationID, std::optional<Error> error)>;

    static PhoneAuthProvider& provider();
    /// Asks the provider to send a code to the number (E.164 as typed, "+"
    /// first); without a UI delegate.
    void verifyPhoneNumber(const std::string& phoneNumber, VerifyCompletion completion);
    PhoneAuthCredential credential(std::string verificationID, std::string verificationCode) const {
        return {std::move(verificationID), std::move(verificationCode)};
    }
};

}  // namespace platform::services
