/*
 * An on/off button with an image on each side, built around the gradient button. Setters store a
 * value and then call update(), which repaints everything from the stored fields, or only ask for
 * layout when geometry alone changed. Taps on the inner control flip the flag, repaint and then
 * report the new value. Looks are kept in maps keyed by the raw state number, and the on flag
 * decides which entry is shown.
 */
#include "FrittelElements/ToggleButton.hpp"

#include "Brasko/TargetActionable.hpp"
#include "platform/uikit/Label.hpp"

namespace frittel {

namespace {
constexpr std::uint64_t raw(ToggleButton::State state) { return static_cast<std::uint64_t>(state); }
}  // namespace

// Values 0 to 3 are cast; 4 and above give nullopt. Raise this limit along with the enum if a
// state is added.
std::optional<ToggleButton::State> ToggleButton::state(std::uint64_t rawValue) {
    if (rawValue > 3) return std::nullopt;
    return static_cast<State>(rawValue);
}

ToggleButton::ToggleButton() : ToggleButton(platform::ui::Rect{}) {}

ToggleButton::ToggleButton(platform::ui::Rect frame) : platform::ui::View(frame) {
    setup();
    for (auto* image : {leftImageView.get(), rightImageView.get()}) {
        // The images lie above the button, so they must ignore touches for a tap on them to reach
        // it.
        image->setUserInteractionEnabled(false);
        image->setClipsToBounds(true);
    }
    update();
}

void ToggleButton::setup() {
    addSubview(button);
    addSubview(leftImageView);
    addSubview(rightImageView);
    // The action holds this view weakly, through its lifetime token.
    std::weak_ptr<bool> alive = aliveToken_;
    brasko::setAction<UIButtonWithMinimumHitArea>(
        *button->button, platform::ui::ControlEvent::touchUpInside, [this, alive](UIButtonWithMinimumHitArea&) {
            // Checked before this is touched, since the control can outlive the view if someone
            // else holds it.
            if (alive.expired()) return;
            isOn_ = !isOn_;
            update();
            // Called last, so the listener finds the new look in place. Only a tap gets here;
            // setOn() changes the flag without a report.
            if (didToggleOnStatus) didToggleOnStatus(isOn_);
        });
}

template <class T>
void ToggleButton::setLook(T& field, T value) {
    // An equal value stops here, which saves a full repaint.
    if (field == value) return;
    field = value;
    update();
}

template <class T>
void ToggleButton::setLayout(T& field, T value) {
    // These fields affect frames and insets only, so a layout request is enough and update() is
    // not needed.
    if (field == value) return;
    field = value;
    setNeedsLayout();
}

void ToggleButton::setOn(bool on) { setLook(isOn_, on); }
void ToggleButton::setEnabled(bool enabled) { setLook(isEnabled_, enabled); }
void ToggleButton::setNumberOfLines(int lines) { setLook(numberOfLines_, lines); }
void ToggleButton::setBorderWidth(double width) { setLook(borderWidth_, width); }
void ToggleButton::setCornerRadius(double radius) { setLook(cornerRadius_, radius); }
void ToggleButton::setShrinkable(bool shrinkable) { setLook(isShrinkable_, shrinkable); }
void ToggleButton::setMinimumScaleFactor(double factor) { setLook(minimumScaleFactor_, factor); }
void ToggleButton::setRightImageMargin(double margin) { setLayout(rightImageMargin_, margin); }
void ToggleButton::setLeftImageMargin(double margin) { setLayout(leftImageMargin_, margin); }
void ToggleButton::setImageSize(platform::ui::Size size) { setLayout(imageSize_, size); }
void ToggleButton::setTitleHorizontalSpacing(double spacing) { setLayout(titleHorizontalSpacing_, spacing); }

// Storing nullopt keeps an entry that holds nothing, which clears the image when that state is
// shown.
void ToggleButton::setLeftImage(std::optional<platform::ui::Image> image, State state) {
    leftImages[raw(state)] = std::move(image);
    update();
}
void ToggleButton::setRightImage(std::optional<platform::ui::Image> image, State state) {
    rightImages[raw(state)] = std::move(image);
    update();
}
void ToggleButton::setAttributedTitle(std::optional<platform::ui::AttributedString> title, State state) {
    attributesTitles[raw(state)] = std::move(title);
    update();
}
void ToggleButton::setBackgroundColor(std::optional<platform::ui::Color> color, State state) {
    backgroundColors[raw(state)] = color;
    update();
}
void ToggleButton::setBorderColor(std::optional<platform::ui::Color> color, State state) {
    borderColors[raw(state)] = color;
    update();
}

template <class T>
std::optional<T> ToggleButton::current(const StateMap<T>& map) const {
    // Only on and normal are looked up, so images and colours stored for disabled or highlighted
    // are not selected here. A missing on entry gives nullopt, not the normal value.
    auto found = map.find(raw(isOn_ ? State::on : State::normal));
    return found == map.end() ? std::nullopt : found->second;
}

std::optional<platform::ui::Image> ToggleButton::currentLeftImage() const { return current(leftImages); }
std::optional<platform::ui::Image> ToggleButton::currentRightImage() const { return current(rightImages); }
std::optional<platform::ui::Color> ToggleButton::currentBorderColor() const { return current(borderColors); }
std::optional<platform::ui::Color> ToggleButton::currentBackgroundColor() const { return current(backgroundColors); }

void ToggleButton::update() {
    // The qualified call paints the button view's own background, not the per-state image that
    // Button::setBackgroundColor would set.
    button->platform::ui::View::setBackgroundColor(currentBackgroundColor());
    button->layer().setCornerRadius(cornerRadius_);
    button->layer().borderWidth = borderWidth_;
    button->layer().borderColor = currentBorderColor();
    updateTitles();
    // This sets the flag on the inner control directly and so bypasses Button::setEnabled() and
    // its refresh. The three calls that follow do that work.
    button->button->setEnabled(isEnabled_);
    button->updateOpacity();
    button->updateOverlay();
    button->updateGradient();
    leftImageView->setImage(currentLeftImage());
    rightImageView->setImage(currentRightImage());
    // The title insets depend on whether the images just assigned are present.
    setNeedsLayout();
}

void ToggleButton::updateTitles() {
    auto& inner = *button->button;
    auto& label = inner.titleLabel();
    if (isShrinkable_) {
        label.adjustsFontSizeToFitWidth = true;
        label.minimumScaleFactor = minimumScaleFactor_;
    }
    label.setNumberOfLines(numberOfLines_);
    // The on or normal title goes into the control's normal slot, so toggling swaps the text
    // there. With no entry for the current state the slot is left alone: if only a normal title
    // was set, it stays visible when the button is on.
    if (auto found = attributesTitles.find(raw(isOn_ ? State::on : State::normal)); found != attributesTitles.end()) {
        inner.setAttributedTitle(found->second, platform::ui::ControlStates::normal);
        alignTitle(found->second);
    }
    // Disabled and highlighted titles have slots of their own, so the control can switch to them
    // without a call to update().
    if (auto found = attributesTitles.find(raw(State::disabled)); found != attributesTitles.end())
        inner.setAttributedTitle(found->second, platform::ui::ControlStates::disabled);
    if (auto found = attributesTitles.find(raw(State::highlighted)); found != attributesTitles.end())
        inner.setAttributedTitle(found->second, platform::ui::ControlStates::highlighted);
}

void ToggleButton::alignTitle(const std::optional<platform::ui::AttributedString>& title) {
    // An empty title has no character at index 0 whose attributes could be read.
    if (!title || title->length() == 0) return;
    const auto style = title->attributes(0).paragraphStyle;
    if (!style) return;
    using platform::ui::ContentHorizontalAlignment;
    using platform::ui::TextAlignment;
    // Copies the text's alignment to the control, judged by the first character's style. Other
    // alignments leave the earlier setting in place.
    switch (style->alignment) {
        case TextAlignment::left: button->button->contentHorizontalAlignment = ContentHorizontalAlignment::left; break;
        case TextAlignment::center:
            button->button->contentHorizontalAlignment = ContentHorizontalAlignment::center;
            break;
        case TextAlignment::right: button->button->contentHorizontalAlignment = ContentHorizontalAlignment::right; break;
        default: break;
    }
}

void ToggleButton::layoutSubviews() {
    platform::ui::View::layoutSubviews();
    const double w = bounds().size.width, h = bounds().size.height;
    button->setFrame(bounds());
    leftImageView->setFrame({leftImageMargin_, (h - imageSize_.height) / 2, imageSize_.width, imageSize_.height});
    rightImageView->setFrame({w - rightImageMargin_ - imageSize_.width, (h - imageSize_.height) / 2, imageSize_.width,
                              imageSize_.height});
    // Keeps the title clear of the images. With a margin of 10, an image 20 wide and a spacing of
    // 5, the inset is 35; without an image it is just the spacing, 5. Each side is worked out
    // separately, so one image alone shifts the title's area.
    const double left = leftImageView->image() ? leftImageMargin_ + imageSize_.width + titleHorizontalSpacing_
                                               : titleHorizontalSpacing_;
    const double right = rightImageView->image() ? rightImageMargin_ + imageSize_.width + titleHorizontalSpacing_
                                                 : titleHorizontalSpacing_;
    button->button->setTitleEdgeInsets({0, left, 0, right});
}

}  // namespace frittel
