/*
 * Shows a sheet over a dimmed background from which the user can request the login code again or
 * cancel. loadView builds the views, viewDidLoad fills in the texts and listens to the view model,
 * and applyButtonState copies the model's title and enabled flag to the resend button. That copy
 * happens when the screen appears and again at each tick of the model's timer, which gives the
 * visible countdown.
 */
#include "LoginSupport.hpp"
#include "Placement.hpp"
#include "QuorvoLogin/ResendCodeViewController.hpp"

#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoManagers/PhoneAuthManager.hpp"
#include "QuorvoManagers/PhoneFormat.hpp"
#include "platform/core/Fatal.hpp"

namespace quorvo::login {

using namespace platform::ui;

ui::AnalyticsScreen ResendCodeViewController::analyticsScreen() const { return ui::AnalyticsScreen("screen_resend_sms"); }

void ResendCodeViewController::loadView() {
    auto root = std::make_shared<View>(Rect{0, 0, 375, 812});
    // A white sheet along the bottom at any screen size, with dark texts.
    auto sheet = detail::placeChild<View>(*root, {0, 572, 375, 240}, "ResendCodeSheet");
    // The sheet starts at 572 and is 240 high, so it ends at 812, the root's height. With a
    // flexible top margin the extra height goes above it: in a root 900 high it starts at 660.
    sheet->autoresizingMask = AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleTopMargin;
    sheet->setBackgroundColor(Color::white());
    auto label = detail::placeChild<Label>(*sheet, {24, 20, 327, 48}, "ResendCodeLabel");
    label->setNumberOfLines(0);
    label->setTextColor(Color::black());
    auto resend = detail::placeChild<Button>(*sheet, {24, 80, 327, 52}, "ResendCodeButton");
    auto cancel = detail::placeChild<Button>(*sheet, {24, 148, 327, 52}, "ResendCancelButton");
    const Color waiting(0x97 / 255.0, 0x97 / 255.0, 0x97 / 255.0);
    for (const auto& view : {std::static_pointer_cast<View>(label), std::static_pointer_cast<View>(resend),
                             std::static_pointer_cast<View>(cancel)}) {
        // The side margins stay at 24 and the width takes up the difference: 24 + 327 + 24 = 375.
        view->autoresizingMask = AutoresizingMask::flexibleWidth;
    }
    for (const auto& button : {resend, cancel}) {
        button->setTitleColor(Color::black(), ControlStates::normal);
        button->setTitleColor(waiting, ControlStates::disabled);
    }
    // These members are weak; the view tree owns the views, which is why later code locks them and
    // tests the result.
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
        label->setText(ui::localized("label.resend_code_to", {detail::numberIn(viewModel->userNumber, managers::PhoneNumberFormat::national)}));
    }
    std::weak_ptr<ResendCodeViewController> weak = weakAs<ResendCodeViewController>();
    // The model's timer keeps the model alive and can outlast this screen, so the callback holds
    // the controller weakly and does nothing once it is gone.
    viewModel->onUpdateSMSLabel = [weak] {
        auto self = weak.lock();
        if (!self) return;
        View::performWithoutAnimation([&] { self->applyButtonState(); });
        if (auto button = self->resendCodeButton.lock()) button->layoutIfNeeded();
    };
    // A timer may already be running from an earlier showing of the same model. Starting another
    // would replace the pointer to the first without invalidating it, and both would tick.
    if (viewModel->remainingSeconds() > 0 && !viewModel->smsTimer) viewModel->startTimer();
}

void ResendCodeViewController::viewWillAppear(bool animated) {
    BaseViewController::viewWillAppear(animated);
    applyButtonState();
}

// Takes both values from a single smsButtonState() call, so title and flag belong together. That
// call can also stop the model's timer.
void ResendCodeViewController::applyButtonState() {
    auto button = resendCodeButton.lock();
    if (!button || !viewModel) return;
    const auto state = viewModel->smsButtonState();
    button->setTitle(state.title);
    button->setEnabled(state.isEnabled);
}

void ResendCodeViewController::resendCodeTapped(Button& sender) {
    // Disabled before the request goes out, so a second tap can't send another one while the sheet
    // is closing.
    sender.setEnabled(false);
    // The sheet closes without waiting for the answer. The callback therefore owns the model,
    // which can still store the new wait or show the error after this controller is gone.
    auto model = viewModel;
    managers::PhoneAuthManager::shared()->resendCode(
        model->userNumber, [model](bool, managers::PhoneAuthManager::ErrorPointer error) { model->handleResendResult(error); });
    dismiss(true);
}

void ResendCodeViewController::cancelTapped() { dismiss(true); }

}  // namespace quorvo::login
