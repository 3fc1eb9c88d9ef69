#pragma once
// The phone-number screen, root of the login flow: the country selector
// (flag and dial code; a tap opens the picker through the model), the
// number field (at most 20 characters, formatting included), the optional
// promotional-SMS checkbox (shown only when the remote flag
// "show_sms_opt_in_option" is true; otherwise the stored opt-in is false),
// the error line and the round continue button. Continue with an empty
// field shows "Invalid phone number"; otherwise it locks the field, starts
// the button's loading state and asks the model to send the code. The
// continue button keeps 10 points (118 with the opt-in block) above the
// keyboard or the bottom; where it would then cover the number field (a
// low screen with the keyboard up), the rows above it move up, as far as
// the navigation bar allows, until the field ends above the button. Made
// from its storyboard
// (`registerLoginInterfaceFiles`); the model is set before the view loads.
//
// Identifiers: "enterPhoneNumberContinueButton", "enterPhoneNumberTextField",
// "enterPhoneNumberErrorLabel", "enterPhoneNumberCountryCodeView",
// "enterPhoneNumberCountryCodeLabel", "enterPhoneNumberSmsOptInButton",
// "enterPhoneNumberBackButton".
#include <memory>
#include <vector>

#include "QuorvoLogin/EnterPhoneNumberViewModel.hpp"
#include "QuorvoLogin/PhoneFormatTextField.hpp"
#include "QuorvoLogin/RoundedContinueButton.hpp"
#include "QuorvoUI/BaseViewController.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/uikit/Button.hpp"
#include "platform/uikit/ImageView.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/LayoutConstraint.hpp"

namespace quorvo::login {

class EnterPhoneNumberViewController : public ui::BaseViewController, public platform::ui::TextFieldDelegate {
public:
    static constexpr std::string_view invalidNumberMessage = "Invalid phone number";
    static constexpr std::string_view smsOptInFlag = "show_sms_opt_in_option";
    static constexpr std::size_t maximumLength = 20;
    static constexpr double bottomDistance = 10;
    static constexpr double bottomDistanceWithOptIn = 118;

    std::shared_ptr<platform::ui::Label> titleLabel;
    std::shared_ptr<PhoneFormatTextField> inputTextField;
    std::shared_ptr<platform::ui::View> contentView;
    std::shared_ptr<platform::ui::Label> countryCodeLabel;
    std::shared_ptr<platform::ui::ImageView> countryFlagImageView;
    std::shared_ptr<platform::ui::ImageView> showMoreIconImageView;
    std::shared_ptr<platform::ui::View> countryCodeView;
    std::shared_ptr<platform::ui::View> phoneNumberView;
    std::weak_ptr<RoundedContinueButton> continueButtonView;
    std::weak_ptr<platform::ui::Label> errorLabel;
    std::weak_ptr<platform::ui::LayoutConstraint> continueStackViewBottomConstraint;
    std::weak_ptr<platform::ui::Label> enterPhoneNumberDescLabel;
    std::weak_ptr<platform::ui::Button> smsOptInButton;
    std::weak_ptr<platform::ui::Label> smsOptInTitleLabel;
    std::weak_ptr<platform::ui::Label> smsOptInSubtitleLabel;
    std::weak_ptr<platform::ui::View> smsOptInContainerView;
    std::weak_ptr<platform::ui::LayoutConstraint> smsOptInContainerViewHeightConstraint;
    bool smsOptIn = true;
    std::shared_ptr<EnterPhoneNumberViewModel> viewModel;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

    void pressedBack();
    void countryCodeTapped();
    void smsPromotionButtonTapped(platform::ui::Button& sender);
    void keyboardWillShow(const platform::Notification& notification);
    void keyboardWillHide(const platform::Notification& notification);
    void continueTapped();
    bool shouldChangeCharacters(platform::ui::TextField& field, platform::ui::TextRange range,
                                const std::string& replacement) override;

    /// Whether the remote configuration turns the opt-in block on.
    static bool showsSmsOptIn();

private:
    void showCountry(const managers::Country& country);
    void showError(const std::string& message);
    /// Shows `message` on the error line, which grows to the lines it takes.
    void showErrorLine(const std::string& message);
    static constexpr double errorLineHeight = 20;
    void placeContinueButton();
    /// Places the shown opt-in block under the continue button.
    void placeOptInUnderContinueButton();
    /// Moves the rows up so that the number field ends above the continue
    /// button, when the button covers its lower part (back down otherwise).
    void liftRowsAboveContinueButton();
    double restingBottomDistance() const;
    /// How far the rows stand above their place.
    double rowsLift_ = 0;
    // The storyboard's constraints, held as its hierarchy would.
    std::vector<std::shared_ptr<platform::ui::LayoutConstraint>> retained_;
};

}  // namespace quorvo::login
