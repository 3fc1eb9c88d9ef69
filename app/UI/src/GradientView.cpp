/*
 * Shows a two-colour gradient on a sublayer placed beneath the view's other sublayers. Each setter
 * stores its value and reapplies colours and direction together, so the setters can come in any
 * order.
 */
#include "QuorvoUI/GradientView.hpp"

namespace quorvo::ui {

GradientView::GradientView() : gradient_(std::make_shared<platform::ui::GradientLayer>()) {
    layer().insertSublayer(gradient_, std::size_t{0});
}

GradientView::GradientView(platform::ui::Rect frame) : GradientView() { setFrame(frame); }

void GradientView::setStart(platform::ui::Color color) {
    start_ = color;
    updateGradient();
}

void GradientView::setEnd(platform::ui::Color color) {
    end_ = color;
    updateGradient();
}

void GradientView::setHorizontal(bool horizontal) {
    horizontal_ = horizontal;
    updateGradient();
}

void GradientView::updateGradient() {
    gradient_->colors = {start_, end_};
    // Points are in unit coordinates: horizontal runs from the left edge to the right at half
    // height, vertical from top to bottom at half width.
    if (horizontal_) {
        gradient_->startPoint = {0, 0.5};
        gradient_->endPoint = {1, 0.5};
    } else {
        gradient_->startPoint = {0.5, 0};
        gradient_->endPoint = {0.5, 1};
    }
}

void GradientView::layoutSubviews() {
    View::layoutSubviews();
    // The sublayer does not follow the view's size by itself, so each layout pass refits it.
    gradient_->setFrame(bounds());
}

}  // namespace quorvo::ui
