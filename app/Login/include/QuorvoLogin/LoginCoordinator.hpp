#pragma once
// The login flow: its own navigation stack with the phone-number screen at
// the root, the country picker and the code screen pushed on it, and the
// resend overlay presented over it (full screen, cross-dissolve). The owner
// (the onboarding's login step, or any signed-out screen) creates it with
// the hashes of the privacy policy and terms of service the user accepted,
// sets the two endings, presents what `start` returns, and keeps the
// coordinator while the flow shows:
//  - `onComplete`: a code was verified (the app API already holds the
//    session); it runs first, then the flow dismisses itself, animated;
//  - `onCancelled`: the phone-number screen's back button; the screen has
//    already asked to be dismissed.
// `start` registers the login screens' storyboards, so nothing else has to.
// Main thread only; the screens' callbacks hold the coordinator weakly.
//
//   auto login = LoginCoordinator::make(ppHash, tosHash);
//   login->onComplete = [weak] { /* next onboarding step */ };
//   login->onCancelled = [weak] { /* previous step */ };
//   window->rootViewController()->present(login->start(), false);
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "QuorvoLogin/EnterPhoneNumberViewModel.hpp"
#include "QuorvoUI/BaseNavigationController.hpp"
#include "QuorvoUI/Coordinator.hpp"

namespace quorvo::login {

class LoginCoordinator : public ui::Coordinator, public std::enable_shared_from_this<LoginCoordinator> {
public:
    static std::shared_ptr<LoginCoordinator> make(std::string sha256PrivacyPolicy, std::string sha256TermsOfService);
    LoginCoordinator(std::string sha256PrivacyPolicy, std::string sha256TermsOfService);

    const std::shared_ptr<ui::BaseNavigationController> navigationController;
    std::function<void()> onComplete;
    std::function<void()> onCancelled;
    std::string sha256PrivacyPolicy;
    std::string sha256TermsOfService;

    /// Builds the phone-number screen as the only screen of the navigation
    /// controller (no animation) and returns the navigation controller.
    std::shared_ptr<platform::ui::ViewController> start() override;
    void showCountryPicker(const std::vector<managers::Country>& countries);
    void showEnterCode(const std::string& formattedNumber);
    void showResendCode(const std::string& number);

private:
    std::shared_ptr<EnterPhoneNumberViewModel> phoneModel_;
};

}  // namespace quorvo::login
