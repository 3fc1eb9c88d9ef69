/*
 * Shows progress as a filling disc, or a spinner in its place. setupView() loads the content and
 * hides both, showSyncIndicator() then reveals one of them, and layoutSubviews() sizes the ring
 * that setProgress() animates. The ring is a sublayer of the circle image, so progress can be seen
 * only after showSyncIndicator(false, ...).
 */
#include "QuorvoUI/ProgressCircle.hpp"

#include <numbers>

#include "QuorvoUI/HostedControl.hpp"
#include "platform/uikit/Animation.hpp"
#include "platform/uikit/BezierPath.hpp"
#include "platform/uikit/Image.hpp"

namespace quorvo::ui {

using namespace platform::ui;

ProgressCircle::ProgressCircle() : ProgressCircle(Rect{}) {}

ProgressCircle::ProgressCircle(Rect frame) : View(frame) { setupView(); }

void ProgressCircle::setupView() {
    view = loadHostedContent(*this, "ProgressCircle");
    requireOutlet(imageViewCircle, "ProgressCircle", "imageViewCircle");
    requireOutlet(syncIndicator, "ProgressCircle", "syncIndicator");
    syncIndicator->setHidden(true);
    imageViewCircle->setHidden(true);
    shapeProgress->fillColor = Color::clear();
    if (!shapeProgress->superlayer()) imageViewCircle->layer().addSublayer(shapeProgress);
}

void ProgressCircle::setTintColor(Color color) {
    View::setTintColor(color);
    applyTint();
}

void ProgressCircle::applyTint() {
    const Color tint = tintColor();
    syncIndicator->setTintColor(tint);
    imageViewCircle->setTintColor(tint);
    // Template rendering makes the image take its colour from the tint and not from its own
    // pixels.
    auto image = Image::named("Icon.ProgressCircle").value_or(Image("Icon.ProgressCircle", {24, 24}));
    imageViewCircle->setImage(image.withRenderingMode(ImageRenderingMode::alwaysTemplate));
    shapeProgress->strokeColor = tint;
}

void ProgressCircle::layoutSubviews() {
    View::layoutSubviews();
    view->layoutIfNeeded();
    const double w = imageViewCircle->bounds().width();
    const Point center = imageViewCircle->center();
    // A full turn starting at the top, so strokeEnd is directly the share filled. The line is
    // twice as wide as the radius and thus reaches the centre: with w = 24 the radius is 3 and the
    // width 6, giving a solid disc of radius 6.
    shapeProgress->path =
        BezierPath::arc(center, w * 0.25 * 0.5, -std::numbers::pi / 2, 3 * std::numbers::pi / 2, true);
    shapeProgress->lineWidth = w * 0.25;
}

void ProgressCircle::setProgress(double value, double duration) {
    // Brings the path up to date with the current size before anything is animated along it.
    layoutIfNeeded();
    const double previous = progress;
    progress = value;
    if (value == 0) {
        shapeProgress->setHidden(true);
        shapeProgress->strokeEnd = 0;
        return;
    }
    shapeProgress->setHidden(false);
    BasicAnimation fill("strokeEnd");
    fill.fromValue = previous;
    fill.toValue = value;
    fill.duration = duration;
    fill.fillMode = FillMode::forwards;
    // Together with the forwards fill mode this holds the ring at its end value; strokeEnd itself
    // isn't changed here, so the ring would otherwise jump back.
    fill.isRemovedOnCompletion = false;
    shapeProgress->add(fill, "strokeEnd");
}

void ProgressCircle::showSyncIndicator(bool show, bool animated, std::function<void()> completion) {
    isShowingSyncIndicator = show;
    View& grown = show ? static_cast<View&>(*syncIndicator) : static_cast<View&>(*imageViewCircle);
    if (show) {
        syncIndicator->startAnimating();
        syncIndicator->setHidden(false);
        imageViewCircle->setHidden(true);
    } else {
        syncIndicator->stopAnimating();
        syncIndicator->setHidden(true);
        imageViewCircle->setHidden(false);
    }
    // Without animation the completion runs before this call returns; with it, after the
    // quarter-second growth.
    if (!animated) {
        if (completion) completion();
        return;
    }
    grown.setTransform(AffineTransform::scale(0.01, 0.01));
    View::animate(0.25, 0, AnimationOption::curveEaseOut, [&grown] { grown.setTransform(AffineTransform::identity()); },
                  [completion](bool) {
                      if (completion) completion();
                  });
}

}  // namespace quorvo::ui
