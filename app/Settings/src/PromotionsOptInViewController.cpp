/*
 * Shows a switch for the SMS opt-in setting with a title beside it and a description below. The
 * three views are built on first use by their accessors, which also add them to the controller's
 * view, so laying out the screen is what creates them. The switch starts from the value in user
 * defaults; a change is written back under the same key, and then the analytics user attributes
 * are updated. The navigation bar is restyled when the screen is about to appear.
 */
#include "QuorvoSettings/PromotionsOptInViewController.hpp"

#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoManagers/AnalyticsManager.hpp"
#include "QuorvoManagers/SettingsManager.hpp"
#include "QuorvoUI/ColorHelpers.hpp"
#include "SettingsStyle.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/uikit/NavigationController.hpp"

namespace quorvo::settings {

using namespace platform::ui;

Switch& PromotionsOptInViewController::switchView() {
    if (!switch_) {
        switch_ = std::make_shared<Switch>();
        // Left on, the mask would produce constraints of its own that conflict with those from
        // layoutPromotionsScreen.
        switch_->setTranslatesAutoresizingMaskIntoConstraints(false);
        switch_->setAccessibilityIdentifier("PromotionsOptInSwitch");
        // The stored choice is restored before the handler is attached, so it cannot be taken for
        // a change by the user.
        switch_->setOn(platform::UserDefaults::standard()->boolValue(managers::SettingsManager::keySMSOptIn));
        switch_->onTintColor = ui::colorFromHex("35C759");
        // The controller owns the switch and the switch holds the handler, so a strong capture
        // would keep both alive for good.
        std::weak_ptr<PromotionsOptInViewController> weak = weakAs<PromotionsOptInViewController>();
        switch_->addTarget(
            [weak](Control& control) {
                // The handler is registered on this switch alone, which makes the downcast valid.
                if (auto self = weak.lock()) self->switchValueChanged(static_cast<Switch&>(control));
            },
            ControlEvent::valueChanged);
        // Has to be in the hierarchy before layoutPromotionsScreen activates constraints, since
        // both ends need a common ancestor.
        view()->addSubview(switch_);
    }
    return *switch_;
}

Label& PromotionsOptInViewController::optionLabel() {
    if (!option_) {
        option_ = std::make_shared<Label>();
        option_->setTranslatesAutoresizingMaskIntoConstraints(false);
        option_->setAccessibilityIdentifier("PromotionsOptInLabel");
        option_->setText(ui::localized("text.promotions_switch_title"));
        option_->setTextColor(Color::white());
        option_->setFont(Font::systemFont(17));
        // Zero means no line limit. A long translation wraps and moves the description down, as
        // that hangs from this label's bottom edge.
        option_->setNumberOfLines(0);
        view()->addSubview(option_);
    }
    return *option_;
}

Label& PromotionsOptInViewController::descriptionLabel() {
    if (!description_) {
        description_ = std::make_shared<Label>();
        description_->setTranslatesAutoresizingMaskIntoConstraints(false);
        description_->setAccessibilityIdentifier("PromotionsDescriptionLabel");
        description_->setText(ui::localized("text.promotions_description"));
        description_->setTextColor(Color::white());
        // Without the display font the system font of the same size serves.
        description_->setFont(Font::named("SFProDisplay-Regular", 15).value_or(Font::systemFont(15)));
        description_->setNumberOfLines(0);
        view()->addSubview(description_);
    }
    return *description_;
}

void PromotionsOptInViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    view()->setBackgroundColor(Color::black());
    layoutPromotionsScreen();
}

void PromotionsOptInViewController::layoutPromotionsScreen() {
    auto& root = *view();
    // Trailing constants are negative because they count inward from the right. On a view 375 wide
    // the switch ends at 359, the option label runs from 16 to 20 points before the switch, and
    // the description from 16 to 359.
    LayoutConstraint::activate({
        switchView().topAnchor().constraint(root.safeAreaLayoutGuide().topAnchor(), 50),
        switchView().trailingAnchor().constraint(root.trailingAnchor(), -16),
        optionLabel().leadingAnchor().constraint(root.leadingAnchor(), 16),
        optionLabel().trailingAnchor().constraint(switchView().leadingAnchor(), -20),
        optionLabel().centerYAnchor().constraint(switchView().centerYAnchor()),
        descriptionLabel().topAnchor().constraint(optionLabel().bottomAnchor(), 25),
        descriptionLabel().leadingAnchor().constraint(root.leadingAnchor(), 16),
        descriptionLabel().trailingAnchor().constraint(root.trailingAnchor(), -16),
    });
}

void PromotionsOptInViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // Without a navigation controller the bar styling is skipped, but the title view below is
    // still set.
    if (auto* navigation = navigationController()) {
        const auto& palette = detail::palette();
        navigation->setNavigationBarHidden(false, true);
        auto& bar = navigation->navigationBar();
        bar.barTintColor = palette.navigationBarColor;
        TextAttributes title;
        title.foregroundColor = palette.navigationBarTextColor;
        bar.titleTextAttributes = title;
        bar.largeTitleTextAttributes = title;
        // A half-point divider along the bar's lower edge: in a bar 44 high it starts at 43.5.
        auto line = std::make_shared<View>(Rect{0, bar.frame().size.height - 0.5, bar.frame().size.width, 0.5});
        line->setBackgroundColor(palette.navigationBarDividerColor);
        bar.addSubview(line);
        bar.setTintColor(Color::white());
    }
    auto title = std::make_shared<Label>();
    title->setBackgroundColor(Color::clear());
    title->setNumberOfLines(0);
    title->setFont(Font::systemFont(18, FontWeight::bold));
    title->textAlignment = TextAlignment::center;
    title->setTextColor(Color::white());
    title->setText(ui::localized("text.promotions_title"));
    navigationItem().setTitleView(title);
}

void PromotionsOptInViewController::switchValueChanged(Switch& control) {
    // Stored first, so code that reads the key during the attribute update finds the new choice.
    platform::UserDefaults::standard()->set(platform::PropertyList(control.isOn()), managers::SettingsManager::keySMSOptIn);
    managers::AnalyticsManager::shared()->updateUserAttributes();
}

}  // namespace quorvo::settings
