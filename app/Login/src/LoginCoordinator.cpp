/*
 * Runs the login flow on one navigation controller: phone number entry, with a country picker
 * pushed over it, then code entry, with a resend overlay presented on top. The view models report
 * through callbacks set here, and the coordinator answers by showing the next screen or by calling
 * its own onCancelled or onComplete. Those callbacks hold the coordinator weakly, so whoever
 * starts the flow has to keep it alive, or they do nothing. The phone model is kept so that the
 * picker can hand the chosen country back to it.
 */
#include "QuorvoLogin/LoginCoordinator.hpp"

#include "QuorvoLogin/EnterCodeViewController.hpp"
#include "QuorvoLogin/EnterPhoneNumberViewController.hpp"
#include "QuorvoLogin/ResendCodeViewController.hpp"
#include "QuorvoLogin/SelectCountryCodeViewController.hpp"
#include "QuorvoUI/ViewControllerHelpers.hpp"

namespace quorvo::login {

using namespace platform::ui;

std::shared_ptr<LoginCoordinator> LoginCoordinator::make(std::string sha256PrivacyPolicy, std::string sha256TermsOfService) {
    return std::make_shared<LoginCoordinator>(std::move(sha256PrivacyPolicy), std::move(sha256TermsOfService));
}

LoginCoordinator::LoginCoordinator(std::string sha256PrivacyPolicy, std::string sha256TermsOfService)
    : navigationController(std::make_shared<ui::BaseNavigationController>()),
      sha256PrivacyPolicy(std::move(sha256PrivacyPolicy)),
      sha256TermsOfService(std::move(sha256TermsOfService)) {}

// Needs a coordinator owned by a shared_ptr, as make returns: otherwise weak_from_this is empty
// and the callbacks set below never act.
std::shared_ptr<ViewController> LoginCoordinator::start() {
    registerLoginInterfaceFiles();
    auto screen = ui::instantiate<EnterPhoneNumberViewController>();
    auto model = std::make_shared<EnterPhoneNumberViewModel>();
    std::weak_ptr<LoginCoordinator> weak = weak_from_this();
    model->onContinue = [weak](const std::string& number) {
        if (auto self = weak.lock()) self->showEnterCode(number);
    };
    model->onBack = [weak] {
        if (auto self = weak.lock(); self && self->onCancelled) self->onCancelled();
    };
    model->onChangeCountryCode = [weak](const std::vector<managers::Country>& countries) {
        if (auto self = weak.lock()) self->showCountryPicker(countries);
    };
    screen->viewModel = model;
    phoneModel_ = model;
    navigationController->setViewControllers({screen}, false);
    return navigationController;
}

void LoginCoordinator::showCountryPicker(const std::vector<managers::Country>& countries) {
    auto picker = ui::instantiate<SelectCountryCodeViewController>();
    picker->viewModel = std::make_shared<SelectCountryCodeViewModel>(countries);
    std::weak_ptr<LoginCoordinator> weak = weak_from_this();
    picker->viewModel->onSelectedCountry = [weak](const managers::Country& country) {
        auto self = weak.lock();
        if (!self) return;
        if (auto model = self->phoneModel_) {
            // Setting the field alone tells the phone screen nothing. onGotUserCountry is the
            // callback detectUserCountry also fires, so a picked country arrives the same way as a
            // detected one.
            model->userCountry = country;
            if (model->onGotUserCountry) model->onGotUserCountry(country);
        }
        self->navigationController->popViewController(true);
    };
    navigationController->pushViewController(picker, true);
}

void LoginCoordinator::showEnterCode(const std::string& formattedNumber) {
    auto screen = ui::instantiate<EnterCodeViewController>();
    auto model = std::make_shared<EnterCodeViewModel>(formattedNumber, sha256PrivacyPolicy, sha256TermsOfService);
    std::weak_ptr<LoginCoordinator> weak = weak_from_this();
    model->onContinue = [weak] {
        // The locked pointer keeps the coordinator alive through both calls, even if onComplete
        // drops the owner's last reference to it.
        auto self = weak.lock();
        if (!self) return;
        if (self->onComplete) self->onComplete();
        self->navigationController->dismiss(true);
    };
    model->onResendCode = [weak](const std::string& number) {
        if (auto self = weak.lock()) self->showResendCode(number);
    };
    screen->viewModel = model;
    navigationController->pushViewController(screen, true);
}

void LoginCoordinator::showResendCode(const std::string& number) {
    auto overlay = ui::instantiate<ResendCodeViewController>();
    overlay->viewModel = std::make_shared<ResendCodeViewModel>(number);
    // Presented over the full screen rather than pushed, so the code entry screen stays visible
    // beneath and remains on the navigation stack.
    overlay->modalPresentationStyle = ModalPresentationStyle::overFullScreen;
    overlay->modalTransitionStyle = ModalTransitionStyle::crossDissolve;
    navigationController->present(overlay, true);
}

}  // namespace quorvo::login
