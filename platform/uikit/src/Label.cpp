/*
 * Holds plain or attributed text and measures it through TextMetrics. attributed_ takes precedence
 * wherever it is set, and text_ then mirrors its string. Setters that can change the measured size
 * invalidate the intrinsic size, and the sizing methods differ in the width they pass to
 * measure().
 */
#include "platform/uikit/Label.hpp"

#include <cmath>
#include <limits>

#include "MainThread.hpp"
#include "platform/uikit/TextMetrics.hpp"

namespace platform::ui {

Label::Label() { setUserInteractionEnabled(false); }

Label::Label(Rect frame) : View(frame) { setUserInteractionEnabled(false); }

std::string Label::text() const {
    if (attributed_) return attributed_->string();
    return text_.value_or("");
}

void Label::setText(std::optional<std::string> text) {
    detail::checkMainThread("Label.setText");
    // An equal string is still a change while attributed text is set, because the styling has to
    // be dropped.
    if (text == text_ && !attributed_) return;
    text_ = std::move(text);
    attributed_.reset();
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

std::optional<AttributedString> Label::attributedText() const {
    if (attributed_) return attributed_;
    if (!text_) return std::nullopt;
    // Plain text is wrapped on request with the current font and color, so the result does not
    // follow later changes to the label.
    TextAttributes a;
    a.font = font_;
    a.foregroundColor = textColor();
    return AttributedString(*text_, a);
}

void Label::setAttributedText(std::optional<AttributedString> text) {
    detail::checkMainThread("Label.setAttributedText");
    attributed_ = std::move(text);
    if (attributed_) text_ = attributed_->string();
    else text_.reset();
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

void Label::setFont(Font font) {
    if (font == font_) return;
    font_ = std::move(font);
    invalidateIntrinsicContentSize();
}

Color Label::textColor() const {
    if (textColor_) return *textColor_;
    // Resolved at each call rather than stored, so an unset color follows the current traits.
    return traitCollection().labelColor();
}

void Label::setTextColor(std::optional<Color> color) {
    textColor_ = color;
    setNeedsDisplay();
}

void Label::setNumberOfLines(int lines) {
    if (lines == lines_) return;
    lines_ = lines;
    invalidateIntrinsicContentSize();
}

void Label::setLineBreakMode(LineBreakMode mode) {
    if (mode == breakMode_) return;
    breakMode_ = mode;
    invalidateIntrinsicContentSize();
}

void Label::setPreferredMaxLayoutWidth(double width) {
    if (width == preferredMax_) return;
    preferredMax_ = width;
    invalidateIntrinsicContentSize();
}

Size Label::measure(double maxWidth) const {
    TextLayoutRequest request;
    // Zero or a negative width means no limit, which is why callers pass 0 to ask for the
    // unwrapped size.
    request.maxWidth = maxWidth > 0 ? maxWidth : std::numeric_limits<double>::infinity();
    request.numberOfLines = lines_;
    request.lineBreakMode = breakMode_;
    if (attributed_) return TextMetrics::measure(*attributed_, font_, request);
    if (!text_) return {0, 0};
    return TextMetrics::measure(*text_, font_, request);
}

Size Label::sizeThatFits(Size size) const { return measure(size.width); }

Size Label::intrinsicContentSize() const {
    // One line never wraps; several lines wrap at the preferred width.
    if (lines_ == 1) return measure(0);
    return measure(preferredMax_);
}

Size Label::intrinsicSizeForWidth(double width) const {
    if (lines_ == 1) return measure(0);
    // An explicit preferred width wins over the offered one: with a preferred width of 200 and an
    // offer of 300, text is measured at 200; with 0 it is measured at 300.
    return measure(preferredMax_ > 0 ? preferredMax_ : width);
}

std::vector<std::string> Label::visibleLines() const {
    TextLayoutRequest request;
    // A label that has not been laid out yet has zero width and is treated as unlimited, instead
    // of wrapping into nothing.
    request.maxWidth = bounds().size.width > 0 ? bounds().size.width : std::numeric_limits<double>::infinity();
    request.numberOfLines = lines_;
    request.lineBreakMode = breakMode_;
    if (attributed_) return TextMetrics::layout(*attributed_, font_, request).lines;
    return TextMetrics::layout(text(), font_, request).lines;
}

AccessibilityTraits Label::defaultAccessibilityTraits() const {
    return AccessibilityTrait::staticText | (isEnabled ? 0 : AccessibilityTrait::notEnabled);
}

}  // namespace platform::ui
