/*
 * Builds a button from three stacked views: a background that holds a gradient layer, an inner
 * control that takes the touches, and an overlay on top. Opacities, overlay colours and gradients
 * are kept in maps by control state; their setters store the value and call refresh(), which looks
 * up the current state and repaints. Highlight changes that begin in the inner control come back
 * through an observer that also calls refresh(). Background colours and actions go straight to the
 * inner control instead.
 */
#include "FrittelElements/Button.hpp"

#include <algorithm>
#include <cmath>

#include "Brasko/TargetActionable.hpp"
#include "platform/uikit/Image.hpp"

namespace frittel {

namespace {

/// The inner control: a hit-area button that reports every assignment of
/// its highlighted flag (the observation the gradient button keeps).
class ObservedButton final : public UIButtonWithMinimumHitArea {
public:
    // The base call comes first because the observer runs refresh(), which has to read the state
    // after the change.
    void setHighlighted(bool highlighted) override {
        UIButtonWithMinimumHitArea::setHighlighted(highlighted);
        if (auto observer = highlightObserver.lock()) (*observer)();
    }
    std::weak_ptr<std::function<void()>> highlightObserver;
};

// Turns a colour into a 1x1 bitmap, because the inner control is given its per-state background as
// an image. Channels are clamped before scaling, so 1.2 becomes 255 instead of overflowing the
// byte; 0.5 gives 127.5, which rounds to 128.
platform::ui::Image pixelImage(const platform::ui::Color& color) {
    const auto channel = [](double v) { return std::uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    platform::ui::Bitmap bitmap{1, 1, {channel(color.red), channel(color.green), channel(color.blue), channel(color.alpha)}};
    return platform::ui::Image::fromBitmap(std::move(bitmap), 1);
}

// Exact lookup with no fallback to the normal state; null means there is no entry. The pointer
// refers into the map, so use it before that entry is erased.
template <class T>
const T* entry(const PerStateMap<T>& map, platform::ui::ControlState state) {
    auto found = map.find(state);
    return found == map.end() ? nullptr : &found->second;
}

}  // namespace

Button::Button() : Button(platform::ui::Rect{}) {}

Button::Button(platform::ui::Rect frame) : platform::ui::View(frame), button(std::make_shared<ObservedButton>()) {
    setup();
    // The qualified call colours this view itself; the class's own setBackgroundColor puts an
    // image on the inner control.
    platform::ui::View::setBackgroundColor(platform::ui::Color::white());
    button->adjustsImageWhenHighlighted = false;
    button->adjustsImageWhenDisabled = false;
    refresh();
}

Button::Button(platform::ui::Size minimumHitAreaSize) : Button() { button->minimumHitAreaSize = minimumHitAreaSize; }

Button::~Button() = default;

void Button::setup() {
    // The order of these calls sets the stacking. The overlay lies above the control, so it must
    // ignore touches or it would keep them from the control.
    addSubview(backgroundView);
    addSubview(button);
    addSubview(overlayView);
    gradientLayer->masksToBounds = true;
    backgroundView->setUserInteractionEnabled(false);
    overlayView->setUserInteractionEnabled(false);
    backgroundView->layer().addSublayer(gradientLayer);
    // The token keeps the observer and ends with this button; the inner
    // control holds the observer weakly, so it never calls a gone button.
    auto observer = std::make_shared<std::function<void()>>([this] { refresh(); });
    // The cast holds because the constructor creates the control as exactly this type.
    static_cast<ObservedButton&>(*button).highlightObserver = observer;
    highlightStateObserver = observer;
}

void Button::refresh() {
    updateOpacity();
    updateOverlay();
    updateGradient();
}

void Button::setHighlighted(bool highlighted) {
    button->setHighlighted(highlighted);
    refresh();
}

void Button::setEnabled(bool enabled) {
    button->setEnabled(enabled);
    refresh();
}

void Button::setSelected(bool selected) {
    button->setSelected(selected);
    refresh();
}

void Button::setOpacity(double opacity, platform::ui::ControlState state) {
    opacities[state] = opacity;
    refresh();
}

void Button::setOverlayOpacity(double opacity, platform::ui::ControlState state) {
    overlayOpacities[state] = opacity;
    refresh();
}

void Button::setOverlayColor(platform::ui::Color color, platform::ui::ControlState state) {
    overlayColors[state] = color;
    refresh();
}

void Button::setBackgroundColor(std::optional<platform::ui::Color> color, platform::ui::ControlState state) {
    // No refresh() here: the image is stored in the inner control under its state, and refresh()
    // deals only with opacity, overlay and gradient.
    button->setBackgroundImage(color ? std::optional(pixelImage(*color)) : std::nullopt, state);
}

void Button::setGradient(std::optional<Gradient> gradient, platform::ui::ControlState state) {
    if (gradient) {
        gradients.insert_or_assign(state, *gradient);
    } else {
        gradients.erase(state);
    }
    // The first gradient given also fills the highlighted and disabled states if they have none.
    // After g1 for normal, all three hold g1; a later g2 for normal replaces that entry alone, and
    // the other two keep g1. Passing nullopt erases one state and copies nothing.
    if (!gradients.contains(platform::ui::ControlStates::highlighted) && gradient)
        gradients.insert_or_assign(platform::ui::ControlStates::highlighted, *gradient);
    if (!gradients.contains(platform::ui::ControlStates::disabled) && gradient)
        gradients.insert_or_assign(platform::ui::ControlStates::disabled, *gradient);
    refresh();
}

void Button::addAction(platform::ui::ControlEvents events, std::function<void(UIButtonWithMinimumHitArea&)> action) {
    brasko::setAction<UIButtonWithMinimumHitArea>(*button, events, std::move(action));
}

void Button::setAction(platform::ui::ControlEvents events, std::function<void(platform::ui::Button&)> action) {
    brasko::setAction<UIButtonWithMinimumHitArea>(
        *button, events, [action = std::move(action)](UIButtonWithMinimumHitArea& control) { action(control); });
}

void Button::updateOpacity() {
    // A state without its own entry is fully opaque: with only normal set to 0.5, a highlighted
    // button goes back to 1.0. The overlay is left out, as it has its own map.
    const double* alpha = entry(opacities, state());
    const double a = alpha ? *alpha : 1.0;
    backgroundView->setAlpha(a);
    button->setAlpha(a);
}

void Button::updateOverlay() {
    const double* alpha = entry(overlayOpacities, state());
    overlayView->setAlpha(alpha ? *alpha : 1.0);
    const platform::ui::Color* color = entry(overlayColors, state());
    overlayView->setBackgroundColor(color ? *color : platform::ui::Color::clear());
}

void Button::updateGradient() {
    const Gradient* gradient = entry(gradients, state());
    if (gradient) {
        frittel::apply(*gradientLayer, gradient->appearance(traitCollection()));
    } else {
        frittel::apply(*gradientLayer, std::nullopt);
    }
}

void Button::layoutSubviews() {
    platform::ui::View::layoutSubviews();
    backgroundView->setFrame(bounds());
    button->setFrame(bounds());
    overlayView->setFrame(bounds());
    // Layers have no implicit animations here: the transaction is plain.
    gradientLayer->setFrame(bounds());
    // The radius is copied from this view's layer during layout, so a later change to it reaches
    // the overlay and gradient at the next layout pass.
    overlayView->layer().setCornerRadius(layer().cornerRadius());
    gradientLayer->setCornerRadius(layer().cornerRadius());
}

void Button::traitCollectionDidChange(const platform::ui::TraitCollection& previous) {
    platform::ui::View::traitCollectionDidChange(previous);
    // A gradient may hold a separate dark appearance, so it has to be picked again when light and
    // dark switch.
    if (traitCollection().hasDifferentColorAppearance(previous)) updateGradient();
}

}  // namespace frittel
