/*
 * Shows a text bubble that takes its size from its label and stands so that its arrow meets a
 * given point of the superview. Call sizeToFit before position, which centres and lifts the bubble
 * by its current frame.
 */
#include "QuorvoTutorials/ToolTipView.hpp"

#include <limits>

#include "NibLoading.hpp"
#include "platform/uikit/Font.hpp"

namespace quorvo::tutorials {

using namespace platform::ui;

ToolTipView::ToolTipView(Rect frame) : View(frame) {
    view = embedNibContent(*this, "ToolTipView", false);
    view->setBackgroundColor(Color::clear());
    setAccessibilityElement(true);
    setAccessibilityTraits(AccessibilityTrait::updatesFrequently);
    if (label) {
        label->setText(std::nullopt);
        label->setFont(Font::preferredFont(TextStyle::title3));
    }
}

// While there is a label its text is what gets read out; a value set through setAccessibilityLabel
// counts only without one.
std::string ToolTipView::accessibilityLabel() const { return label ? label->text() : View::accessibilityLabel(); }

void ToolTipView::setAccessibilityLabel(std::optional<std::string> text) { View::setAccessibilityLabel(std::move(text)); }

void ToolTipView::sizeToFit() {
    View::sizeToFit();
    // Text wraps 40 short of the superview's width, or at 60 without a superview. Text measuring
    // 200 by 24 gives a bubble of 230 by 64.
    const double limit = superview() ? superview()->bounds().width() - 40 : 60;
    const Size fits = label ? label->sizeThatFits({limit, std::numeric_limits<double>::max()}) : Size{};
    const Point origin = frame().origin;
    setFrame({origin.x, origin.y, fits.width + 30, fits.height + 40});
}

void ToolTipView::position(ArrowDirection arrowDirection, double x, double y) {
    const View* parent = superview();
    if (!parent) return;
    const double W = parent->bounds().width(), H = parent->bounds().height();
    const double w = frame().width(), h = frame().height();
    const double a = arrow ? arrow->frame().height() : 0;
    // For example, with W 300, w 200 and x 0.76 the bubble would span 128 to 328, so left becomes
    // 90.
    double left = W * x - 0.5 * w;
    // Sticking out on the left starts at 10; on the right ends 10 short.
    if (left < 0) {
        left = 10;
    } else if (W < left + w) {
        left = W - w - 10;
    }
    // The bubble ends one arrow height above H * y, whichever arrow is shown.
    setFrame({left, H * y - h - a, w, h});
    if (arrow) arrow->setHidden(arrowDirection != ArrowDirection::down);
    if (arrowUp) arrowUp->setHidden(arrowDirection != ArrowDirection::up);
    // Measured from the shifted left edge, so the arrow still points at W * x: in the example
    // above a 20 wide arrow gets 228 - 90 - 10 = 128.
    const double offset = W * x - left - 0.5 * (arrow ? arrow->frame().width() : 0);
    if (constraintArrowLeading) constraintArrowLeading->setConstant(offset);
    if (constraintArrowUpLeading) constraintArrowUpLeading->setConstant(offset);
    layoutIfNeeded();
}

}  // namespace quorvo::tutorials
