#pragma once
// The resend overlay over the code screen: a dimmed screen with the button
// that sends the code again (its title counts the wait down, see
// ResendCodeViewModel), a cancel button and a line naming the number in its
// national form. A resend closes the overlay at once; its answer reaches the
// model (a failure shows in the top banner). Analytics screen
// "screen_resend_sms". Made from its storyboard (`registerLoginInterfaceFiles`)
// with `ui::instantiate<ResendCodeViewController>()`; the model is set before
// the view loads.
//
// Identifiers: "ResendCodeButton", "ResendCancelButton", "ResendCodeLabel".
#include <memory>

#include "QuorvoLogin/ResendCodeViewModel.hpp"
#include "QuorvoUI/BaseViewController.hpp"
#include "platform/concurrency/Timer.hpp"
#include "platform/uikit/Button.hpp"
#include "platform/uikit/Label.hpp"

namespace quorvo::login {

class ResendCodeViewController : public ui::BaseViewController {
public:
    std::weak_ptr<platform::ui::Button> resendCodeButton;
    std::weak_ptr<platform::ui::Button> cancelButton;
    std::weak_ptr<platform::ui::Label> resendCodeLabel;
    std::shared_ptr<ResendCodeViewModel> viewModel;
    /// Unused: the running timer lives in the model.
    std::shared_ptr<platform::Timer> smsTimer;

    ui::AnalyticsScreen analyticsScreen() const override;
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void resendCodeTapped(platform::ui::Button& sender);
    void cancelTapped();

private:
    void applyButtonState();
};

}  // namespace quorvo::login
