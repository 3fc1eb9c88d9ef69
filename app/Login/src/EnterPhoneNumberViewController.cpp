/*
 * Runs the phone number screen: country selector, number field, optional promotions opt-in and a
 * continue button that rides above the keyboard. The view model reports back through callbacks set
 * in viewDidLoad: a detected country reaches showCountry, an error reaches showError, and
 * onEnableButton unlocks the field. continueTapped locks the field and sends the typed characters
 * with the opt-in choice. Positions depend on each other in a fixed order, button, then rows, then
 * opt-in block, which placeContinueButton keeps. viewModel must be set before the view loads.
 */
#include "QuorvoLogin/EnterPhoneNumberViewController.hpp"

#include <algorithm>
#include <cmath>

#include "LoginSupport.hpp"
#include "Placement.hpp"
#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoLogin/CountryCodeTableViewCell.hpp"
#include "QuorvoManagers/AnalyticsManager.hpp"
#include "QuorvoManagers/CorvaneManager.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/foundation/StringExtensions.hpp"
#include "platform/uikit/BarButtonItem.hpp"
#include "platform/uikit/GestureRecognizer.hpp"
#include "platform/uikit/Keyboard.hpp"
#include "platform/uikit/NavigationController.hpp"

namespace quorvo::login {

using namespace platform::ui;

namespace {

constexpr double continueSide = 56;

// A name the assets lack still gives an Image, 24 by 24, so callers need no check.
Image asset(std::string_view name) { return Image::named(name).value_or(Image(std::string(name), {24, 24})); }

// The text after replacing `range` (UTF-16 units) by `replacement`.
std::string replaced(const std::string& text, TextRange range, const std::string& replacement) {
    // Turns a UTF-16 position into a byte position by reading each UTF-8 lead byte: a four-byte
    // character counts as two units, shorter ones as one. For a one-byte, a two-byte and a
    // four-byte character in a row, position 2 is byte 3 and position 4 is byte 7. A position
    // inside a surrogate pair moves past the whole character.
    auto byteOffset = [&](long units) {
        std::size_t i = 0;
        long seen = 0;
        while (i < text.size() && seen < units) {
            const auto byte = static_cast<unsigned char>(text[i]);
            const std::size_t width = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
            seen += width == 4 ? 2 : 1;
            i += width;
        }
        // A character cut short at the end would carry i past the text, and substr throws when it
        // starts beyond the size.
        return std::min(i, text.size());
    };
    const auto start = byteOffset(range.location);
    const auto end = byteOffset(range.location + range.length);
    return text.substr(0, start) + replacement + text.substr(end);
}

}  // namespace

// A missing flag, or one that is not a bool, counts as off.
bool EnterPhoneNumberViewController::showsSmsOptIn() {
    const auto& configs = managers::CorvaneManager::shared()->configs;
    const auto found = configs.find(smsOptInFlag);
    if (found == configs.end()) return false;
    const auto* flag = found->second.get_if<bool>();
    return flag && *flag;
}

// Builds the views for a 375 by 812 page with the opt-in block in place; viewDidLoad takes the
// block away when its flag is off.
void EnterPhoneNumberViewController::loadView() {
    auto root = std::make_shared<View>(Rect{0, 0, 375, 812});
    contentView = detail::placeChild<View>(*root, {0, 0, 375, 812}, "enterPhoneNumberContentView");
    contentView->autoresizingMask = AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight;
    titleLabel = detail::placeChild<Label>(*contentView, {24, 110, 327, 28}, "enterPhoneNumberTitleLabel");
    // Room for two lines: on a narrow screen the description wraps.
    auto description = detail::placeChild<Label>(*contentView, {24, 142, 327, 44}, "enterPhoneNumberDescLabel");
    description->setNumberOfLines(0);
    enterPhoneNumberDescLabel = description;
    phoneNumberView = detail::placeChild<View>(*contentView, {24, 196, 327, 56}, "enterPhoneNumberView");
    countryCodeView = detail::placeChild<View>(*phoneNumberView, {0, 0, 112, 56}, "enterPhoneNumberCountryCodeView");
    countryFlagImageView = detail::placeChild<ImageView>(*countryCodeView, {10, 16, 32, 24}, "enterPhoneNumberFlag");
    countryCodeLabel = detail::placeChild<Label>(*countryCodeView, {46, 14, 50, 28}, "enterPhoneNumberCountryCodeLabel");
    showMoreIconImageView = detail::placeChild<ImageView>(*countryCodeView, {98, 22, 10, 12}, "enterPhoneNumberShowMore");
    showMoreIconImageView->setImage(asset("icnShowMore"));
    inputTextField = PhoneFormatTextField::make({120, 0, 207, 56});
    inputTextField->setAccessibilityIdentifier("enterPhoneNumberTextField");
    phoneNumberView->addSubview(inputTextField);
    auto error = detail::placeChild<Label>(*contentView, {24, 260, 327, errorLineHeight}, "enterPhoneNumberErrorLabel");
    error->setNumberOfLines(0);
    errorLabel = error;
    auto optIn = detail::placeChild<View>(*contentView, {24, 690, 327, 108}, "enterPhoneNumberSmsOptIn");
    smsOptInContainerView = optIn;
    smsOptInButton = detail::placeChild<Button>(*optIn, {0, 0, 48, 48}, "enterPhoneNumberSmsOptInButton");
    smsOptInTitleLabel = detail::placeChild<Label>(*optIn, {56, 12, 271, 16}, "enterPhoneNumberSmsOptInTitle");
    smsOptInSubtitleLabel = detail::placeChild<Label>(*optIn, {56, 32, 271, 60}, "enterPhoneNumberSmsOptInSubtitle");
    auto height = optIn->heightAnchor().constraint(108);
    height->setActive(true);
    smsOptInContainerViewHeightConstraint = height;
    // The rows keep 24 points from both edges at any screen width, the
    // continue button 24 from the trailing one.
    for (View* view : {static_cast<View*>(titleLabel.get()), static_cast<View*>(description.get()),
                       static_cast<View*>(phoneNumberView.get()), static_cast<View*>(errorLabel.lock().get()),
                       static_cast<View*>(optIn.get())}) {
        view->autoresizingMask = AutoresizingMask::flexibleWidth;
    }
    inputTextField->autoresizingMask = AutoresizingMask::flexibleWidth;
    for (const auto& label : {smsOptInTitleLabel.lock(), smsOptInSubtitleLabel.lock()}) {
        label->autoresizingMask = AutoresizingMask::flexibleWidth;
    }
    auto button = RoundedContinueButton::make({295, 0, continueSide, continueSide});
    button->autoresizingMask = AutoresizingMask::flexibleLeftMargin;
    button->setAccessibilityIdentifier("enterPhoneNumberContinueButton");
    contentView->addSubview(button);
    continueButtonView = button;
    // safe area bottom = button bottom + constant
    auto bottom = root->safeAreaLayoutGuide().bottomAnchor().constraint(button->bottomAnchor(), bottomDistanceWithOptIn);
    bottom->setActive(true);
    continueStackViewBottomConstraint = bottom;
    // The members for these constraints are weak; retained_ keeps both alive for later setConstant
    // calls.
    retained_ = {height, bottom};
    setView(root);
}

void EnterPhoneNumberViewController::viewDidLoad() {
    if (!viewModel) platform::fatalError("EnterPhoneNumberViewController: the view model is not set");
    // The views and the view model keep the closures below; a strong capture would tie them and
    // the controller in a cycle.
    std::weak_ptr<EnterPhoneNumberViewController> weak = weakAs<EnterPhoneNumberViewController>();
    detail::observeKeyboard(weak.lock());
    view()->setBackgroundColor(Color::white());
    contentView->setBackgroundColor(Color::white());
    inputTextField->traits.keyboardType = KeyboardType::numberPad;
    inputTextField->textAlignment = TextAlignment::left;
    inputTextField->font = Font::systemFont(21, FontWeight::light);
    inputTextField->textColor = Color::black();  // typed digits read on the white screen
    inputTextField->delegate = weak;
    phoneNumberView->layer().setCornerRadius(6);
    countryCodeLabel->setFont(Font::systemFont(21, FontWeight::light));
    // Dark texts on the white page, whatever the app's appearance.
    countryCodeLabel->setTextColor(Color::black());
    if (auto label = enterPhoneNumberDescLabel.lock()) {
        label->setText(ui::localized("label.enter_phone_number_description"));
        label->setTextColor(Color::black());
    }
    titleLabel->setText(ui::localized("label.enter_mobile_number"));
    titleLabel->setTextColor(Color::black());
    titleLabel->setFont(Font::systemFont(20, FontWeight::light));
    if (auto box = smsOptInButton.lock()) {
        // The box starts with the selected picture, which is right only while smsOptIn starts as
        // true: smsPromotionButtonTapped picks the next picture from that flag.
        box->setImage(asset("icnCheckboxSelectedBlue"), ControlStates::normal);
        box->setImageEdgeInsets({12, 25, 13, 0});
        box->addTarget(
            [weak](Control& sender) {
                // The sender is the Button this target was added to, so the cast holds.
                if (auto self = weak.lock()) self->smsPromotionButtonTapped(static_cast<Button&>(sender));
            },
            ControlEvent::touchUpInside);
    }
    auto styleOptInLabel = [](const std::weak_ptr<Label>& weakLabel, const char* key, Color color) {
        if (auto label = weakLabel.lock()) {
            label->setText(ui::localized(key));
            label->setNumberOfLines(0);
            label->setFont(Font::systemFont(11, FontWeight::regular));
            label->setTextColor(color);
        }
    };
    styleOptInLabel(smsOptInTitleLabel, "text.promotions_settings_title", Color::black());
    styleOptInLabel(smsOptInSubtitleLabel, "text.promotions_description", Color(0x97 / 255.0, 0x97 / 255.0, 0x97 / 255.0));
    // Off means three changes together: no height, the smaller bottom distance and a hidden block.
    // restingBottomDistance reads the hidden state, so without it the next keyboard would bring
    // back the larger distance.
    if (!showsSmsOptIn()) {
        if (auto height = smsOptInContainerViewHeightConstraint.lock()) height->setConstant(0);
        if (auto bottom = continueStackViewBottomConstraint.lock()) bottom->setConstant(bottomDistance);
        if (auto optIn = smsOptInContainerView.lock()) optIn->setHidden(true);
    }
    if (auto label = errorLabel.lock()) {
        label->setHidden(true);
        label->setTextColor(detail::errorRed());
    }
    if (auto button = continueButtonView.lock()) {
        button->onPressed = [weak] {
            if (auto self = weak.lock()) self->continueTapped();
        };
    }
    countryCodeLabel->setText(std::string());
    viewModel->onGotUserCountry = [weak](const managers::Country& country) {
        if (auto self = weak.lock()) self->showCountry(country);
    };
    // Undoes the lock continueTapped puts on the field before sending.
    viewModel->onEnableButton = [weak] {
        if (auto self = weak.lock()) self->inputTextField->setUserInteractionEnabled(true);
    };
    viewModel->onError = [weak](const std::string& message) {
        if (auto self = weak.lock()) self->showError(message);
    };
    // Called after the callbacks are set and the label is cleared, so a country found during the
    // call itself is shown and not wiped.
    viewModel->detectUserCountry();
    countryCodeView->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer&) {
        if (auto self = weak.lock()) self->countryCodeTapped();
    }));
    countryCodeView->setUserInteractionEnabled(true);
    auto back = BarButtonItem::withImage(asset("BackButton"), BarButtonItemStyle::plain, [weak] {
        if (auto self = weak.lock()) self->pressedBack();
    });
    back->setAccessibilityIdentifier("enterPhoneNumberBackButton");
    navigationItem().setLeftBarButtonItem(back);
}

