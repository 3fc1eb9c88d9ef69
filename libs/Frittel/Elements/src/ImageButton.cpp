/*
 * Two buttons that fade their content by control state, one for an image and one for an attributed
 * title. Both keep the content and a map of opacities, and run one update method after a change of
 * content, opacity, highlight or enabled flag. That method hands the content to the base button
 * and sets the alpha of the view that shows it.
 */
#include "FrittelElements/ImageButton.hpp"

#include "platform/uikit/ImageView.hpp"
#include "platform/uikit/Label.hpp"

namespace frittel {

namespace {
// A state without an entry is shown fully opaque; the normal state's value is not used in its
// place.
double opacityFor(const PerStateMap<double>& opacities, platform::ui::ControlState state) {
    auto found = opacities.find(state);
    return found == opacities.end() ? 1.0 : found->second;
}
}  // namespace

// Under these values a state other than the three listed gets 1.0 from opacityFor().
PerStateMap<double> defaultButtonOpacities() {
    return {{platform::ui::ControlStates::normal, 1.0},
            {platform::ui::ControlStates::highlighted, 0.6},
            {platform::ui::ControlStates::disabled, 0.4}};
}

// --- ImageButton ---------------------------------------------------------------

ImageButton::ImageButton() { setBackgroundColor(platform::ui::Color::clear()); }

ImageButton::ImageButton(platform::ui::Rect frame) : UIButtonWithMinimumHitArea(frame) {
    setBackgroundColor(platform::ui::Color::clear());
}

void ImageButton::setImage(std::optional<platform::ui::Image> image) {
    image_ = std::move(image);
    updateImage();
}

void ImageButton::setImageOpacity(double opacity, platform::ui::ControlState state) {
    opacities[state] = opacity;
    updateImage();
}

void ImageButton::updateImage() {
    // Names the base class to get past this class's own setImage, which would call back into this
    // method. The image is set for the normal state alone; the states differ by alpha.
    platform::ui::Button::setImage(image_, platform::ui::ControlStates::normal);
    imageView().setAlpha(opacityFor(opacities, state()));
}

void ImageButton::setHighlighted(bool highlighted) {
    // The base must store the flag first, because updateImage() picks the opacity from state().
    UIButtonWithMinimumHitArea::setHighlighted(highlighted);
    updateImage();
}

void ImageButton::setEnabled(bool enabled) {
    UIButtonWithMinimumHitArea::setEnabled(enabled);
    updateImage();
}

// --- TextButton ----------------------------------------------------------------

TextButton::TextButton() { setBackgroundColor(platform::ui::Color::clear()); }

TextButton::TextButton(platform::ui::Rect frame) : UIButtonWithMinimumHitArea(frame) {
    setBackgroundColor(platform::ui::Color::clear());
}

void TextButton::setAttributedTitle(std::optional<platform::ui::AttributedString> title) {
    attributedTitle_ = std::move(title);
    updateTitle();
}

void TextButton::setTitleOpacity(double opacity, platform::ui::ControlState state) {
    opacities[state] = opacity;
    updateTitle();
}

void TextButton::updateTitle() {
    // Same pattern as updateImage(): one title in the normal slot, with the alpha carrying the
    // difference between states.
    platform::ui::Button::setAttributedTitle(attributedTitle_, platform::ui::ControlStates::normal);
    titleLabel().setAlpha(opacityFor(opacities, state()));
}

void TextButton::setHighlighted(bool highlighted) {
    UIButtonWithMinimumHitArea::setHighlighted(highlighted);
    updateTitle();
}

void TextButton::setEnabled(bool enabled) {
    // Base first again, so that updateTitle() sees the new state.
    UIButtonWithMinimumHitArea::setEnabled(enabled);
    updateTitle();
}

}  // namespace frittel
