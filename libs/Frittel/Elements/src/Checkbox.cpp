/*
 * Shows one of four images, chosen by the checked and enabled flags, and flips the checked flag
 * when a touch begins. Setters that affect the choice end in refresh(), which pushes
 * currentImage() into the image view. A touch first asks valueShouldChange, then tells
 * valueWillChange, and setChecked() reports through valueDidChange.
 */
#include "FrittelElements/Checkbox.hpp"

namespace frittel {

Checkbox::Checkbox() : Checkbox(platform::ui::Rect{}) {}

Checkbox::Checkbox(platform::ui::Rect frame) : platform::ui::Control(frame) {
    addSubview(checkboxImage);
    refresh();
}

void Checkbox::setEnabledAndCheckedImg(std::optional<platform::ui::Image> image) {
    enabledChecked_ = std::move(image);
    refresh();
}
void Checkbox::setEnabledAndNotCheckedImg(std::optional<platform::ui::Image> image) {
    enabledUnchecked_ = std::move(image);
    refresh();
}
void Checkbox::setDisabledAndCheckedImg(std::optional<platform::ui::Image> image) {
    disabledChecked_ = std::move(image);
    refresh();
}
void Checkbox::setDisabledAndNotCheckedImg(std::optional<platform::ui::Image> image) {
    disabledUnchecked_ = std::move(image);
    refresh();
}

// Returns a reference to a member. There is no fallback between the four, so an unset combination
// yields an empty optional and refresh() passes that on.
const std::optional<platform::ui::Image>& Checkbox::currentImage() const {
    if (isChecked_) return isEnabled() ? enabledChecked_ : disabledChecked_;
    return isEnabled() ? enabledUnchecked_ : disabledUnchecked_;
}

void Checkbox::refresh() { checkboxImage->setImage(currentImage()); }

void Checkbox::setChecked(bool checked) {
    const bool previous = isChecked_;
    isChecked_ = checked;
    refresh();
    // Runs after the new image is in place, and also when the value did not change:
    // setChecked(true) on a checked box reports a previous value of true.
    if (valueDidChange) valueDidChange(*this, previous);
}

void Checkbox::setEnabled(bool enabled) {
    platform::ui::Control::setEnabled(enabled);
    refresh();
}

void Checkbox::layoutSubviews() { checkboxImage->setFrame(bounds()); }

bool Checkbox::pointInside(platform::ui::Point point, const platform::ui::Event*) const {
    if (!isEnabled() || isHidden()) return false;
    const platform::ui::Rect b = bounds();
    // Positive insets enlarge the touch area: bounds 20 wide with left and right insets of 10
    // accept x from -10 to 30, a width of 40.
    const platform::ui::Rect area{b.origin.x - hitTestInsets.left, b.origin.y - hitTestInsets.top,
                                  b.size.width + hitTestInsets.left + hitTestInsets.right,
                                  b.size.height + hitTestInsets.top + hitTestInsets.bottom};
    return area.contains(point);
}

void Checkbox::touchesBegan(const platform::ui::Touches&, const platform::ui::Event&) {
    // The veto callback gets the proposed value, while valueWillChange gets the one still in
    // force. An unset veto callback allows the change.
    if (valueShouldChange && !valueShouldChange(*this, !isChecked_)) return;
    if (valueWillChange) valueWillChange(*this, isChecked_);
    setChecked(!isChecked_);
}

void Checkbox::appendDumpDetails(std::string& out) const {
    platform::ui::Control::appendDumpDetails(out);
    if (isChecked_) out += " checked";
}

}  // namespace frittel
