/*
 * Shows the account's email address in a text field and sends an edited one to the account
 * service. The view tree is built in code first, then filled and coloured from the palette once it
 * has loaded. The return key and the save button both lead to saveEmail, which trims and checks
 * the text, locks the controls during the request, and then either reports the new address and
 * leaves or unlocks the controls for another try. The screen leaves through finished, which calls
 * the owner's callback before it pops itself. Callbacks handed to longer-lived objects hold the
 * screen weakly, so a running request doesn't keep it alive.
 */
#include "QuorvoSettings/SettingsEmailViewController.hpp"

#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoSDK/AccountInfoObject.hpp"
#include "QuorvoSDK/AccountManager.hpp"
#include "QuorvoSDK/AccountService.hpp"
#include "QuorvoSDK/QuorvoSDK.hpp"
#include "QuorvoUI/AlertManager.hpp"
#include "SettingsStyle.hpp"
#include "platform/foundation/CharacterSet.hpp"
#include "platform/foundation/StringExtensions.hpp"
#include "platform/uikit/Keyboard.hpp"
#include "platform/uikit/NavigationController.hpp"
#include "platform/uikit/Screen.hpp"

namespace quorvo::settings {

using namespace platform::ui;

StatusBarStyle SettingsEmailViewController::preferredStatusBarStyle() const { return detail::palette().altStatusBarStyle; }

SettingsEmailViewController::~SettingsEmailViewController() {
    // The observer is registered in viewDidLoad, so a screen whose view was never loaded has
    // nothing to remove.
    if (keyboardObserver_) platform::NotificationCenter::defaultCenter()->removeObserver(keyboardObserver_);
}

void SettingsEmailViewController::loadView() {
    auto root = std::make_shared<View>(Screen::bounds());
    // The content is drawn for a screen 375 points wide and follows the
    // screen's width: the texts and the field keep their margins, the
    // envelope and the spinner stay centred.
    container_ = std::make_shared<View>(Rect{0, 0, 375, root->bounds().size.height});
    // The four constraints activated at the end size the container, so its frame must not be
    // turned into constraints that would conflict with them. Its children still use frames and
    // autoresizing masks.
    container_->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(container_);
    envelopeContainer = std::make_shared<View>(Rect{137, 40, 100, 80});
    envelopeContainer->setAccessibilityIdentifier("SettingsEmailEnvelope");
    envelopeImageView = std::make_shared<ImageView>();
    envelopeImageView->setFrame({10, 0, 80, 80});
    envelopeContainer->addSubview(envelopeImageView);
    helloLabel = std::make_shared<Label>();
    helloLabel->setFrame({24, 136, 327, 30});
    details = std::make_shared<Label>();
    details->setFrame({24, 172, 327, 72});
    details->setNumberOfLines(0);
    textfieldBackground = std::make_shared<View>(Rect{24, 260, 327, 50});
    // The field is inset by 12 points on both sides of its background: 12 + 303 + 12 = 327. Its
    // flexible width keeps these insets when the background widens.
    textfield = std::make_shared<TextField>(Rect{12, 0, 303, 50});
    textfieldBackground->addSubview(textfield);
    syncIndicator = std::make_shared<ui::SyncIndicatorView>(Rect{174, 326, 26, 26});
    for (const auto& child : {envelopeContainer, std::shared_ptr<View>(helloLabel), std::shared_ptr<View>(details),
                              textfieldBackground, std::shared_ptr<View>(syncIndicator)}) {
        container_->addSubview(child);
    }
    // With a fixed width and both side margins flexible, extra width is shared between the two
    // sides. On a 415-point screen the 40 extra points move the envelope about 20 to the right.
    constexpr unsigned centred = AutoresizingMask::flexibleLeftMargin | AutoresizingMask::flexibleRightMargin;
    envelopeContainer->autoresizingMask = centred;
    syncIndicator->autoresizingMask = centred;
    for (View* wide : {static_cast<View*>(helloLabel.get()), static_cast<View*>(details.get()), textfieldBackground.get(),
                       static_cast<View*>(textfield.get())}) {
        wide->autoresizingMask = AutoresizingMask::flexibleWidth;
    }
    // The height has a constraint of its own, kept in a member, because keyboardWillShow changes
    // its constant later.
    constraintContainerHeight = container_->heightAnchor().constraint(root->bounds().size.height);
    LayoutConstraint::activate({container_->topAnchor().constraint(root->topAnchor()),
                                container_->leadingAnchor().constraint(root->leadingAnchor()),
                                container_->trailingAnchor().constraint(root->trailingAnchor()),
                                constraintContainerHeight});
    setView(root);
}

void SettingsEmailViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    const auto& palette = detail::palette();
    view()->setBackgroundColor(palette.backgroundColor);
    detail::applyNavigationBarColors(*this);
    setTitle(ui::localized("label.email"));
    // Template rendering draws the image in the view's tint colour, which is what makes the icon
    // follow the palette. If the image is missing, the view stays empty.
    if (auto envelope = Image::named("Icon.Envelope")) {
        envelopeImageView->setImage(envelope->withRenderingMode(ImageRenderingMode::alwaysTemplate));
    }
    envelopeImageView->setTintColor(palette.iconColor);
    textfieldBackground->layer().setCornerRadius(10);
    textfieldBackground->setClipsToBounds(false);
    textfieldBackground->setBackgroundColor(palette.textboxBackgroundColor);
    // As the field's delegate the screen receives the return key in textFieldShouldReturn.
    textfield->delegate = weakAs<SettingsEmailViewController>();
    textfield->traits.keyboardAppearance = palette.keyboardAppearance;
    const auto info = sdk::AccountManager::shared()->info;
    // Without account info or a stored address the field starts empty and shows its placeholder.
    textfield->setText(info && info->email ? *info->email : std::string());
    textfield->textColor = palette.textColor;
    TextAttributes placeholder;
    placeholder.foregroundColor = palette.textColor.withAlphaComponent(0.4);
    textfield->setAttributedPlaceholder(AttributedString(ui::localized("text.email_optional"), placeholder));
    syncIndicator->setTintColor(palette.iconColor);
    saveButton = BarButtonItem::withTitle(ui::localized("label.save"), BarButtonItemStyle::plain,
                                          detail::weakly(*this, &SettingsEmailViewController::pressedSave));
    saveButton->setTintColor(palette.navigationBarTextColor);
    saveButton->setAccessibilityIdentifier("SettingsEmailSaveButton");
    navigationItem().setRightBarButtonItem(saveButton);
    details->setText(ui::localize("label.email_collect_text", ui::appShortName()));
    details->setTextColor(palette.textColor);
    details->setFont(Font::preferredFont(TextStyle::title3));
    helloLabel->setTextColor(palette.iconColor);
    helloLabel->setText(ui::localized("hello"));
    std::weak_ptr<SettingsEmailViewController> weak = weakAs<SettingsEmailViewController>();
    // The notification centre holds this callback. A strong capture would keep the screen alive,
    // and the destructor that removes the observer would never run.
    keyboardObserver_ = platform::NotificationCenter::defaultCenter()->addObserver(
        Keyboard::willShowNotification, nullptr, [weak](const platform::Notification& notification) {
            if (auto self = weak.lock()) self->keyboardWillShow(notification);
        });
    view()->setAccessibilityIdentifier("SettingsEmailViewController");
    textfield->setAccessibilityIdentifier("SettingsEmailInput");
}

void SettingsEmailViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // Hiding the envelope doesn't move the labels or the field, whose frames are fixed from the
    // top; its place just stays blank.
    if (view()->bounds().size.height < shortScreenHeight) envelopeContainer->setHidden(true);
    textfield->becomeFirstResponder();
}

void SettingsEmailViewController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    // A pushed view joins the window after it will appear: take the focus now.
    if (!textfield->isFirstResponder()) textfield->becomeFirstResponder();
}

void SettingsEmailViewController::keyboardWillShow(const platform::Notification& notification) {
    // Without an end frame there is nothing to calculate with, so the container keeps its height.
    const auto* frame = notification.userInfoValue<Rect>(Keyboard::frameEndKey);
    if (!frame) return;
    // The height is taken from the whole view and not from the constant's present value, so
    // repeated notifications don't shrink the container further. A view 812 high with a keyboard
    // of 336 gives 476 each time.
    constraintContainerHeight->setConstant(view()->bounds().size.height - frame->size.height);
    // The new height is laid out at once and outside animations, so the content doesn't slide
    // along with the keyboard.
    View::performWithoutAnimation([this] { view()->layoutIfNeeded(); });
}

bool SettingsEmailViewController::textFieldShouldReturn(TextField& field) {
    field.resignFirstResponder();
    saveEmail();
    // The key press has been dealt with here, so the field is told not to carry out its own return
    // handling.
    return false;
}

