#pragma once
// The speech bubble of the tutorial stage, from the interface file
// "ToolTipView": a text with an arrow below (pointing down) or above
// (pointing up) it. The player measures and places it while it is a subview
// of the phone's screen, then moves it onto its stage beside the phone so
// that the phone does not clip it.
//
// `sizeToFit` sizes the bubble to its text (at most the superview's width
// less 40; 60 without a superview) plus 30 by 40 points; `position` puts it
// above the anchor by the arrow's height, keeps it 10 points inside the
// superview's sides when it would stick out, and sets both arrows' offsets
// so that the tip stands over the anchor. Main thread only.
#include <memory>
#include <optional>
#include <string>

#include "QuorvoTutorials/TutorialScene.hpp"
#include "platform/uikit/ImageView.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/LayoutConstraint.hpp"
#include "platform/uikit/View.hpp"

namespace quorvo::tutorials {

class ToolTipView : public platform::ui::View {
public:
    using ArrowDirection = tutorials::ArrowDirection;
    /// The accessibility identifiers of `arrow` and `arrowUp`.
    static constexpr const char* arrowIdentifier = "ToolTipArrow";
    static constexpr const char* arrowUpIdentifier = "ToolTipArrowUp";

    explicit ToolTipView(platform::ui::Rect frame = {0, 0, 200, 60});

    // Outlets of the interface file.
    std::shared_ptr<platform::ui::LayoutConstraint> constraintArrowLeading;
    std::shared_ptr<platform::ui::LayoutConstraint> constraintArrowUpLeading;
    /// Below the bubble, pointing down.
    std::shared_ptr<platform::ui::ImageView> arrow;
    /// Above the bubble, pointing up.
    std::shared_ptr<platform::ui::ImageView> arrowUp;
    std::shared_ptr<platform::ui::Label> label;
    /// Coloured only at design time.
    std::shared_ptr<platform::ui::View> screen;
    std::shared_ptr<platform::ui::View> view;

    /// The bubble reads its label's current text.
    std::string accessibilityLabel() const override;
    void setAccessibilityLabel(std::optional<std::string> text);

    /// Sizes the bubble to its text (origin kept).
    void sizeToFit();
    /// Places the bubble for an anchor at fractions (x, y) of the superview;
    /// nothing without a superview.
    void position(ArrowDirection arrowDirection, double x, double y);
};

}  // namespace quorvo::tutorials
