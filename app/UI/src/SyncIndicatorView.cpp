/*
 * Shows a turning sync icon that is hidden while idle. startAnimating reveals the view and adds an
 * endless rotation to the image's layer; stopAnimating fades the view out, then hides it and
 * removes the rotation. isAnimating makes repeated starts harmless.
 */
#include "QuorvoUI/SyncIndicatorView.hpp"

#include <cfloat>
#include <numbers>

#include "platform/uikit/Animation.hpp"
#include "platform/uikit/Image.hpp"

namespace quorvo::ui {

using namespace platform::ui;

SyncIndicatorView::SyncIndicatorView() : SyncIndicatorView(Rect{}) {}

SyncIndicatorView::SyncIndicatorView(Rect frame) : View(frame) { setupView(); }

void SyncIndicatorView::setupView() {
    imageView->setFrame(bounds());
    imageView->contentMode = ContentMode::scaleAspectFit;
    imageView->autoresizingMask = AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight;
    if (!imageView->superview()) addSubview(imageView);
    setBackgroundColor(Color::clear());
    updateImage();
    setHidden(true);
}

void SyncIndicatorView::setTintColor(Color color) {
    tintColor_ = color;
    // The image view gets its tint in updateImage, so a new colour has to go through there.
    updateImage();
}

void SyncIndicatorView::updateImage() {
    auto image = Image::named("Icon.Sync").value_or(Image("Icon.Sync", {24, 24}));
    imageView->setImage(image.withRenderingMode(ImageRenderingMode::alwaysTemplate));
    imageView->setTintColor(tintColor_);
}

void SyncIndicatorView::startAnimating() {
    if (isAnimating) return;
    isAnimating = true;
    setAlpha(1);
    setHidden(false);
    BasicAnimation rotation("transform.rotation.z");
    // One full turn in two seconds, repeated practically for ever.
    rotation.toValue = 2 * std::numbers::pi;
    rotation.duration = 2;
    rotation.isCumulative = true;
    rotation.repeatCount = FLT_MAX;
    imageView->layer().add(rotation, "rotationAnimation");
}

void SyncIndicatorView::stopAnimating() {
    isAnimating = false;
    // Held by the completion so the view outlives the fade. The view must therefore be owned by a
    // shared_ptr, or shared_from_this throws.
    auto self = std::static_pointer_cast<SyncIndicatorView>(shared_from_this());
    View::animate(0.2, [this] { setAlpha(0); }, [self](bool) {
        self->setHidden(true);
        self->imageView->layer().removeAllAnimations();
    });
}

}  // namespace quorvo::ui
