/*
 * Draws a spinning arc that grows and shrinks. Two animations run together: a steady rotation on
 * the view's own layer, and a stroke cycle on circleShapeLayer. When a stroke cycle ends,
 * strokeCycleDidFinish turns the shape layer and starts the next one, until setAnimating(false)
 * removes the animations.
 */
#include "QuorvoUI/LoadingIndicator.hpp"

#include <cmath>
#include <numbers>

#include "platform/uikit/Animation.hpp"
#include "platform/uikit/BezierPath.hpp"

namespace quorvo::ui {

using namespace platform::ui;

LoadingIndicator::LoadingIndicator() : LoadingIndicator(Rect{}) {}

LoadingIndicator::LoadingIndicator(Rect frame) : View(frame) {
    setBackgroundColor(Color::clear());
    setupShapeLayer();
}

void LoadingIndicator::setupShapeLayer() {
    auto& shape = *circleShapeLayer;
    // Changes to these properties would otherwise animate implicitly and blur into the explicit
    // animations.
    shape.disabledActions = {"strokeEnd", "strokeStart", "transform", "strokeColor"};
    shape.setBackgroundColor(Color::clear());
    shape.strokeColor = strokeColor;
    shape.fillColor = Color::clear();
    shape.lineWidth = lineWidth;
    shape.lineCap = LineCap::round;
    shape.strokeStart = 0;
    // At rest a twentieth of the circle is drawn, and the stroke cycle starts from that same
    // length.
    shape.strokeEnd = 0.05;
    const Rect b = bounds();
    shape.setFrame(b);
    shape.path = BezierPath::arc({b.width() / 2, b.height() / 2}, b.width() / 2, 0, 2 * std::numbers::pi, true);
    // The parent check allows setup to run again without adding the layer twice.
    if (!shape.superlayer()) layer().addSublayer(circleShapeLayer);
}

void LoadingIndicator::setAnimating(bool animating) {
    if (animating) {
        // The rotation's presence serves as the running flag, so a second start does nothing.
        if (layer().animation("rotation")) return;
        animateStroke();
        startRotation();
        return;
    }
    // Removing the stroke is what ends the cycle: strokeCycleDidFinish returns when it no longer
    // finds it.
    circleShapeLayer->removeAllAnimations();
    layer().removeAllAnimations();
    circleShapeLayer->setAffineTransform(AffineTransform::identity());
    layer().setAffineTransform(AffineTransform::identity());
}

void LoadingIndicator::startRotation() {
    BasicAnimation rotation("transform.rotation.z");
    rotation.toValue = 2 * std::numbers::pi;
    rotation.duration = 2.2;
    rotation.isCumulative = true;
    rotation.isAdditive = true;
    rotation.repeatCount = Animation::infinity;
    layer().add(rotation, "rotation");
}

void LoadingIndicator::animateStroke() {
    const auto timing = MediaTimingFunction::controlPoints(0.49, 0.575, 0.565, 1.0);
    auto end = std::make_shared<BasicAnimation>("strokeEnd");
    end->fromValue = circleShapeLayer->strokeEnd;
    end->toValue = circleShapeLayer->strokeEnd + maxStrokeLength;
    end->duration = 0.9;
    end->beginTime = 0.1;
    end->fillMode = FillMode::forwards;
    end->isRemovedOnCompletion = false;
    end->timingFunction = timing;
    auto start = std::make_shared<BasicAnimation>("strokeStart");
    start->fromValue = circleShapeLayer->strokeStart;
    start->toValue = std::abs(std::get<double>(end->toValue) - minStrokeLength);
    start->duration = 0.5;
    // The tail starts 0.2 before the head finishes: 0.1 + 0.9 - 0.2 = 0.8. It runs for 0.5, so the
    // whole group lasts 1.3 seconds.
    start->beginTime = end->beginTime + end->duration - 0.2;
    start->fillMode = FillMode::forwards;
    start->isRemovedOnCompletion = false;
    start->timingFunction = timing;
    AnimationGroup group;
    group.animations = {end, start};
    group.duration = start->beginTime + start->duration;
    group.fillMode = FillMode::forwards;
    // The finished group stays attached, which holds the last shape and lets strokeCycleDidFinish
    // tell a natural end from a stop.
    group.isRemovedOnCompletion = false;
    // The callback holds the view weakly so that the animation does not keep it alive.
    // shared_from_this needs the view to be owned by a shared pointer.
    std::weak_ptr<LoadingIndicator> weak = std::static_pointer_cast<LoadingIndicator>(shared_from_this());
    const double turn = maxStrokeLength;
    group.didStop = [weak, turn](bool) {
        if (auto self = weak.lock()) self->strokeCycleDidFinish(turn);
    };
    circleShapeLayer->add(group, "stroke");
}

void LoadingIndicator::strokeCycleDidFinish(double value) {
    if (!circleShapeLayer->animation("stroke")) return;
    // The layer turns by the share of the circle the head has advanced, so the short arc of the
    // next cycle has its head where the last one stopped. A value of 0.5 adds half a turn to the
    // turns already made.
    circleShapeLayer->setAffineTransform(
        AffineTransform::rotation(value * 2 * std::numbers::pi).concatenating(circleShapeLayer->affineTransform()));
    circleShapeLayer->removeAnimation("stroke");
    animateStroke();
}

}  // namespace quorvo::ui