void EnterPhoneNumberViewController::showCountry(const managers::Country& country) {
    countryCodeLabel->setText(country.dialCode);
    countryFlagImageView->setImage(flagImage(country.code));
    inputTextField->countryCode = country.code;
    inputTextField->phoneNumberFormatter = std::make_shared<managers::AsYouTypeFormatter>(country.code);
    // Comes last: it needs the new country code and formatter to regroup digits typed under the
    // former country.
    inputTextField->reformat();
}

void EnterPhoneNumberViewController::viewWillAppear(bool animated) {
    BaseViewController::viewWillAppear(animated);
    statusBarStyle = StatusBarStyle::defaultStyle;
    // continueTapped locks the field before sending; without this line it could still be locked on
    // a return to the screen.
    inputTextField->setUserInteractionEnabled(true);
    detail::clearNavigationBar(*this);
    inputTextField->becomeFirstResponder();
}

void EnterPhoneNumberViewController::viewDidAppear(bool animated) {
    BaseViewController::viewDidAppear(animated);
    // Asks for the focus again, as the request in viewWillAppear can come before the field is in a
    // window.
    inputTextField->becomeFirstResponder();
    setNeedsStatusBarAppearanceUpdate();
}

void EnterPhoneNumberViewController::viewWillDisappear(bool animated) {
    BaseViewController::viewWillDisappear(animated);
    detail::restoreNavigationBar(*this);
    // continueTapped starts the loading state; leaving the screen ends it, so the button is ready
    // on return.
    if (auto button = continueButtonView.lock()) button->setLoading(false);
    if (auto label = errorLabel.lock()) label->setHidden(true);
}

