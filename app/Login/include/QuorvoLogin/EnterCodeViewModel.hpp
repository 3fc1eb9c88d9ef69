#pragma once
// The code screen's model: the number the code went to (E.164 when it could
// be parsed), the two accepted-document hashes, and the answer to a
// verification. A verified code records the enter-number event once per
// installation and runs `onContinue`; a failure hands its text to
// `onError`; `onEnableButton` runs after either. Main thread only.
#include <functional>
#include <string>

#include "QuorvoManagers/PhoneAuthManager.hpp"

namespace quorvo::login {

class EnterCodeViewModel {
public:
    EnterCodeViewModel(std::string userNumber, std::string sha256PrivacyPolicy, std::string sha256TermsOfService)
        : sha256PrivacyPolicy(std::move(sha256PrivacyPolicy)),
          sha256TermsOfService(std::move(sha256TermsOfService)),
          userNumber(std::move(userNumber)) {}

    std::function<void()> onContinue;
    std::function<void()> onEnableButton;
    std::function<void(const std::string& number)> onResendCode;
    std::function<void(const std::string& message)> onError;
    std::string sha256PrivacyPolicy;
    std::string sha256TermsOfService;
    std::string userNumber;

    void handleVerifyResult(bool success, const managers::PhoneAuthManager::ErrorPointer& error);
};

}  // namespace quorvo::login
