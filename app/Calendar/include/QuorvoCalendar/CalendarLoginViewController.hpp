#pragma once
// The calendar sign-in screen, built in code: the calendar image, a
// description and the provider's sign-in button with its icon. The button
// runs the view model's `onContinue`; a failed sign-in shows its error in a
// banner, except a cancelled one (code -5), and the screen stays for
// another attempt. `viewModel` is set before the view loads. Main thread
// only.
#include <memory>

#include "QuorvoCalendar/GoogleInfoViewModel.hpp"
#include "QuorvoUI/BaseViewController.hpp"
#include "platform/uikit/Button.hpp"
#include "platform/uikit/ImageView.hpp"
#include "platform/uikit/Label.hpp"

namespace quorvo::calendar {

class CalendarLoginViewController : public ui::BaseViewController {
public:
    static constexpr const char* loginIdentifier = "CalendarLoginButton";
    /// The provider's "cancelled" sign-in error code.
    static constexpr long cancelledCode = -5;

    std::shared_ptr<GoogleInfoViewModel> viewModel;

    /// Made (and added to the root view) on first use.
    platform::ui::ImageView& calendarImageView();
    platform::ui::Label& descriptionLabel();
    platform::ui::Button& loginButton();
    platform::ui::ImageView& googleIcon();

    void viewDidLoad() override;
    void loginTapped();

private:
    std::shared_ptr<platform::ui::ImageView> calendarImageView_;
    std::shared_ptr<platform::ui::Label> descriptionLabel_;
    std::shared_ptr<platform::ui::Button> loginButton_;
    std::shared_ptr<platform::ui::ImageView> googleIcon_;
};

}  // namespace quorvo::calendar