void EnterPhoneNumberViewController::viewDidLayoutSubviews() { placeContinueButton(); }

// The button's frame from its bottom distance (the layout pass resolves only
// edges to the superview).
void EnterPhoneNumberViewController::placeContinueButton() {
    auto button = continueButtonView.lock();
    auto bottom = continueStackViewBottomConstraint.lock();
    if (button && bottom && view()) detail::placeAboveBottom(*button, *view(), bottom->constant());
    // The lift reads the button's new frame, and the opt-in block reads the error line's frame,
    // which the lift may have moved; another order would work from old positions.
    liftRowsAboveContinueButton();
    placeOptInUnderContinueButton();
}

// The opt-in block stands in the band the button's larger bottom distance
// leaves under it (the block's 108 points and 10): right under the button,
// above the keyboard when it shows, but never over the rows: where the
// keyboard leaves no room for them all, it stays under the error line and the
// keyboard covers its end. A place fixed in the content view put it past the
// bottom of the screen.
void EnterPhoneNumberViewController::placeOptInUnderContinueButton() {
    constexpr double gap = 8;
    auto button = continueButtonView.lock();
    auto error = errorLabel.lock();
    auto optIn = smsOptInContainerView.lock();
    if (!button || !error || !optIn || optIn->isHidden()) return;
    // With the button's bottom at 500 and the error line's at 280, the block starts at 500; with
    // them at 270 and 280, it starts at 288.
    auto frame = optIn->frame();
    // All three stand in the content view.
    frame.origin.y = std::max(button->frame().maxY(), error->frame().maxY() + gap);
    optIn->setFrame(frame);
}

