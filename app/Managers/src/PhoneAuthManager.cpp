/*
 * Signs a user in by phone code along one of two routes, picked by the carrier check. One has
 * Firebase send the code, keeps the verification id, and trades id and code for an ID token that
 * logs in to the session service. The other has the session service send and check the code, with
 * the digits-only number linking the two calls. A send must come before a verify, since it stores
 * the id or number the verify reads. Results arrive through a completion taking a success flag and
 * an error.
 */
#include "QuorvoManagers/PhoneAuthManager.hpp"

#include <fmt/core.h>

#include "ProcessArguments.hpp"
#include "QuorvoApp/Logging.hpp"
#include "QuorvoManagers/PhoneFormat.hpp"
#include "QuorvoManagers/SettingsManager.hpp"
#include "QuorvoSDK/AccountService.hpp"
#include "QuorvoSDK/ApiError.hpp"
#include "QuorvoSDK/QuorvoSDK.hpp"
#include "QuorvoSDK/SDKError.hpp"
#include "QuorvoSDK/SessionService.hpp"
#include "platform/core/Console.hpp"
#include "platform/core/SharedInstance.hpp"
#include "platform/services/FirebaseAuth.hpp"

namespace quorvo::managers {
namespace {

namespace svc = platform::services;
using sdk::ApiError;
using ErrorPointer = PhoneAuthManager::ErrorPointer;

platform::SharedInstance<PhoneAuthManager> sharedManager("quorvo.managers.PhoneAuthManager.shared");

ErrorPointer apiError(ApiError::Kind kind) { return std::make_shared<ApiError>(kind); }
ErrorPointer apiFailure(std::string message) { return std::make_shared<ApiError>(ApiError::failure(std::move(message))); }

// Looks at the number alone, not at the error's domain. A code outside the table gives nullopt,
// which sends the caller on to its generic text.
std::optional<std::string_view> messageForCode(long code) {
    switch (code) {
        case 17005: return "Your account has been disabled. Please contact support";
        case 17020: return "Network error, Please try again later";
        case 17041:
        case 17042: return "Invalid phone number";
        case 17043:
        case 17044: return "Invalid verification code";
        case 17045:
        case 17046: return "Invalid verificationID";
        case 17051: return "The code has expired. Please request a new code";
        default: return std::nullopt;
    }
}

// The provider's throttling (too many requests, its quota) and the app
// API's 429: a limit, which reads as one, with the wait when the reply
// gave it.
bool isLimit(const platform::Error& error) {
    // The domain is checked along with the code, because the same number can mean something else
    // in another domain.
    if (error.domain() == svc::AuthErrorDomain) {
        return error.code() == static_cast<long>(svc::AuthErrorCode::tooManyRequests) ||
               error.code() == static_cast<long>(svc::AuthErrorCode::quotaExceeded);
    }
    return error.code() == sdk::SessionService::tooManyAttemptsCode &&
           error.domain() == sdk::sdkErrorDomain(sdk::SessionService::typeName);
}

// An error from the session service already carries its own text, so it passes through. For the
// provider's errors the text is built here, and the wait stays empty when the user info has no
// retry entry or one that is not an integer.
std::string limitMessage(const platform::Error& error) {
    if (error.domain() != svc::AuthErrorDomain) return error.localizedDescription();
    std::optional<long long> wait;
    const auto& info = error.userInfo();
    if (auto it = info.find(std::string(svc::AuthErrorUserInfoRetryAfterKey)); it != info.end()) {
        if (auto seconds = it->second.integerValue()) wait = *seconds;
    }
    return sdk::SessionService::tooManyAttemptsText(wait);
}

}  // namespace

std::shared_ptr<PhoneAuthManager> PhoneAuthManager::shared() {
    return sharedManager.get([] { return std::make_shared<PhoneAuthManager>(); });
}

// Makes an owned copy that can outlive the callback's reference. The cast comes first because
// copying an ApiError as a platform::Error would slice off its derived part.
ErrorPointer PhoneAuthManager::share(const platform::Error& error) {
    if (const auto* api = dynamic_cast<const ApiError*>(&error)) return std::make_shared<ApiError>(*api);
    return std::make_shared<platform::Error>(error);
}

// Turns an error into an ApiError with text fit for the user, logging the original first. Null
// stays null, so success paths may pass through here too. The order matters: a limit wins over the
// code table, and only a code in neither reaches the console and the generic message, which
// includes the code and the localized description.
ErrorPointer PhoneAuthManager::handleFirebaseAuthError(const ErrorPointer& error) {
    if (!error) return nullptr;
    app::ReportError::log(*error, reportFile, reportFunction, __LINE__, 0);
    // An ApiError's code is its case's position, as the platform error it is.
    const long code = error->code();
    if (isLimit(*error)) return apiFailure(limitMessage(*error));
    if (auto message = messageForCode(code)) return apiFailure(std::string(*message));
    platform::console::print(std::string(consoleErrorPrefix) + error->description());
    return apiFailure(fmt::format("{}{}\nERROR: {}", genericErrorPrefix, code, error->localizedDescription()));
}

void PhoneAuthManager::sendCode(const std::string& number, Completion completion) {
    send(number, std::move(completion));
}

void PhoneAuthManager::resendCode(const std::string& number, Completion completion) {
    send(number, std::move(completion));
}

void PhoneAuthManager::send(const std::string& number, Completion completion) {
    // Stored before the route is chosen, as verifyCodeWithBackend later checks the code against
    // this number. The Firebase route gets the number as the caller wrote it, not the normalized
    // digits.
    normalizedPhoneNumber = PhoneFormat::shared()->normalizeDigitsOnly(number);
    if (!isChineseCarrier()) {
        verifyPhoneNumber(number, std::move(completion));
        return;
    }
    auto sdk = sdk::QuorvoSDK::shared();
    // Three callbacks need the completion but it can be moved just once, so they share one copy.
    auto done = std::make_shared<Completion>(std::move(completion));
    sdk->sessionService().requestActivationCode(
        false, *normalizedPhoneNumber, [done] { (*done)(true, nullptr); },
        [done] { (*done)(false, apiFailure(std::string(canceledMessage))); },
        [done](const platform::Error& error, bool) { (*done)(false, share(error)); });
}

void PhoneAuthManager::verifyPhoneNumber(const std::string& number, Completion completion) {
    if (auto* settings = svc::Auth::auth().settings()) {
        settings->isAppVerificationDisabledForTesting = detail::hasLaunchArgument(detail::uiTestingArgument);
    }
    // The manager is held weakly, so a pending request does not keep it alive. If it is gone by
    // the time the reply comes, the id is not stored but the completion still runs.
    std::weak_ptr<PhoneAuthManager> weak = weak_from_this();
    svc::PhoneAuthProvider::provider().verifyPhoneNumber(
        number, [weak, completion = std::move(completion)](std::optional<std::string> id, std::optional<platform::Error> error) {
            // A send refused by a limit sent nothing: the code of the last
            // one is still the one in the phone's messages.
            const bool refusedByLimit = error && !id && isLimit(*error);
            // Any failure other than a limit comes without an id and clears the stored one, after
            // which signIn reports missing data until a new send succeeds. After a limit the old
            // id stays, and the earlier code can still be entered.
            if (auto self = weak.lock(); self && !refusedByLimit) self->firebaseVerificationId = std::move(id);
            completion(!error, handleFirebaseAuthError(error ? share(*error) : nullptr));
        });
}

void PhoneAuthManager::verifyCode(const std::string& code, const std::string& privacyPolicyHash,
                                  const std::string& termsOfServiceHash, Completion completion) {
    // The carrier check is made again here rather than remembered from the send, and each route
    // reads only the value its own send stored.
    if (isChineseCarrier()) {
        verifyCodeWithBackend(code, privacyPolicyHash, termsOfServiceHash, std::move(completion));
        return;
    }
    signIn(code, privacyPolicyHash, termsOfServiceHash, std::move(completion));
}

void PhoneAuthManager::signIn(const std::string& code, const std::string& privacyPolicyHash,
                              const std::string& termsOfServiceHash, Completion completion) {
    // Captures the completion alone, not the manager, so the chain below can finish after the
    // manager is gone. Errors on this route are logged and worded by handleFirebaseAuthError.
    auto fail = [completion](ErrorPointer error) { completion(false, handleFirebaseAuthError(error)); };
    if (!firebaseVerificationId || firebaseVerificationId->empty()) {
        fail(apiError(ApiError::Kind::missingData));
        return;
    }
    auto credential = svc::PhoneAuthProvider::provider().credential(*firebaseVerificationId, code);
    svc::Auth::auth().signIn(credential, [fail, completion, privacyPolicyHash, termsOfServiceHash](
                                             std::optional<svc::AuthDataResult> result, std::optional<platform::Error> error) {
        if (error) return fail(share(*error));
        if (!result || !result->user) return fail(apiError(ApiError::Kind::notAuthenticated));
        // Passing false accepts a cached token instead of forcing a refresh.
        result->user->getIDToken(false, [fail, completion, privacyPolicyHash, termsOfServiceHash](
                                            std::optional<std::string> token, std::optional<platform::Error> error) {
            if (error) return fail(share(*error));
            if (!token) return fail(apiError(ApiError::Kind::notAuthenticated));
            // Signing in to Firebase is not the end: success is reported only once the session
            // service has accepted the token.
            sdk::QuorvoSDK::shared()->sessionService().loginWithFirebase(
                *token, privacyPolicyHash, termsOfServiceHash, [completion] { completion(true, nullptr); },
                [fail] { fail(apiError(ApiError::Kind::notAuthenticated)); },
                [fail](const platform::Error& error, bool) { fail(share(error)); });
        });
    });
}

// Updates consent first and checks the code afterwards. Errors go to the completion as they came,
// without the rewording the Firebase route applies.
void PhoneAuthManager::verifyCodeWithBackend(const std::string& code, const std::string& privacyPolicyHash,
                                             const std::string& termsOfServiceHash, Completion completion) {
    if (!normalizedPhoneNumber || normalizedPhoneNumber->empty()) {
        completion(false, apiError(ApiError::Kind::notAuthenticated));
        return;
    }
    // A local copy, so a send started while the consent update is running cannot change the number
    // this code is checked against.
    const auto number = *normalizedPhoneNumber;
    auto sdk = sdk::QuorvoSDK::shared();
    auto done = std::make_shared<Completion>(std::move(completion));
    // The consent update's outcome is not looked at: the check follows it
    // whatever happened.
    auto verify = [code, number, done] {
        sdk::QuorvoSDK::shared()->sessionService().verifyActivationCode(
            code, number, [done] { (*done)(true, nullptr); },
            [done] { (*done)(false, apiError(ApiError::Kind::notAuthenticated)); },
            [done](const platform::Error& error, bool) { (*done)(false, share(error)); });
    };
    sdk->account->updateConsent(privacyPolicyHash, termsOfServiceHash, number, verify, verify,
                                [verify](const platform::Error&, bool) { verify(); });
}

}  // namespace quorvo::managers
