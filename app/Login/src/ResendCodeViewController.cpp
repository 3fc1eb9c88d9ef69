#include "Placement.hpp"
#include "QuorvoLogin/ResendCodeViewController.hpp"

#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoManagers/PhoneAuthManager.hpp"
#include "QuorvoManagers/PhoneFormat.hpp"
#include "platform/core/Fatal.hpp"

namespace quorvo::login {
namespace {

using namespace platform::ui;

// The number as the user reads it at home: national, else international,
// else as held.
std::string nationalForm(const std::string& number) {
    const auto& format = *managers::PhoneFormat::shared();
    const auto region = managers::PhoneFormat::defaultRegionCode();
    if (auto text = format.format(number, region, managers::PhoneNumberFormat::national)) return *text;
    if (auto text = format.format(number, region, managers::PhoneNumberFormat::international)) return *text;
    return number;
}

}  // namespace

ui::AnalyticsScreen ResendCodeViewController::analyticsScreen() const { return ui::AnalyticsScreen("screen_resend_sms"); }

void ResendCodeViewController::loadView() {
    auto root = std::make_shared<View>(Rect{0, 0, 375, 812});
    auto sheet = detail::placeChild<View>(*root, {0, 572, 375, 240}, "ResendCodeSheet");
    sheet->setBackgroundColor(Color::white());
    auto label = detail::placeChild<Label>(*sheet, {24, 24, 327, 40}, "ResendCodeLabel");
    label->setNumberOfLines(0);
    auto resend = detail::placeChild<Button>(*sheet, {24, 84, 327, 52}, "ResendCodeButton");
    auto cancel = detail::placeChild<Button>(*sheet, {24, 152, 327, 52}, "ResendCancelButton");
    resendCodeLabel = label;
    resendCodeButton = resend;
    cancelButton = cancel;
    std::weak_ptr<ResendCodeViewController> weak = weakAs<ResendCodeViewController>();
    resend->addTarget(
        [weak](Control& sender) {
            if (auto self = weak.lock()) self->resendCodeTapped(static_cast<Button&>(sender));
        },
        ControlEvent::touchUpInside);
    cancel->addTarget(
        [weak](Control&) {
            if (auto self = weak.lock()) self->cancelTapped();
        },
        ControlEvent::touchUpInside);
    setView(root);
}

void ResendCodeViewController::viewDidLoad() {
    if (!viewModel) platform::fatalError("ResendCodeViewController: the view model is not set");
    view()->setBackgroundColor(Color::black().withAlphaComponent(0.5));
    if (auto cancel = cancelButton.lock()) cancel->setTitle(ui::localized("label.cancel"));
    if (auto resend = resendCodeButton.lock()) resend->setTitle(ui::localized("label.resend_code_via_sms"));
    if (auto label = resendCodeLabel.lock()) {
        label->setText(ui::localized("label.resend_code_to", {nationalForm(viewModel->userNumber)}));
    }
    std::weak_ptr<ResendCodeViewController> weak = weakAs<ResendCodeViewController>();
    viewModel->onUpdateSMSLabel = [weak] {
        auto self = weak.lock();
        if (!self) return;
        View::performWithoutAnimation([&] { self->applyButtonState(); });
        if (auto button = self->resendCodeButton.lock()) button->layoutIfNeeded();
    };
    if (viewModel->remainingSeconds() > 0 && !viewModel->smsTimer) viewModel->startTimer();
}

void ResendCodeViewController::viewWillAppear(bool animated) {
    BaseViewController::viewWillAppear(animated);
    applyButtonState();
}

void ResendCodeViewController::applyButtonState() {
    auto button = resendCodeButton.lock();
    if (!button || !viewModel) return;
    const auto state = viewModel->smsButtonState();
    button->setTitle(state.title);
    button->setEnabled(state.isEnabled);
}

void ResendCodeViewController::resendCodeTapped(Button& sender) {
    sender.setEnabled(false);
    auto model = viewModel;
    managers::PhoneAuthManager::shared()->resendCode(
        model->userNumber, [model](bool, managers::PhoneAuthManager::ErrorPointer error) { model->handleResendResult(error); });
    dismiss(true);
}

void ResendCodeViewController::cancelTapped() { dismiss(true); }

}  // namespace quorvo::login