// Moves the title, description, field and error line up together when the button would cover the
// number field. rowsLift_ is the lift now in the frames; adding it back gives the resting places,
// so repeated calls do not pile up.
void EnterPhoneNumberViewController::liftRowsAboveContinueButton() {
    constexpr double gap = 8;
    auto button = continueButtonView.lock();
    auto error = errorLabel.lock();
    auto description = enterPhoneNumberDescLabel.lock();
    if (!button || !error || !description || !view()) return;
    // The rows' places when not lifted, in the content view.
    const double titleTop = titleLabel->frame().minY() + rowsLift_;
    const double fieldTop = phoneNumberView->frame().minY() + rowsLift_;
    const double fieldBottom = phoneNumberView->frame().maxY() + rowsLift_;
    const double buttonTop = button->frame().minY();  // the button stands in the content view
    double lift = 0;
    // Take the field from 196 to 252, the title at 110 and a top safe area of 47. A button top of
    // 230 asks for 252 + 8 - 230 = 30 and gets it; 200 asks for 60 and gets the room of 110 - 47 -
    // 8 = 55. A button top at or above the field's top, or at least 8 points below its bottom,
    // gives no lift.
    if (buttonTop > fieldTop && buttonTop < fieldBottom + gap) {
        const double room = titleTop - view()->safeAreaInsets().top - gap;
        lift = std::clamp(fieldBottom + gap - buttonTop, 0.0, std::max(0.0, room));
    }
    if (lift == rowsLift_) return;
    for (View* row : {static_cast<View*>(titleLabel.get()), static_cast<View*>(description.get()),
                      static_cast<View*>(phoneNumberView.get()), static_cast<View*>(error.get())}) {
        auto frame = row->frame();
        // Only the difference moves: going from 0 to 30 shifts each row by -30, and going back to
        // 0 by +30.
        frame.origin.y += rowsLift_ - lift;
        row->setFrame(frame);
    }
    rowsLift_ = lift;
}

// The distance used without a keyboard; keyboardWillShow adds it on top of the keyboard, which
// keeps the band for the opt-in block.
double EnterPhoneNumberViewController::restingBottomDistance() const {
    auto optIn = smsOptInContainerView.lock();
    return optIn && !optIn->isHidden() ? bottomDistanceWithOptIn : bottomDistance;
}

void EnterPhoneNumberViewController::keyboardWillShow(const platform::Notification& notification) {
    const auto* frame = notification.userInfoValue<Rect>(Keyboard::frameEndKey);
    const auto* duration = notification.userInfoValue<double>(Keyboard::durationKey);
    if (!frame || !duration) return;
    if (auto bottom = continueStackViewBottomConstraint.lock()) {
        // The constant counts from the safe area, the keyboard from the screen's bottom, so the
        // safe area is taken off: 336 over 34 gives 302 plus the resting distance.
        bottom->setConstant(frame->size.height - view()->safeAreaInsets().bottom + restingBottomDistance());
    }
    // placeContinueButton sets frames directly, so it runs inside the animation for the button and
    // rows to move with the keyboard.
    View::animate(*duration, [this] { placeContinueButton(); view()->layoutIfNeeded(); });
}