void SettingsEmailViewController::pressedSave() { saveEmail(); }

void SettingsEmailViewController::saveEmail() {
    const auto text = platform::trimmingCharacters(textfield->text(), platform::CharacterSet::whitespacesAndNewlines());
    // The trimmed text goes back into the field because finishEmailEntry reads the address from
    // there.
    textfield->setText(text);
    // An empty entry, or one of blanks only, leaves the screen without a request and without
    // calling onEmailChanged.
    if (text.empty()) return finished();
    if (!sdk::AccountService::isValidEmail(text)) {
        ui::AlertManager::shared().showBanner(ui::localized("text.invalid_email"));
        return;
    }
    // From here until an outcome arrives the field and the button are disabled, so the text stays
    // as it was sent and the controls can't start a second save.
    syncIndicator->startAnimating();
    textfield->resignFirstResponder();
    textfield->setEnabled(false);
    saveButton->setEnabled(false);
    std::weak_ptr<SettingsEmailViewController> weak = weakAs<SettingsEmailViewController>();
    // The first callback completes the entry. The other three unlock the controls, with the
    // invalid-address banner, with no message, or with a timeout or error banner. If the screen
    // has gone by then, they do nothing and show no banner.
    sdk::QuorvoSDK::shared()->account->updateEmail(
        text,
        [weak] {
            if (auto self = weak.lock()) self->finishEmailEntry();
        },
        [weak] {
            auto self = weak.lock();
            if (!self) return;
            self->enableEditing();
            ui::AlertManager::shared().showBanner(ui::localized("text.invalid_email"));
        },
        [weak] {
            if (auto self = weak.lock()) self->enableEditing();
        },
        [weak](const platform::Error& error, bool timedOut) {
            auto self = weak.lock();
            if (!self) return;
            self->enableEditing();
            if (timedOut) {
                ui::AlertManager::shared().showTimeoutBanner();
            } else {
                ui::AlertManager::shared().showBanner(error.localizedDescription());
            }
        });
}

void SettingsEmailViewController::enableEditing() {
    syncIndicator->stopAnimating();
    // The field has to be enabled before it is asked to take the focus, since a disabled field
    // refuses it.
    textfield->setEnabled(true);
    // The keyboard comes back for the user to correct the address.
    textfield->becomeFirstResponder();
    saveButton->setEnabled(true);
}

void SettingsEmailViewController::finishEmailEntry() {
    syncIndicator->stopAnimating();
    // The field was disabled during the request and so still holds the address that was sent. The
    // owner hears of the change before onFinished runs.
    if (onEmailChanged) onEmailChanged(textfield->text());
    finished();
}

void SettingsEmailViewController::finished() {
    if (onFinished) onFinished();
    // When dismissOnFinished is off, the screen stays where it is and moving on is left to the
    // onFinished callback.
    if (!dismissOnFinished) return;
    if (auto* navigation = navigationController()) navigation->popViewController(true);
}

}  // namespace quorvo::settings
