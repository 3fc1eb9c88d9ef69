/*
 * Adds image state to View: a main image, a highlighted one and animation settings. The main image
 * is replaced through an out-of-line setter, while the highlighted image and the animation flag
 * are simply stored by their inline setters.
 */
#pragma once
// An image view: shows an image (a handle; nothing is drawn). Its intrinsic
// size is the image's size.
#include <optional>
#include <vector>

#include "platform/uikit/Image.hpp"
#include "platform/uikit/View.hpp"

namespace platform::ui {

class ImageView : public View {
public:
    ImageView();
    explicit ImageView(std::optional<Image> image);
    explicit ImageView(Rect frame);

    const std::optional<Image>& image() const { return image_; }
    void setImage(std::optional<Image> image);
    const std::optional<Image>& highlightedImage() const { return highlightedImage_; }
    void setHighlightedImage(std::optional<Image> image) { highlightedImage_ = std::move(image); }
    bool isHighlighted = false;
    std::vector<Image> animationImages;
    double animationDuration = 0;
    // Only raises the flag: animationImages may be empty and animationDuration zero, and
    // isAnimating() still returns true until stopAnimating() is called.
    void startAnimating() { animating_ = true; }
    void stopAnimating() { animating_ = false; }
    bool isAnimating() const { return animating_; }

    Size intrinsicContentSize() const override;
    Size sizeThatFits(Size size) const override;
    void appendDumpDetails(std::string& out) const override;

protected:
    AccessibilityTraits defaultAccessibilityTraits() const override { return AccessibilityTrait::image; }

private:
    std::optional<Image> image_;
    std::optional<Image> highlightedImage_;
    bool animating_ = false;
};

}  // namespace platform::ui