void EnterPhoneNumberViewController::keyboardWillHide(const platform::Notification& notification) {
    const auto* duration = notification.userInfoValue<double>(Keyboard::durationKey);
    if (auto bottom = continueStackViewBottomConstraint.lock()) bottom->setConstant(restingBottomDistance());
    // A missing duration becomes 0, so the button still returns to its place, without a
    // transition.
    View::animate(duration ? *duration : 0, [this] { placeContinueButton(); view()->layoutIfNeeded(); });
}

// Queues the view changes on the main queue, so the model may report from another one. The field
// is unlocked separately, by onEnableButton.
void EnterPhoneNumberViewController::showError(const std::string& message) {
    std::weak_ptr<EnterPhoneNumberViewController> weak = weakAs<EnterPhoneNumberViewController>();
    platform::DispatchQueue::main().async([weak, message] {
        auto self = weak.lock();
        if (!self) return;
        self->showErrorLine(message);
        if (auto button = self->continueButtonView.lock()) button->setLoading(false);
    });
}

void EnterPhoneNumberViewController::showErrorLine(const std::string& message) {
    auto label = errorLabel.lock();
    if (!label) return;
    label->setText(message);
    // A reason longer than the row wraps, the line as tall as its text; the
    // opt-in block stays under it.
    auto frame = label->frame();
    // Measured from the text each time, so a short message after a long one brings the height back
    // to errorLineHeight.
    frame.size.height = std::max(errorLineHeight, std::ceil(label->sizeThatFits({frame.width(), 0}).height));
    label->setFrame(frame);
    label->setHidden(false);
    placeOptInUnderContinueButton();
}

// An empty field only shows the invalid number message; nothing is sent and the field stays open.
// Otherwise the queued block locks the field, drops the focus, sends the number and starts the
// loading state.
void EnterPhoneNumberViewController::continueTapped() {
    std::weak_ptr<EnterPhoneNumberViewController> weak = weakAs<EnterPhoneNumberViewController>();
    if (inputTextField->text().empty()) {
        platform::DispatchQueue::main().async([weak] {
            auto self = weak.lock();
            if (!self) return;
            self->showErrorLine(std::string(invalidNumberMessage));
        });
        return;
    }
    platform::DispatchQueue::main().async([weak] {
        auto self = weak.lock();
        if (!self) return;
        // A choice the screen does not show must not be sent as an opt-in.
        if (!showsSmsOptIn()) self->smsOptIn = false;
        self->inputTextField->setUserInteractionEnabled(false);
        self->inputTextField->resignFirstResponder();
        // The characters as typed, not the formatter's grouping of them.
        self->viewModel->sendCode(self->inputTextField->typedText(), self->smsOptIn);
        // showError queues its own block, so even an error raised inside sendCode ends the loading
        // after this line starts it.
        if (auto button = self->continueButtonView.lock()) button->setLoading(true);
    });
}

// Judges the text as it would be after the edit, so replacing three selected characters with three
// others passes even at maximumLength. The attempt hides the error line, even when the edit is
// refused.
bool EnterPhoneNumberViewController::shouldChangeCharacters(TextField& field, TextRange range,
                                                            const std::string& replacement) {
    if (auto label = errorLabel.lock()) label->setHidden(true);
    // Characters, not UTF-16 units: a digit of a script beyond the first
    // plane (Chakma, Osmanya, ...) is one key, as an ASCII one is.
    return platform::characterCount(replaced(field.text(), range, replacement)) <= maximumLength;
}

void EnterPhoneNumberViewController::smsPromotionButtonTapped(Button& sender) {
    // The flag still holds the old choice here: true means this tap deselects. Flipping it first
    // would swap the pictures.
    sender.setImage(asset(smsOptIn ? "icnCheckboxDeselectedBlue" : "icnCheckboxSelectedBlue"), ControlStates::normal);
    smsOptIn = !smsOptIn;
}

void EnterPhoneNumberViewController::pressedBack() {
    managers::AnalyticsManager::shared()->trackEvent(managers::AnalyticsEvent::enterPhoneBack);
    dismiss(true);
    // onBack is optional; the dismissal does not depend on it.
    if (viewModel->onBack) viewModel->onBack();
}

void EnterPhoneNumberViewController::countryCodeTapped() {
    managers::AnalyticsManager::shared()->trackEvent(managers::AnalyticsEvent::enterPhoneCountrySelector);
    if (viewModel->onChangeCountryCode) viewModel->onChangeCountryCode(viewModel->countries);
}

}  // namespace quorvo::login
