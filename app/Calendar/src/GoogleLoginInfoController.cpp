/*
 * Shows an introductory screen with a title, a description and a continue button, and hands a
 * press on to onContinue. loadView builds the views and their constraints, and viewDidLoad then
 * fills in the texts, colours and the button's handler. The button's height is worked out again as
 * the view is laid out, through a constraint kept from loadView. The navigation bar is hidden
 * while the screen is showing.
 */
#include "QuorvoCalendar/GoogleLoginInfoController.hpp"

#include "Placement.hpp"
#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoManagers/AnalyticsManager.hpp"
#include "QuorvoUI/PaletteManager.hpp"
#include "platform/uikit/LayoutConstraint.hpp"
#include "platform/uikit/NavigationController.hpp"

namespace quorvo::calendar {

using namespace platform::ui;

namespace {
/// The continue button's side margins, and its height for a title of the
/// default text size.
constexpr double continueMargin = 24;
constexpr double continueHeight = 56;
}  // namespace

ui::AnalyticsScreen GoogleLoginInfoController::analyticsScreen() const {
    return ui::AnalyticsScreen(managers::rawValue(managers::AnalyticsScreen::screenCalendarLogin));
}

void GoogleLoginInfoController::loadView() {
    // The storyboard's layout: title and description above, the button low.
    auto root = std::make_shared<View>(Rect{0, 0, 375, 812});
    auto title = detail::place<Label>(*root, "CalendarInfoTitleLabel");
    // Zero means no limit on lines. The description's top hangs on the title's bottom, so a longer
    // title pushes it down.
    title->setNumberOfLines(0);
    title->textAlignment = TextAlignment::center;
    auto description = detail::place<Label>(*root, "CalendarInfoDescriptionLabel");
    description->setNumberOfLines(0);
    description->textAlignment = TextAlignment::center;
    auto button = detail::place<ui::ActionButton>(*root, continueIdentifier);
    auto& safe = root->safeAreaLayoutGuide();
    // Held in a member so that viewWillLayoutSubviews can change its constant later.
    continueHeight_ = button->heightAnchor().constraint(continueHeight);
    // The views are already in root at this point, which constraints between them need. Trailing
    // and bottom offsets are negative because they point inwards: at a width of 375 the button
    // runs from 24 to 351.
    LayoutConstraint::activate({
        title->topAnchor().constraint(safe.topAnchor(), 120),
        title->leadingAnchor().constraint(root->leadingAnchor(), 32),
        title->trailingAnchor().constraint(root->trailingAnchor(), -32),
        description->topAnchor().constraint(title->bottomAnchor(), 24),
        description->leadingAnchor().constraint(root->leadingAnchor(), 32),
        description->trailingAnchor().constraint(root->trailingAnchor(), -32),
        button->bottomAnchor().constraint(safe.bottomAnchor(), -40),
        button->leadingAnchor().constraint(root->leadingAnchor(), continueMargin),
        button->trailingAnchor().constraint(root->trailingAnchor(), -continueMargin),
        continueHeight_,
    });
    // These members are weak and get locked before use; the view tree under root is what keeps the
    // views alive.
    titleLabel = title;
    descriptionLabel = description;
    continueButtonView = button;
    setView(root);
}

// Runs before the subviews are laid out, so the new height counts in the same pass. At a width of
// 375 the button is measured for 375 - 2 * 24 = 327 points, with 56 as its base height.
void GoogleLoginInfoController::viewWillLayoutSubviews() {
    BaseViewController::viewWillLayoutSubviews();
    auto button = continueButtonView.lock();
    if (!button || !continueHeight_) return;
    continueHeight_->setConstant(button->heightFitting(view()->bounds().width() - 2 * continueMargin, continueHeight));
}

void GoogleLoginInfoController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    // Sent once when the view loads, not on every appearance.
    managers::AnalyticsManager::shared()->trackEvent(managers::AnalyticsEvent::googleLogin);
    const auto palette = ui::PaletteManager::current();
    view()->setBackgroundColor(palette.backgroundColor);
    // The storyboard's texts are in the palette's text colour (its default
    // label colour follows the appearance).
    if (auto title = titleLabel.lock()) {
        title->setText(ui::localized("label.record_zoom_meetings"));
        title->setTextColor(palette.textColor);
    }
    if (auto description = descriptionLabel.lock()) {
        description->setText(ui::localized("label.record_zoom_description"));
        description->setTextColor(palette.textColor);
    }
    auto button = continueButtonView.lock();
    if (!button) return;
    button->layer().setCornerRadius(10);
    button->view->setBackgroundColor(palette.buttonBackgroundColor);
    button->label->setTextColor(palette.buttonTextColor);
    button->syncIndicator->setTintColor(palette.buttonTextColor);
    button->label->setText(ui::localized("label.continue"));
    // The controller owns its view and so the button; a strong pointer in the handler would close
    // a cycle and keep both alive. onContinue is read at the press, so it may be set after the
    // view has loaded.
    std::weak_ptr<GoogleLoginInfoController> weak = weakAs<GoogleLoginInfoController>();
    button->onPressed = [weak] {
        auto self = weak.lock();
        if (self && self->onContinue) self->onContinue();
    };
}

void GoogleLoginInfoController::viewWillAppear(bool animated) {
    BaseViewController::viewWillAppear(animated);
    if (auto* navigation = navigationController()) navigation->setNavigationBarHidden(true, animated);
}

// Undoes what viewWillAppear did, so the next screen in the navigation controller gets its bar
// back. Passing animated on lets the bar move along with the transition.
void GoogleLoginInfoController::viewWillDisappear(bool animated) {
    BaseViewController::viewWillDisappear(animated);
    if (auto* navigation = navigationController()) navigation->setNavigationBarHidden(false, animated);
}

}  // namespace quorvo::calendar
