/*
 * Draws a grey circle that pulses behind a tap button. The first layout pass builds the layer and
 * the button, so startPulsing() does nothing before it, nor while a pulse is already running.
 */
#include "QuorvoUI/PulsingView.hpp"

#include <numbers>

#include "platform/uikit/Animation.hpp"
#include "platform/uikit/BezierPath.hpp"

namespace quorvo::ui {

using namespace platform::ui;

PulsingView::PulsingView() = default;

Point PulsingView::viewCenter() {
    // Computed once and then kept, so a later change of size doesn't move the centre.
    if (!viewCenter_) viewCenter_ = Point{frame().width() / 2, frame().height() / 2};
    return *viewCenter_;
}

void PulsingView::layoutSubviews() {
    View::layoutSubviews();
    if (!pulsatingLayer) setupPulsatingLayer();
}

void PulsingView::setupPulsatingLayer() {
    setBackgroundColor(Color::clear());
    pulsatingLayer = std::make_shared<ShapeLayer>();
    // Drawn around the layer's own origin, which is then placed at the view's centre, so that
    // scaling grows the circle evenly in all directions.
    pulsatingLayer->path = BezierPath::arc({0, 0}, frame().width() / 2, 0, 2 * std::numbers::pi, true);
    pulsatingLayer->fillColor = Color::lightGray();
    pulsatingLayer->setPosition(viewCenter());
    pulsatingLayer->setOpacity(0);
    layer().addSublayer(pulsatingLayer);
    button = std::make_shared<Button>(frame());
    // The view must be owned by a shared_ptr, or shared_from_this() throws. The weak pointer keeps
    // the button from holding the view alive.
    std::weak_ptr<PulsingView> weak = std::static_pointer_cast<PulsingView>(shared_from_this());
    button->addTarget(
        [weak](Control&) {
            if (auto self = weak.lock(); self && self->onTap) self->onTap();
        },
        ControlEvent::touchUpInside);
    if (auto* parent = superview()) {
        // The button goes into the parent because its frame is the view's frame, which is in the
        // parent's coordinates.
        parent->addSubview(button);
        parent->bringSubviewToFront(button.get());
    }
}

void PulsingView::startPulsing() {
    if (!pulsatingLayer || isAnimating) return;
    pulsatingLayer->setOpacity(animationOpacity);
    isAnimating = true;
    BasicAnimation pulse("transform.scale");
    pulse.toValue = scale;
    pulse.duration = 0.7;
    pulse.timingFunction = MediaTimingFunction::named(MediaTimingFunction::Name::easeOut);
    pulse.autoreverses = true;
    pulse.repeatCount = Animation::infinity;
    pulsatingLayer->add(pulse, "pulsing");
}

void PulsingView::touchesBegan(const Touches& touches, const Event& event) {
    View::touchesBegan(touches, event);
    if (onTap) onTap();
}

}  // namespace quorvo::ui
