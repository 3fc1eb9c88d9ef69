/*
 * Shows an optional image in a view that takes no touches by default. The image's size supplies
 * the intrinsic size and the fitting size, so replacing the image may also have to invalidate
 * layout.
 */
#include "platform/uikit/ImageView.hpp"

namespace platform::ui {

ImageView::ImageView() { setUserInteractionEnabled(false); }

ImageView::ImageView(std::optional<Image> image) : ImageView() {
    image_ = std::move(image);
    if (image_) setFrame({{0, 0}, image_->size()});
}

ImageView::ImageView(Rect frame) : View(frame) { setUserInteractionEnabled(false); }

void ImageView::setImage(std::optional<Image> image) {
    // A missing image counts as zero size here, and images of equal size skip the layout
    // invalidation but still need the redraw.
    const bool sizeChanged = (image ? image->size() : Size{}) != (image_ ? image_->size() : Size{});
    image_ = std::move(image);
    if (sizeChanged) invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

Size ImageView::intrinsicContentSize() const {
    if (!image_) return {noIntrinsicMetric, noIntrinsicMetric};
    return image_->size();
}

Size ImageView::sizeThatFits(Size) const { return image_ ? image_->size() : Size{}; }

void ImageView::appendDumpDetails(std::string& out) const {
    if (image_) out += " image=" + image_->description();
}

}  // namespace platform::ui
