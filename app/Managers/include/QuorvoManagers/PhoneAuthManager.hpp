#pragma once
// Turns a phone number and a one-time code into a signed-in session of the
// app API. Two ways exist, chosen afresh on every send, resend and verify by
// the China check (`isChineseCarrier`):
//  - the identity provider's phone sign-in (the usual way): the provider
//    sends the SMS and gives a verification id; the typed code and the id
//    sign in, the user's identity token is exchanged for the app API's
//    session ("/v3/login/firebase"); every error is mapped to a user-facing
//    text (`handleFirebaseAuthError`);
//  - the app API's activation codes (China): always by SMS; the check first
//    sends the consent update, whatever its outcome, then verifies the code,
//    which yields the session. Errors pass unchanged.
// Nothing is kept on disk: a verification id or number from before a
// restart is gone. The session service stores and announces the session.
//
// Main thread only; completions run on the main queue.
//
//   PhoneAuthManager::shared()->sendCode("+1 555-555-0100", [](bool ok, auto error) { ... });
//   PhoneAuthManager::shared()->verifyCode("123456", ppHash, tosHash, [](bool ok, auto error) { ... });
#include <functional>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

#include "platform/foundation/Error.hpp"

namespace quorvo::managers {

class PhoneAuthManager : public std::enable_shared_from_this<PhoneAuthManager> {
public:
    /// The error the screens show (its localized description); the same
    /// object the service or provider gave, of its own class.
    using ErrorPointer = std::shared_ptr<const platform::Error>;
    using Completion = std::function<void(bool success, ErrorPointer error)>;

    static constexpr std::string_view canceledMessage = "Canceled";
    static constexpr std::string_view genericErrorPrefix = "An error occurred\nCODE: ";
    static constexpr std::string_view consoleErrorPrefix = "FirebaseAuthError ";
    static constexpr std::string_view reportFile = "Shared/Managers/PhoneAuthManager/PhoneAuthManager";
    static constexpr std::string_view reportFunction = "handleFirebaseAuthError(_:)";

    static std::shared_ptr<PhoneAuthManager> shared();

    /// The verification id of the last send on the provider's path; a failed
    /// send clears it.
    std::optional<std::string> firebaseVerificationId;
    /// The digits of the number of the last send or resend (either path).
    std::optional<std::string> normalizedPhoneNumber;

    /// The number the user composed (the phone-number page sends it in
    /// E.164 form).
    void sendCode(const std::string& number, Completion completion);
    /// The number the code screen holds; the same steps as `sendCode`.
    void resendCode(const std::string& number, Completion completion);
    /// The typed code and the two accepted-document hashes.
    void verifyCode(const std::string& code, const std::string& privacyPolicyHash,
                    const std::string& termsOfServiceHash, Completion completion);

    /// The provider's send: app verification off exactly under
    /// "--uitesting"; keeps the answered id (or none).
    void verifyPhoneNumber(const std::string& number, Completion completion);
    void verifyCodeWithBackend(const std::string& code, const std::string& privacyPolicyHash,
                               const std::string& termsOfServiceHash, Completion completion);

    /// None for none; else reports the error and gives an `ApiError::failure`
    /// with the text for its code (the provider's codes 17005, 17010, 17020,
    /// 17041 to 17046; any other code: "An error occurred\nCODE: <code>\nERROR:
    /// <description>").
    static ErrorPointer handleFirebaseAuthError(const ErrorPointer& error);
    /// A copy of the error that keeps its class (and so its texts).
    static ErrorPointer share(const platform::Error& error);

private:
    void send(const std::string& number, Completion completion);
    void signIn(const std::string& code, const std::string& privacyPolicyHash, const std::string& termsOfServiceHash,
                Completion completion);
};

}  // namespace quorvo::managers
