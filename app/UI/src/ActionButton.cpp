/*
 * Builds two pressable controls from interface files and switches their look as their state
 * changes. Both constructors end in a setup that loads the hosted content first, checks the
 * outlets and only then styles them, so the other methods can rely on those views. The action
 * button swaps its title for a spinner while loading, on the caller's stack. The selectable one
 * changes its look and flag in a block queued on the main queue, so its state follows a call with
 * a delay.
 */
#include "QuorvoUI/ActionButton.hpp"

#include <algorithm>

#include "KitPalette.hpp"
#include "QuorvoUI/HostedControl.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/uikit/Font.hpp"
#include "platform/uikit/Image.hpp"

namespace quorvo::ui {

using namespace platform::ui;

ActionButton::ActionButton() : ActionButton(Rect{}) {}

ActionButton::ActionButton(Rect frame) : PressableView(frame, {.scale = 0.97, .haptic = true}) { setup(); }

void ActionButton::setup() {
    view = loadHostedContent(*this, "ActionButton");
    requireOutlet(label, "ActionButton", "label");
    requireOutlet(syncIndicator, "ActionButton", "syncIndicator");
    const auto palette = kitPalette();
    setClipsToBounds(true);
    setAccessibilityElement(true);
    layer().setCornerRadius(10);
    view->setBackgroundColor(palette.buttonBackgroundColor);
    label->setTextColor(palette.buttonTextColor);
    label->setFont(Font::preferredFont(TextStyle::title2));
    // Starts without a title; until one is set, heightFitting answers its minimum and the
    // accessibility label is empty.
    label->setText(std::nullopt);
    syncIndicator->setTintColor(palette.buttonTextColor);
}

// A repeated call with the same value returns early, so the spinner is started or stopped once per
// change.
void ActionButton::setLoading(bool loading) {
    if (loading == isLoading) return;
    isLoading = loading;
    label->setHidden(loading);
    if (loading) syncIndicator->startAnimating();
    else syncIndicator->stopAnimating();
}

// Measures the title at the width left after the side insets, adds 16 points and never goes below
// `least`. A button 300 wide with a label 268 wide has an inset of 32, so for a width of 200 the
// title wraps within 168. When the label is not narrower than the button, as before the first
// layout, 32 is assumed.
double ActionButton::heightFitting(double width, double least) const {
    if (!label || label->text().empty()) return least;
    // The title keeps the side insets it has in the button.
    const double inset = bounds().width() > label->frame().width() ? bounds().width() - label->frame().width() : 32;
    return std::max(least, label->sizeThatFits({std::max(0.0, width - inset), 0}).height + 16);
}

std::string ActionButton::accessibilityLabel() const { return label ? label->text() : std::string(); }

AccessibilityTraits ActionButton::accessibilityTraits() const {
    // Loading does not alter the traits; they follow isEnabled alone.
    return AccessibilityTrait::button | (isEnabled ? AccessibilityTrait::none : AccessibilityTrait::notEnabled);
}

SelectableBlueButton::SelectableBlueButton() : SelectableBlueButton(Rect{}) {}

SelectableBlueButton::SelectableBlueButton(Rect frame)
    : PressableView(frame, {.scale = 0.95, .haptic = false, .releaseOnDisabledMove = true}) { setup(); }

void SelectableBlueButton::setup() {
    view = loadHostedContent(*this, "SelectableBlueButton");
    requireOutlet(nameLabel, "SelectableBlueButton", "nameLabel");
    requireOutlet(contentView, "SelectableBlueButton", "contentView");
    requireOutlet(iconImageView, "SelectableBlueButton", "iconImageView");
    auto& box = contentView->layer();
    box.borderColor = Color::white().withAlphaComponent(0.6);
    box.setCornerRadius(20);
    box.borderWidth = 1;
    contentView->setBackgroundColor(Color::clear());
    // If no image of that name is found, a 24 by 24 image carrying the name stands in, so the icon
    // view is always given one.
    iconImageView->setImage(Image::named("radioEmptyIconWhite").value_or(Image("radioEmptyIconWhite", {24, 24})));
}

// The button must already be owned by a shared_ptr, because of shared_from_this. The block holds
// it weakly, so a button released before the block runs is left alone. Reading isSelected right
// after the call still gives the old value.
void SelectableBlueButton::select() {
    std::weak_ptr<SelectableBlueButton> weak = std::static_pointer_cast<SelectableBlueButton>(shared_from_this());
    platform::DispatchQueue::main().async([weak] {
        auto self = weak.lock();
        if (!self) return;
        self->iconImageView->setImage(Image::named("radioFullIconWhite").value_or(Image("radioFullIconWhite", {24, 24})));
        self->contentView->layer().borderColor = Color::white().withAlphaComponent(0.3);
        self->contentView->setBackgroundColor(Color{10.0 / 255, 132.0 / 255, 1, 1});
        self->isSelected = true;
    });
}

void SelectableBlueButton::deselect() {
    std::weak_ptr<SelectableBlueButton> weak = std::static_pointer_cast<SelectableBlueButton>(shared_from_this());
    platform::DispatchQueue::main().async([weak] {
        auto self = weak.lock();
        if (!self) return;
        self->iconImageView->setImage(Image::named("radioEmptyIconWhite").value_or(Image("radioEmptyIconWhite", {24, 24})));
        self->contentView->setBackgroundColor(Color::clear());
        self->isSelected = false;
    });
}

AccessibilityTraits SelectableBlueButton::accessibilityTraits() const {
    return AccessibilityTrait::button | (isSelected ? AccessibilityTrait::selected : AccessibilityTrait::none);
}

}  // namespace quorvo::ui
