/*
 * Explains a permission before the system asks for it, with a picture of the coming alert and a
 * Continue button. The base class draws and fills the screen, and forContacts_ chooses the
 * wording. Pressing the picture or Continue leads to requestPermission, where the two subclasses
 * differ only in the permission they ask for. When the answer arrives, finish calls onContinue and
 * the flow moves on.
 */
#include "QuorvoOnboarding/OnboardingPermissionStepViewController.hpp"

#include "OnboardingScreenSupport.hpp"
#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoOnboarding/OnboardingPermissionAccess.hpp"
#include "platform/uikit/Font.hpp"

namespace quorvo::onboarding {

namespace pui = platform::ui;
using quorvo::ui::localized;

void OnboardingPermissionStepViewController::loadView() {
    auto root = std::make_shared<pui::View>(pui::Rect{0, 0, 375, 812});
    auto description = detail::place<pui::Label>(*root, {24, 120, 327, 120}, "OnboardingPermissionDescription");
    description->setNumberOfLines(0);
    auto dialog = detail::place<PermissionDialogView>(*root, {52, 280, 270, 140}, "OnboardingPermissionDialog");
    auto instructions = detail::place<pui::Label>(*root, {24, 440, 327, 60}, "OnboardingPermissionInstructions");
    instructions->setNumberOfLines(0);
    auto button = detail::place<quorvo::ui::ActionButton>(*root, {24, 700, 327, 56}, "OnboardingPermissionContinue");
    // Drawn for a 375 x 812 view: the texts and Continue follow the width at
    // their margins, the alert's picture stays centred, and Continue keeps
    // its distance to the bottom, where the view ends under the bar.
    for (pui::View* wide : {static_cast<pui::View*>(description.get()), static_cast<pui::View*>(instructions.get())}) {
        wide->autoresizingMask = pui::AutoresizingMask::flexibleWidth;
    }
    // Flexible margins on both sides share out extra width, so the picture keeps its 270 points
    // and stays in the middle.
    dialog->autoresizingMask = pui::AutoresizingMask::flexibleLeftMargin | pui::AutoresizingMask::flexibleRightMargin;
    // The flexible top margin holds the 812 - 756 = 56 points below the button. In a view 900 high
    // its top moves from 700 to 788, and at a width of 414 it grows from 327 to 366.
    button->autoresizingMask = pui::AutoresizingMask::flexibleWidth | pui::AutoresizingMask::flexibleTopMargin;
    descriptionLabel = description;
    permissionDialog = dialog;
    instructionsLabel = instructions;
    continueButton = button;
    setView(root);
}

void OnboardingPermissionStepViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    const auto& palette = detail::palette();
    view()->setBackgroundColor(palette.backgroundColor);
    detail::styleNavigationBar(*this);
    const auto app = quorvo::ui::appShortName();
    setTitle(localized(forContacts_ ? "label.contacts" : "label.push_notifications"));
    if (auto label = descriptionLabel.lock()) {
        label->setText(localized(forContacts_ ? "text.permission_contacts" : "text.permission_push", {app}));
        label->setFont(pui::Font::preferredFont(pui::TextStyle::title3));
        label->setTextColor(palette.textColor);
    }
    if (auto label = instructionsLabel.lock()) {
        // The name of the alert's button is localized first and then inserted into the sentence:
        // "label.ok" for contacts, "label.allow" for notifications.
        label->setText(localized("text.permission_instructions", {localized(forContacts_ ? "label.ok" : "label.allow")}));
        label->setFont(pui::Font::preferredFont(pui::TextStyle::callout));
        label->setTextColor(palette.textColor);
    }
    // Both handlers belong to views inside this controller's own tree, so they hold it weakly to
    // avoid a cycle.
    std::weak_ptr<OnboardingPermissionStepViewController> weak = weakAs<OnboardingPermissionStepViewController>();
    if (auto dialog = permissionDialog.lock()) {
        dialog->configure(forContacts_);
        dialog->onPressed = [weak] {
            if (auto self = weak.lock()) self->requestPermission();
        };
    }
    if (auto button = continueButton.lock()) {
        button->label->setText(localized("label.continue"));
        button->onPressed = [weak] {
            if (auto self = weak.lock()) self->requestPermission();
        };
    }
}

pui::StatusBarStyle OnboardingPermissionStepViewController::preferredStatusBarStyle() const {
    return detail::palette().altStatusBarStyle;
}

// Shows that an answer is awaited by dimming and disabling Continue. Nothing in this class turns
// it back on, since the answer leads straight to onContinue.
void OnboardingPermissionStepViewController::beginWaiting() {
    if (auto button = continueButton.lock()) {
        button->isEnabled = false;
        button->setAlpha(0.5);
    }
}

// Takes the weak pointer because the answer may come after the screen is gone, in which case
// nothing is called. The locked pointer keeps the controller alive while onContinue runs, even if
// that removes the screen. The answer itself isn't passed on, so the flow continues whether the
// permission was given or refused.
void OnboardingPermissionStepViewController::finish(const std::weak_ptr<OnboardingPermissionStepViewController>& weak) {
    auto self = weak.lock();
    if (self && self->onContinue) self->onContinue();
}

void OnboardingPushPermissionViewController::requestPermission() {
    // The waiting state is set before the request, so an answer that comes back at once still
    // finds the steps in order.
    beginWaiting();
    std::weak_ptr<OnboardingPermissionStepViewController> weak = weakAs<OnboardingPermissionStepViewController>();
    OnboardingPermissionAccess::current().requestNotifications([weak] { finish(weak); });
}

void OnboardingContactsPermissionViewController::requestPermission() {
    beginWaiting();
    std::weak_ptr<OnboardingPermissionStepViewController> weak = weakAs<OnboardingPermissionStepViewController>();
    OnboardingPermissionAccess::current().requestContacts([weak] { finish(weak); });
}

}  // namespace quorvo::onboarding
