#pragma once
// Image operations that redraw an image into a fresh bitmap context (see
// the rules of each). An image without pixels (an asset handle) has nothing
// to draw: the operations give a handle of the same asset at the drawn size
// and scale instead.
#include <optional>

#include "platform/uikit/Color.hpp"
#include "platform/uikit/Image.hpp"
#include "platform/uikit/Layer.hpp"
#include "platform/uikit/Size.hpp"

namespace brasko {

/// The image itself when its orientation is up; otherwise redrawn so that
/// its pixels are upright (same size and scale); nothing when drawing gives
/// no image (an empty size).
std::optional<platform::ui::Image> upright(const platform::ui::Image& image);

/// Redrawn at the target size, or, keeping the aspect ratio, at the image's
/// size times the smaller of the height and width ratios (the width ratio on
/// a tie). Scale: the given one, else the main screen's native scale.
std::optional<platform::ui::Image> resized(const platform::ui::Image& image, platform::ui::Size target,
                                           bool keepAspectRatio, std::optional<double> scale = std::nullopt);

/// The centred part of the bitmap with the target's aspect ratio, drawn at
/// exactly the target size at scale 1. An image without a bitmap, or a
/// target that gives no pixels, gives the image itself.
platform::ui::Image croppedToFill(const platform::ui::Image& image, platform::ui::Size target);

/// An image of the size filled with the colour, at the main screen's native
/// scale, orientation up; nothing for an empty size.
std::optional<platform::ui::Image> makeImage(const platform::ui::Color& color, platform::ui::Size size);

/// The layer, its frame set to the origin with the size, rendered at scale
/// 1; nothing for an empty size.
std::optional<platform::ui::Image> makeImage(platform::ui::Layer& layer, platform::ui::Size size);

/// Redrawn with the opacity (normal blend mode), same size and scale. When
/// drawing gives no image the image itself is returned.
platform::ui::Image withAlpha(const platform::ui::Image& image, double alpha);

}  // namespace brasko
